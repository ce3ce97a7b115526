/*
 * Sends mode/event pairs to the input engine and checks the state each one leaves, the order of
 * the traced labels and the contents of the shared engine blocks. The fixture records labels and
 * messages through the trace and message sinks, and Load points the engine at a file and sends (1,
 * 1). Engine state is global, so several tests set the state, counters or texts by hand before
 * sending a pair or calling an engine function.
 */
#include <cstdio>
#include <filesystem>

#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "inputtest.h"

namespace {

using testsupport::FcsLayout;
using testsupport::ListModeSpec;

using InputDriver = inputtest::InputTest;

TEST_F(InputDriver, ListModeStopsForTheParameterChoiceThenRegatesFromMemory) {
    std::vector<std::vector<double>> events;
    // The first value differs in every event and the second is constantly 100, so a histogram of
    // the second parameter is a single peak of 50.
    for (int e = 0; e < 50; ++e) events.push_back({static_cast<double>(e), 100});
    const auto path = Write("lm.fcs", ListModeSpec(2, 16, 256, events));
    Load(path);
    EXPECT_EQ(labels, (std::vector<int>{10, 100}));
    EXPECT_EQ(states, 11);
    EXPECT_EQ(cGateCounters.Regate, 1);
    EXPECT_EQ(cGateCounters.MultiStarted, 1);

    // The file is gone: the histogram comes from the events held.
    std::filesystem::remove(path);
    // Labels accumulate across calls; clearing them leaves only the trace of the re-gate to
    // compare.
    labels.clear();
    Histogram(1);
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(labels, (std::vector<int>{15, 103, 102, 110, 111, 610, 200, 600, 615}));
    EXPECT_EQ(states, 639);
    // Slot 1 is the second parameter. InputHistogram counts from 1, so value 100 lies at index
    // 101.
    EXPECT_FLOAT_EQ(cHistData.InputHistogram(101), 50.0f);
    EXPECT_EQ(cHistData.NumChannelsUsed, 256);
    EXPECT_EQ(cHistStats.NewHistogramFlag, 1);
    EXPECT_EQ(cFitWeights.WeightFlags[3], 1);
    EXPECT_EQ(cGateCounters.Regate, 1);  // the next window re-gates the same events
}

TEST_F(InputDriver, PairsThatDoNothing) {
    // 639 is the state a built histogram leaves; a pair that took a step would show as another
    // state or a recorded label.
    states = 639;
    for (auto [m, e] : {std::pair<int16_t, int16_t>{1, 0}, {5, 3}, {1, 2}, {1, 9}}) {
        Pair(m, e);
        EXPECT_EQ(states, 639);
    }
    EXPECT_TRUE(labels.empty());
    int16_t mode = 1, event = 4, done = 0;
    // Called directly because Pair takes its arguments by value and returns nothing, which would
    // hide done and any change to mode or event.
    cInputDriver(&mode, &event, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(event, 4);
}

TEST_F(InputDriver, FileTypeDispatchComparesWithCase) {
    // "fcs" is not "FCS": the file goes to the number-list reader, which reads its numbers.
    const std::string path = dir.file("list.txt");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("10 20 30 40\n", f);
        std::fclose(f);
    }
    Load(path, "fcs");
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cDataFileInfo.DataMode, 'U');
    // The last number of so short a list is its trailer and is not counted: 10 + 20 + 30 = 60.
    EXPECT_EQ(cHistData.TotalEvents, 60);
    EXPECT_FLOAT_EQ(cHistData.InputHistogram(3), 30.0f);
}

TEST_F(InputDriver, SampleDescriptionAddsNoTextTwice) {
    TextCopy(cDataFileInfo.DataFileTitle, "A123 sample.fcs");
    TextCopy(SampleTexts[0], "A123");
    TextCopy(SampleTexts[2], "Lab 4");
    TextCopy(HistogramParameterName, "FL2-A");
    cMakeSampleDescription();
    // "A123" already stands in the title, so the first sample text is left out; the parameter name
    // comes before the remaining text.
    EXPECT_STREQ(SampleDescription, "A123 sample.fcs FL2-A Lab 4");
}

TEST_F(InputDriver, ModeCPeakSearchOnAnEmptyMapStaysAtThree) {
    FcsLayout s;
    s.mode = 'C';
    s.params = {{"X", 16, 64}, {"Y", 16, 64}};
    s.map.assign(64 * 64, 0);
    Load(Write("c.fcs", s));
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cHistData.Peak2DX, 3);
    EXPECT_EQ(cHistData.Peak2DY, 3);
    // A refused read also ends in state 100, so only ReadStatus above tells the two apart.
    EXPECT_EQ(states, 100);
}

TEST_F(InputDriver, DnaWalkAdvancesThroughTheList) {
    std::vector<std::vector<double>> events(10, std::vector<double>{1, 2, 3});
    Load(Write("w.fcs", ListModeSpec(3, 16, 256, events)));
    ASSERT_EQ(states, 11);
    // The list counts from 1: moving DnaIndex from 0 to 1 selects this entry, parameter 3.
    cInputDescriptor.DnaParamList(1) = 3;
    cInputDescriptor.DnaParamList(2) = 1;
    cGateCounters.DnaCount = 2;
    cGateCounters.DnaIndex = 0;
    cGateCounters.DnaRun = 1;
    cGateCounters.Regate = 1;
    cInputDescriptor.HistKind = 1;
    labels.clear();
    states = 10;
    Pair(1, 5);
    // DnaRun with Regate set: the next list entry, then the histogram built during the read.
    EXPECT_EQ(cInputDescriptor.CurrentParameter, 3);
    EXPECT_EQ(cGateCounters.DnaIndex, 1);
    EXPECT_EQ(labels.front(), 10);
}

TEST_F(InputDriver, ResetGatesClearsTheSwitches) {
    // Both switches start nonzero so that the zeros below can only come from the pair.
    cInputDescriptor.GateOn[3] = 1;
    cInputDescriptor.RegionGateOn[4] = 1;
    Pair(-1, 1);
    EXPECT_EQ(cInputDescriptor.GateOn[3], 0);
    EXPECT_EQ(cInputDescriptor.RegionGateOn[4], 0);
    EXPECT_EQ(iSeriesStep, 1);
}

}  // namespace
