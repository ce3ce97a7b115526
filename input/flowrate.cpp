/*
 * Derives a parameter that tells, for each stored event, how many neighbouring events carry the
 * same time value. Run lengths are counted from the time slot's values, fitted to a range of at
 * most 1024, and scaled again into the 128-step array that region gates and two-parameter maps
 * read. The slot's descriptor fields are completed only after both arrays exist.
 */
#include "input/flowrate.h"

#include <algorithm>

#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "input/fcsreader.h"
#include "input/fileutil.h"
#include "input/gates.h"
#include "input/inputblocks.h"

int cCreate_FlowRate_Parameter(int slotArgument, int timeSlot, int reportFlag) {
    if (EventStoreFilled == 0) cGateRead(reportFlag);
    // A pass refused by cGateRead leaves "Abort" here; the result is still 1, since 0 is kept for
    // failed allocations.
    if (!ReadStatusIs("NoError")) return 1;

    InputDescriptor& d = cInputDescriptor;
    const int t = (slotArgument + 1 == cInputFlags.NumParameters) ? slotArgument : slotArgument + kSoftSlotBase;
    const int32_t events = std::max(d.EventCount, 0);
    // A slot outside the store, or time values that do not cover every event, make nothing.
    if (t < 0 || t >= kMaxParameters || t == timeSlot || !EventSlotHolds(timeSlot, events)) return 1;

    int32_t* values = EventSlotHolds(t, events) ? Dynamic_Ydat[t] : EventStoreAllocate(t, events);
    if (!values) {
        SetReadStatus("Abort");
        TextFormat(MessageText, "Error allocating Dynamic_Ydat [%d] in cCreate_FlowRate_Parameter of %s", t, DataFileName);
        cTraceError();
        return 0;
    }

    // Every event of a run of equal time values gets the length of its run.
    const int32_t* time = Dynamic_Ydat[timeSlot];
    int32_t longest = 0;
    int32_t start = 0;
    // Only adjacent equal times form a run: times 5, 5, 7, 5 give 2, 2, 1, 1. The extra step at e
    // == events closes the last run, and testing it first keeps time[e] within the array.
    for (int32_t e = 1; e <= events; ++e) {
        if (e == events || time[e] != time[start]) {
            const int32_t run = e - start;
            std::fill(values + start, values + e, run);
            longest = std::max(longest, run);
            start = e;
        }
    }

    int32_t range = 1024;
    if (longest <= 128) range = 128;
    else if (longest <= 256) range = 256;
    else if (longest <= 512) range = 512;
    else if (longest > 1024) {
        // Rounding the divisor up keeps the longest run within 1024: 3000 gives 3, so its events
        // store 1000.
        const int16_t q = static_cast<int16_t>(std::min<int32_t>((longest + 1023) / 1024, INT16_MAX));
        for (int32_t e = 0; e < events; ++e) values[e] /= q;
    }
    d.ParameterRange[t] = range;

    int32_t* scaled = EventSlot128Holds(t, events) ? Dynamic_Ydat_128[t] : EventStoreAllocate128(t, events);
    if (!scaled) {
        SetReadStatus("Abort");
        TextFormat(MessageText, "Error allocating Dynamic_Ydat_128 [%d] in cGateRead of %s", t, DataFileName);
        cTraceError();
        return 0;
    }
    TextFormat(MessageText, "Allocate Dynamic_Ydat & Dynamic_Ydat_128 [%d] in cGateRead of %s", t, DataFileName);
    cTraceInfo();
    EventStoreScale128(values, scaled, events, range / 128);

    d.N_Bits[t] = 16;
    TextClear(d.ParameterName[t]);
    TextCopy(d.ParameterName[t], "FlowRate");
    DataSetParam[t] = static_cast<int16_t>(t);
    DataSetMode[t] = cDataFileInfo.DataMode;
    DataSetOffsets[t] = d.DataSetOffset;
    return 1;
}
