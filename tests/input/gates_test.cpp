// Gate chains, region gates, the one-parameter channel shift, the two-parameter map with its
// saturation, the report and the checks a pass makes before it touches anything.
#include <cstring>
#include <string>
#include <vector>

#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "input/gates.h"
#include "inputtest.h"

namespace {

class Gates : public inputtest::InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // No file is read in these tests; the name is set because the error messages have to
        // contain it.
        TextCopy(DataFileName, "/data/sample.fcs");
        cDataFileInfo.DataDims = 1;
        cInputDescriptor.HistKind = 1;
    }
    // A parameter slot with the given values, range and name; the scaled copy holds `scaled`
    // when given, else the values divided by range / 128.
    static void Slot(int slot, const std::vector<int32_t>& values, int32_t range, const char* name,
                     const std::vector<int32_t>& scaled = {}) {
        // EventCount is shared by the slots and the last call sets it, so the slots of one test
        // need vectors of equal length.
        const int32_t n = static_cast<int32_t>(values.size());
        cInputDescriptor.EventCount = n;
        cInputDescriptor.ParameterRange[slot] = range;
        TextCopy(cInputDescriptor.ParameterName[slot], name);
        int32_t* v = EventStoreAllocate(slot, n);
        int32_t* s = EventStoreAllocate128(slot, n);
        for (int32_t e = 0; e < n; ++e) {
            v[e] = values[e];
            // A range of 256 halves the values, giving cells 0 to 127. The max keeps ranges below
            // 128, such as 3, from dividing by zero.
            s[e] = scaled.empty() ? values[e] / std::max(range / 128, 1) : scaled[e];
        }
    }
    // g is the index into the gate arrays, while number is what the report prints and the chain is
    // sorted by; the two need not agree. The limits are compared with the unscaled values.
    static void RangeGate(int g, int16_t number, int16_t slot, int16_t low, int16_t high) {
        InputDescriptor& d = cInputDescriptor;
        d.GateOn[g] = 1;
        d.GateNumber[g] = number;
        d.GateParam[g] = slot;
        d.GateLow[g] = low;
        d.GateHigh[g] = high;
    }
    // x and y are slots, not cells; the region itself is in RegionMask2D, and the lookup uses the
    // scaled copies of both slots.
    static void RegionGate(int k, int16_t number, int16_t x, int16_t y) {
        InputDescriptor& d = cInputDescriptor;
        d.RegionGateOn[k] = 1;
        d.RegionGateNumber[k] = number;
        d.RegionGateX[k] = x;
        d.RegionGateY[k] = y;
    }
    static double Channel(int c) { return RawHistogram(c + 1); }
};

// Slot 0 holds each event's own index, so a filled channel names an event that passed. Events 8
// and 9 show that the two gate types read different copies: their raw value 1 passes the software
// gate, but their scaled value 2 misses the region. Events 0, 1, 6 and 7 are left, hence a total
// of 4.
TEST_F(Gates, ChainWalksEveryActiveGateInNumberOrderAndAnEventMustPassAll) {
    // Slot 0: the histogrammed values 0..9; slot 1 and slot 2 carry the gated values.
    Slot(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 256, "DNA");
    Slot(1, {5, 5, 5, 5, 9, 9, 5, 5, 5, 5}, 256, "FSC");
    Slot(2, {1, 1, 0, 0, 1, 1, 1, 1, 1, 1}, 256, "SSC", {1, 1, 0, 0, 1, 1, 1, 1, 2, 2});
    RangeGate(0, 2, 1, 0, 6);     // FSC <= 6: events 4, 5 fail
    RangeGate(14, 1, 2, 1, 1);    // software gate number 1: events 2, 3 fail
    RegionGate(0, 3, 2, 2);       // region cell (y, x) = (1, 1) only: events 8, 9 (scaled 2) fail
    RegionMask2D.Mask[1 * 128 + 1] = 1;

    int16_t chain[kGateChainLength];
    int16_t x = -5, y = -5;
    cGateReport(0, chain, x, y);
    // Gate index 14 comes first because its number is 1. Region entries are stored with
    // kRegionChainBase added, and -1 ends the chain.
    EXPECT_EQ(chain[0], 14);
    EXPECT_EQ(chain[1], 0);
    EXPECT_EQ(chain[2], kRegionChainBase + 0);
    EXPECT_EQ(chain[3], -1);
    EXPECT_STREQ(MessageText,
                 "Reading dorvane#0 DNA.\n"
                 "Gating on gate#2 FSC. [0,6].  Scale=0\n"
                 "Gating on software gate#1 SSC. [1,1].  Scale=0\n"
                 "Gating on gate#3 [SSC,SSC].\n");

    cGateRead(0);
    EXPECT_STREQ(ReadStatus, "");  // nothing failed: the status is not touched
    EXPECT_EQ(cHistData.HistTotal, 4);
    for (int c : {0, 1, 6, 7}) EXPECT_EQ(Channel(c), 1.0) << c;
    for (int c : {2, 3, 4, 5, 8, 9}) EXPECT_EQ(Channel(c), 0.0) << c;
    EXPECT_EQ(cHistData.NumChannels, 256);
    EXPECT_STREQ(HistogramParameterName, "DNA");
}

