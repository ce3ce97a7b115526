#include "input/gates.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "input/eventstore.h"
#include "input/fcsreader.h"
#include "input/inputblocks.h"
#include "input/map2p.h"

namespace {

// The gate's two-parameter map is the density map the map arithmetic works on.
using map2p::kMapSize;

const char* SlotName(int slot) {
    if (slot < 0 || slot >= kMaxParameters) return "";
    return cInputDescriptor.ParameterName[slot];
}

// Appends one report line (at most 127 characters) to MessageText (at most 259 in all).
void AppendLine(const char* line) { TextAppend(MessageText, line); }

bool IsRegion(int16_t chainIndex) { return chainIndex >= kRegionChainBase; }

// One gate of the walk, with everything the per-event test needs fixed before the pass.
struct GateTest {
    bool region;
    const int32_t* values;  // range gate: the tested parameter's values
    int32_t low, high;
    const int32_t* x;       // region gate: the 128-scaled values of its axes
    const int32_t* y;
    int16_t bit;
};

// Refuses a pass that cannot run: the histograms stay as they were.
void RefusePass(const char* text) {
    SetReadStatus("Abort");
    TextCopy(MessageText, text);
    TextAppend(MessageText, DataFileName);
    EngineMessage(MessageText, "", kMsgOk | kMsgIconStop);
}

inline bool InMap(uint32_t x, uint32_t y) { return x < kMapSize && y < kMapSize; }

// True when event e passes every gate of the walk (stopping at the first failed gate).
inline bool Passes(const GateTest* tests, int n, const int16_t* mask, int32_t e) {
    for (int i = 0; i < n; ++i) {
        const GateTest& t = tests[i];
        if (t.region) {
            const uint32_t x = static_cast<uint32_t>(t.x[e]) & 0xffffu;
            const uint32_t y = static_cast<uint32_t>(t.y[e]) & 0xffffu;
            if (!InMap(x, y) || !(mask[y * kMapSize + x] & t.bit)) return false;
        } else {
            const int32_t v = t.values[e];
            if (v < t.low || v > t.high) return false;
        }
    }
    return true;
}

}  // namespace

int GateChannelShift(int32_t range) {
    const int64_t r = std::max<int32_t>(range, 1);
    int s = 0;
    while (s < 31 && ((r + (int64_t(1) << s) - 1) >> s) > 512) ++s;
    return s;
}

