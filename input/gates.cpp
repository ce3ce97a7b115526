// The counting pass of a one-parameter window without gates. Gated passes and two-parameter
// maps are refused with a message until gate application is in place.
#include "input/gates.h"

#include <algorithm>

#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "input/eventstore.h"
#include "input/fcsreader.h"
#include "input/inputblocks.h"

namespace {

// Channel shift of a one-parameter histogram: power-of-two ranges from 1024 up to 2^24 are
// reduced to 512 channels; ranges up to 512 keep one channel per value.
int ChannelShift(int32_t range) {
    switch (range) {
    case 64: case 128: case 256: case 512: return 0;
    default: break;
    }
    for (int s = 1; s <= 15; ++s)
        if (range == (512 << s)) return s;
    return 16;
}

bool AnyGateActive() {
    const InputDescriptor& d = cInputDescriptor;
    for (int g = 0; g < kRangeGates; ++g)
        if (d.GateOn[g]) return true;
    for (int k = 0; k < kRegionGates; ++k)
        if (d.RegionGateOn[k]) return true;
    return false;
}

}  // namespace

void cGateRead(int reportOnly) {
    if (reportOnly) return;
    InputDescriptor& d = cInputDescriptor;
    if (d.HistKind == -2 || cDataFileInfo.DataDims == 2 || AnyGateActive()) {
        SetReadStatus("NotSupp");
        InputMessageWithPath("Gated histograms cannot be built yet: ", kMsgOk | kMsgIconStop);
        return;
    }
    const int slot = d.HistParameter;
    const int32_t events = std::max(d.EventCount, 0);
    if (!EventSlotHolds(slot, events)) {
        SetReadStatus("Abort");
        InputMessageWithPath("No event data for the chosen parameter in ", kMsgOk | kMsgIconStop);
        return;
    }
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    cHistData.HistTotal = 0;
    const int32_t range = d.ParameterRange[slot];
    const int shift = ChannelShift(range);
    const int32_t* v = Dynamic_Ydat[slot];
    // Channel counts are accumulated as integers and stored once: the same sums as adding 1.0
    // to the float channel per event, without the float's limit of 2^24 exact counts.
    int64_t counts[kChannels] = {};
    int32_t total = 0;
    for (int32_t e = 0; e < events; ++e) {
        const int32_t value = v[e];
        if (value < 0) continue;
        const int32_t c = value >> shift;
        if (c >= kChannels) continue;
        ++counts[c];
        ++total;
    }
    for (int c = 0; c < kChannels; ++c) RawHistogram(c + 1) = static_cast<float>(counts[c]);
    cHistData.HistTotal = total;
    TextCopy(HistogramParameterName, d.ParameterName[slot]);
    cHistData.NumChannels = static_cast<int16_t>(range > 0 && range <= 512 ? range : 512);
}