TEST_F(Gates, RangeLimitsEverythingFlagsGapsAndRepeatedNumbers) {
    Slot(0, {10, 20, 30, 40, 50}, 256, "DNA");
    struct Case {
        const char* what;
        int16_t low, high;
        bool everything;
        int passed;
    } cases[] = {
        {"low = high passes only that value", 30, 30, false, 1},
        {"low > high passes nothing", 40, 20, false, 0},
        {"inclusive limits", 20, 40, false, 3},
        {"a gate with nothing drawn passes all", 40, 20, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RangeGate(3, 1, 0, c.low, c.high);
        cInputDescriptor.GateEverything[3] = c.everything;
        cGateRead(0);
        EXPECT_EQ(cHistData.HistTotal, c.passed);
    }
    // Gates numbered 1 and 3 (a gap) and two gates numbered 1: every active gate applies.
    cInputDescriptor.GateEverything[3] = 0;
    // 10 and 20 fail a gate numbered 1, and 50 fails number 3. A walk that stopped at the missing
    // number 2 would let 50 through, and one that took just the first gate of each number would
    // let 20 through.
    RangeGate(3, 1, 0, 20, 50);
    RangeGate(4, 3, 0, 0, 40);
    RangeGate(5, 1, 0, 30, 255);
    cGateRead(0);
    EXPECT_EQ(cHistData.HistTotal, 2);  // 30 and 40
    EXPECT_EQ(Channel(30), 1.0);
    EXPECT_EQ(Channel(40), 1.0);
}

TEST_F(Gates, ReportOnlyChangesNothingButTheText) {
    Slot(0, {1, 2, 3}, 256, "DNA");
    RangeGate(0, 1, 0, 2, 2);
    // Marks in the outputs that a real pass would replace: one event passes this gate, so the
    // total would become 1 instead of staying 123.
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 7.0f;
    cHistData.Histogram2D[5] = 9;
    cHistData.HistTotal = 123;
    cHistData.NumChannels = 77;
    TextCopy(HistogramParameterName, "before");
    cGateRead(1);
    EXPECT_STREQ(MessageText, "Reading dorvane#0 DNA.\nGating on gate#1 DNA. [2,2].  Scale=0\n");
    EXPECT_EQ(RawHistogram(1), 7.0f);
    EXPECT_EQ(RawHistogram(513), 7.0f);
    EXPECT_EQ(cHistData.Histogram2D[5], 9);
    EXPECT_EQ(cHistData.HistTotal, 123);
    EXPECT_EQ(cHistData.NumChannels, 77);
    EXPECT_STREQ(HistogramParameterName, "before");
}

TEST_F(Gates, ChannelShiftReducesEveryRangeToAtMost512Channels) {
    struct Case {
        int32_t range;
        int shift;
    } cases[] = {{3, 0},          {64, 0},         {300, 0},        {512, 0},       {513, 1},
                 {1000, 1},       {1024, 1},       {2048, 2},       {4096, 3},      {5000, 4},
                 {65536, 7},      {1 << 24, 15},   {(1 << 24) + 1, 16}, {1 << 25, 16}, {0, 0}, {-5, 0}};
    // The shift is the smallest s with range <= 512 << s. 5000 needs 4, since 512 << 3 is 4096.
    // One above 1 << 24 already needs 16, so a remainder counts as a further channel; a range of
    // zero or less gives 0.
    for (const Case& c : cases) EXPECT_EQ(GateChannelShift(c.range), c.shift) << c.range;

    // A range of 1000 spreads its values over 500 channels, not into channel 0.
    std::vector<int32_t> values;
    for (int v = 0; v < 1000; ++v) values.push_back(v);
    Slot(0, values, 1000, "DNA");
    cGateRead(0);
    // Shift 1 puts 2c and 2c + 1 into channel c, so 998 and 999 reach channel 499. NumChannels is
    // 512 although the values fill just 500.
    EXPECT_EQ(cHistData.NumChannels, 512);
    EXPECT_EQ(Channel(0), 2.0);
    EXPECT_EQ(Channel(499), 2.0);
    EXPECT_EQ(Channel(500), 0.0);
    // A range of 3 (a software parameter of log terms) keeps one channel per value.
    Slot(0, {0, 1, 2, 3, 3}, 3, "log");
    cGateRead(0);
    EXPECT_EQ(cHistData.NumChannels, 3);
    // A value equal to the range is counted too, in the channel just past the last of NumChannels.
    EXPECT_EQ(Channel(3), 2.0);
    EXPECT_EQ(cHistData.HistTotal, 5);
}

TEST_F(Gates, TwoParameterMapSaturatesWithOneMessagePerPass) {
    // 69999 events fall on one 16-bit cell, which holds at most 65535. The surplus of 4464 is lost
    // from the cell but not from HistTotal, which stays at 70000, and it gives one message, not
    // one per event.
    const int32_t n = 70000;
    std::vector<int32_t> xs(n, 5), ys(n, 9);
    xs[0] = 6;  // one event elsewhere
    Slot(3, xs, 128, "FSC", xs);
    Slot(4, ys, 128, "SSC", ys);
    cInputDescriptor.HistKind = -2;
    cDataFileInfo.DataDims = 2;
    // The window takes its slots from region gate 1: x from slot 3, y from slot 4. Cells are
    // stored at y * 128 + x, and the message names them in the same order, as [9,5].
    cInputDescriptor.CurrentGate2P = 1;
    RegionGate(1, 1, 3, 4);
    cInputDescriptor.RegionGateEverything[1] = 1;  // the window's own gate, nothing drawn yet
    cGateRead(0);
    EXPECT_EQ(cHistData.Histogram2D[9 * 128 + 5], 65535);
    EXPECT_EQ(cHistData.Histogram2D[9 * 128 + 6], 1);
    EXPECT_EQ(cHistData.HistTotal, n);
    EXPECT_EQ(static_cast<uint16_t>(cHistData.Interior2DPeak), 65535);
    EXPECT_EQ(cHistData.Hist2DSize, 128);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Warning:overflow occured at dat[9,5].  Part of the data is truncked.");
    // The next pass reports again, once.
    cGateRead(0);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(Gates, SlotsAndWindowsFromOutsideAreCheckedBeforeAnythingChanges) {
    Slot(0, {1, 2, 3}, 256, "DNA");
    struct Case {
        const char* what;
        void (*setUp)();
    } cases[] = {
        {"gate on a slot without events", [] { cInputDescriptor.GateOn[2] = 1; cInputDescriptor.GateParam[2] = 30; }},
        {"gate on a slot beyond the store", [] { cInputDescriptor.GateOn[2] = 1; cInputDescriptor.GateParam[2] = 400; }},
        {"region gate on a negative slot", [] {
             cInputDescriptor.RegionGateOn[4] = 1;
             cInputDescriptor.RegionGateX[4] = -3;
         }},
        {"histogram of a slot beyond the store", [] { cInputDescriptor.HistParameter = 41; }},
        {"two-parameter window without a region gate", [] {
             cInputDescriptor.HistKind = -2;
             cInputDescriptor.CurrentGate2P = 9;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undo the previous case first; a gate left on would make the next case abort for the
        // wrong reason.
        std::memset(static_cast<void*>(&cInputDescriptor.GateOn), 0, sizeof cInputDescriptor.GateOn);
        cInputDescriptor.RegionGateOn[4] = 0;
        cInputDescriptor.HistParameter = 0;
        cInputDescriptor.HistKind = 1;
        // A refused pass must leave these marks as they are, so the slots have to be checked
        // before the histogram is cleared.
        for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 4.0f;
        cHistData.HistTotal = 55;
        messages.clear();
        SetReadStatus("NoError");
        c.setUp();
        cGateRead(0);
        EXPECT_STREQ(ReadStatus, "Abort");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("/data/sample.fcs"), std::string::npos) << messages[0];
        EXPECT_EQ(RawHistogram(2), 4.0f);
        EXPECT_EQ(cHistData.HistTotal, 55);
    }
}

TEST_F(Gates, ReportHeadersOfGateWindowsAndTheLengthLimit) {
    InputDescriptor& d = cInputDescriptor;
    TextCopy(d.ParameterName[0], "FL1");
    TextCopy(d.ParameterName[1], "FL2");
    int16_t chain[kGateChainLength];
    int16_t x = 0, y = 0;
    d.HistKind = -1;
    d.CurrentGate1P = 4;
    // The window is chosen by index 4 but reported by its number 3. The gate itself is not
    // switched on here, so no gating line follows the header.
    d.GateNumber[4] = 3;
    cGateReport(1, chain, x, y);
    EXPECT_STREQ(MessageText, "Reading gate#3 FL2.\n");
    d.HistKind = -2;
    d.CurrentGate2P = 2;
    RegionGate(2, 2, 1, 0);
    d.RegionGateEverything[2] = 1;
    cGateReport(0, chain, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 0);
    EXPECT_STREQ(MessageText, "Reading gate#2 [FL2,FL1].\nGating everything on gate#2 [FL2,FL1].\n");
    // Long names and many gates: each line and the whole report stay within their fields.
    std::string longName(300, 'N');
    TextCopy(d.ParameterName[0], longName);
    for (int g = 0; g < kRangeGates; ++g) RangeGate(g, static_cast<int16_t>(g + 1), 0, 0, 10);
    // MessageText is cut at 259 characters, but the chain is not: all 17 range gates and the
    // region gate are in it, 18 entries before the -1.
    cGateReport(0, chain, x, y);
    EXPECT_EQ(std::strlen(MessageText), 259u);
    // Equal numbers keep the order range gates, then region gates.
    EXPECT_EQ(chain[1], 1);
    EXPECT_EQ(chain[2], kRegionChainBase + 2);
    EXPECT_EQ(chain[17], 16);
    EXPECT_EQ(chain[18], -1);
}

}  // namespace