void cGateReport(int16_t paramSlot, int16_t (&chain)[kGateChainLength], int16_t& xSlot,
                 int16_t& ySlot) {
    const InputDescriptor& d = cInputDescriptor;
    std::memset(MessageText, 0, sizeof MessageText);
    char line[128];
    xSlot = ySlot = 0;
    switch (d.HistKind) {
    case -1: {
        const int g = d.CurrentGate1P;
        const int number = (g >= 0 && g < kRangeGates) ? d.GateNumber[g] : 0;
        TextFormat(line, "Reading gate#%d %s.\n", number, SlotName(paramSlot));
        AppendLine(line);
        break;
    }
    case 1:
        TextFormat(line, "Reading dorvane#%d %s.\n", static_cast<int>(paramSlot), SlotName(paramSlot));
        AppendLine(line);
        break;
    case -2: {
        const int k = d.CurrentGate2P;
        int number = 0;
        if (k >= 0 && k < kRegionGates) {
            xSlot = d.RegionGateX[k];
            ySlot = d.RegionGateY[k];
            number = d.RegionGateNumber[k];
        }
        TextFormat(line, "Reading gate#%d [%s,%s].\n", number, SlotName(xSlot), SlotName(ySlot));
        AppendLine(line);
        break;
    }
    default: break;
    }

    // Every active gate takes part, in the order of its number; gates with equal numbers keep
    // the order range gates 0..16, then region gates 0..4. (Numbers come from protocol files:
    // they order the walk and never index anything.)
    struct Entry {
        int16_t number;
        int16_t index;
    } entries[kGateChainLength];
    int n = 0;
    for (int g = 0; g < kRangeGates; ++g) {
        if (!d.GateOn[g]) continue;
        entries[n++] = {d.GateNumber[g], static_cast<int16_t>(g)};
        const bool software = g >= 12;
        if (d.GateEverything[g]) {
            TextFormat(line, software ? "Gating everything on software gate#%d %s. \n" : "Gating everything on gate#%d %s. \n",
                       static_cast<int>(d.GateNumber[g]), SlotName(d.GateParam[g]));
        } else {
            TextFormat(line, software ? "Gating on software gate#%d %s. [%d,%d].  Scale=%d\n" : "Gating on gate#%d %s. [%d,%d].  Scale=%d\n",
                       static_cast<int>(d.GateNumber[g]), SlotName(d.GateParam[g]), static_cast<int>(d.GateLow[g]),
                       static_cast<int>(d.GateHigh[g]), static_cast<int>(d.GateScale[g]));
        }
        AppendLine(line);
    }
    for (int k = 0; k < kRegionGates; ++k) {
        if (!d.RegionGateOn[k]) continue;
        entries[n++] = {d.RegionGateNumber[k], static_cast<int16_t>(kRegionChainBase + k)};
        TextFormat(line, d.RegionGateEverything[k] ? "Gating everything on gate#%d [%s,%s].\n" : "Gating on gate#%d [%s,%s].\n",
                   static_cast<int>(d.RegionGateNumber[k]), SlotName(d.RegionGateX[k]), SlotName(d.RegionGateY[k]));
        AppendLine(line);
    }
    std::stable_sort(entries, entries + n, [](const Entry& a, const Entry& b) { return a.number < b.number; });
    for (int i = 0; i < kGateChainLength; ++i) chain[i] = i < n ? entries[i].index : int16_t(-1);
}

void cGateRead(int reportOnly) {
    InputDescriptor& d = cInputDescriptor;
    int16_t chain[kGateChainLength];
    int16_t xAxis = 0, yAxis = 0;
    cGateReport(d.HistParameter, chain, xAxis, yAxis);
    if (reportOnly) return;

    const int32_t events = std::max(d.EventCount, 0);
    const bool twoP = d.HistKind == -2;

    // Everything the pass reads is checked first: a slot without events, or a window whose
    // gate does not exist, refuses the pass before any histogram changes.
    GateTest tests[kGateChainLength];
    int nTests = 0;
    for (int i = 0; i < kGateChainLength && chain[i] >= 0; ++i) {
        const int16_t c = chain[i];
        if (IsRegion(c)) {
            const int k = c - kRegionChainBase;
            if (d.RegionGateEverything[k]) continue;
            const int xs = d.RegionGateX[k], ys = d.RegionGateY[k];
            if (!EventSlot128Holds(xs, events) || !EventSlot128Holds(ys, events)) {
                RefusePass("A region gate uses a parameter without event data in ");
                return;
            }
            tests[nTests++] = {true, nullptr, 0, 0, Dynamic_Ydat_128[xs], Dynamic_Ydat_128[ys],
                               static_cast<int16_t>(1 << k)};
        } else {
            if (d.GateEverything[c]) continue;
            const int slot = d.GateParam[c];
            if (!EventSlotHolds(slot, events)) {
                RefusePass("A gate tests a parameter without event data in ");
                return;
            }
            tests[nTests++] = {false, Dynamic_Ydat[slot], d.GateLow[c], d.GateHigh[c], nullptr, nullptr, 0};
        }
    }
    const int histSlot = d.HistParameter;
    if (twoP) {
        if (d.CurrentGate2P < 0 || d.CurrentGate2P >= kRegionGates) {
            RefusePass("The two-parameter window has no region gate in ");
            return;
        }
        if (!EventSlot128Holds(xAxis, events) || !EventSlot128Holds(yAxis, events)) {
            RefusePass("An axis of the two-parameter window has no event data in ");
            return;
        }
    } else if (!EventSlotHolds(histSlot, events)) {
        RefusePass("No event data for the chosen parameter in ");
        return;
    }

    HistData& hd = cHistData;
    int topChannel = -1;  // the highest channel that counts an event
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    std::memset(hd.Histogram2D, 0, sizeof hd.Histogram2D);
    hd.HistTotal = 0;
    const int32_t range = (histSlot >= 0 && histSlot < kMaxParameters) ? d.ParameterRange[histSlot] : 1;
    const int shift = GateChannelShift(range);
    const int16_t* mask = RegionMask2D.Mask;
    int64_t total = 0;

    if (twoP) {
        const int32_t* xs = Dynamic_Ydat_128[xAxis];
        const int32_t* ys = Dynamic_Ydat_128[yAxis];
        bool overflowReported = false;
        for (int32_t e = 0; e < events; ++e) {
            if (!Passes(tests, nTests, mask, e)) continue;
            // The scaled values lie in 0..127; one outside the map is kept at its edge.
            const uint32_t x = std::min<uint32_t>(static_cast<uint32_t>(xs[e]) & 0xffffu, kMapSize - 1);
            const uint32_t y = std::min<uint32_t>(static_cast<uint32_t>(ys[e]) & 0xffffu, kMapSize - 1);
            uint16_t& cell = hd.Histogram2D[y * kMapSize + x];
            if (cell < 65535) {
                ++cell;
            } else if (!overflowReported) {
                overflowReported = true;
                TextFormat(MessageText, "Warning:overflow occured at dat[%d,%d].  Part of the data is truncked.",
                           static_cast<int>(y), static_cast<int>(x));
                EngineMessage(MessageText, "", kMsgOk | kMsgIconStop);
            }
            ++total;
        }
    } else {
        // Channel counts are accumulated as integers and stored once: the same sums as adding
        // 1.0 to the float channel per event, without the float's limit of 2^24 exact counts.
        int64_t counts[kChannels] = {};
        const int32_t* v = Dynamic_Ydat[histSlot];
        if (nTests == 0) {
            for (int32_t e = 0; e < events; ++e) {
                const int32_t c = v[e] >> shift;
                if (c < 0 || c >= kChannels) continue;
                ++counts[c];
                ++total;
            }
        } else {
            for (int32_t e = 0; e < events; ++e) {
                if (!Passes(tests, nTests, mask, e)) continue;
                // A value outside its parameter's range has no channel and is not counted.
                const int32_t c = v[e] >> shift;
                if (c < 0 || c >= kChannels) continue;
                ++counts[c];
                ++total;
            }
        }
        // The histogram holds at most 512 channels. Only a software parameter's value at its
        // range bound reaches channel 512 (a bound of 512 times a power of two): those events join
        // the last channel, as the data reduction joins the channels beyond its range, so that the
        // histogram still holds every event it counts.
        counts[kChannels - 2] += counts[kChannels - 1];
        counts[kChannels - 1] = 0;
        for (int c = 0; c < kChannels; ++c) {
            RawHistogram(c + 1) = static_cast<float>(counts[c]);
            if (counts[c] > 0) topChannel = c;
        }
    }
    hd.HistTotal = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));

    if (cDataFileInfo.DataDims == 2) {
        uint16_t peak = 0;
        for (uint16_t cell : hd.Histogram2D) peak = std::max(peak, cell);
        // A 16-bit count kept in the block's short, bit for bit.
        hd.Interior2DPeak = static_cast<int16_t>(peak);
        hd.Hist2DSize = kMapSize;
    } else {
        TextClear(HistogramParameterName);
        TextCopy(HistogramParameterName, SlotName(histSlot));
        // A software parameter's values reach its range bound itself (its clip stores the bound):
        // the channel of the bound is shown too, so that the window draws every event it counts
        // (a ratio of range 1 is a histogram of two channels, 0 and 1).
        int channels = range >= 1 && range <= 512 ? range : (range < 1 ? 1 : 512);
        if (histSlot >= kSoftSlotBase && topChannel == channels && channels < 512) ++channels;
        hd.NumChannels = static_cast<int16_t>(channels);
    }
}
