/*
 * Checks the engine's model bookkeeping through its global blocks: the short text code of a model,
 * the copy of fit options and parameters into numbered slots and back, the list of channels left
 * for fitting, and the range test of the peak modes. Each test first writes the blocks its routine
 * reads, calls the routine, then compares the blocks or the answer. The blocks outlive a test, so
 * slot checks rely on slots that other tests here leave alone, and the exclusion fixture rewrites
 * its range and list before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/modelslots.h"

namespace {

// Fills the buffer with 'x' first, so that a byte the routine fails to write shows up in the check
// after the terminator. The size passed on must not exceed the 16 bytes of the local buffer.
std::string Code(char debris, char sliced, char aggregates, char anCV, char g2CV, char addedCV, char g2g1,
                 int16_t order, std::size_t size = 16) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    CMODEL_CODE(debris, sliced, aggregates, anCV, g2CV, addedCV, g2g1, order, buf, size);
    for (std::size_t i = std::strlen(buf); i < size; ++i) EXPECT_EQ(buf[i], '\0') << i;  // zero-filled
    return buf;
}

TEST(ModelCode, BuildsItsPiecesInOrder) {
    EXPECT_EQ(Code('N', 'N', 'N', 'N', 'N', 'N', 'N', 0), "S0");
    // Debris without sliced nuclei gives "EX", and aggregates 'S' give "CS". The G2 CV option
    // alone is enough for "CV", as is the aneuploid or the added one in the rows below.
    EXPECT_EQ(Code('Y', 'N', 'S', 'N', 'Y', 'N', 'A', 2), "EX CS CV G21 S2");
    EXPECT_EQ(Code('Y', 'Y', 'Y', 'N', 'N', 'Y', 'B', 1), "SL CL CV G21 S1");  // the longest: 15 characters
    // An order of 7 is written as "S2", the same as an order of 2. Sliced nuclei and aggregates
    // are both on here, yet without debris neither adds a piece.
    EXPECT_EQ(Code('N', 'Y', 'Y', 'Y', 'N', 'N', 'N', 7), "CV S2");         // pieces of B.A.D. need debris
    EXPECT_EQ(Code('Y', 'N', 'N', 'N', 'N', 'N', 'N', 1), "EX S1");
    EXPECT_EQ(Code('Y', 'N', 'N', 'N', 'N', 'N', 'N', 1, 4), "EX ");        // a small buffer is cut, never overrun
}

// The seven options land in the slot's rows in a fixed order that differs from the declaration of
// the model code's arguments: G2 CV, aneuploid CV, G2/G1, added CV, background refit, aggregates,
// debris. The same call also stores the S order and builds the code text, in which the background
// refit has no piece.
TEST(ModelCode, StoreOptionsWritesSlotOne) {
    FitOptions& o = cFitOptions;
    o.OptG2CV = 'Y';
    o.OptAnCV = 'N';
    o.OptG2G1 = 'A';
    o.OptAddedCV = 'N';
    o.OptBkgRefit = 'Y';
    o.OptAggregates = 'S';
    o.OptDebris = 'Y';
    cFitArrays.cSlicedNuclei = 'Y';
    cFitArrays.iSOrder = 1;
    CSTORE_MODEL_OPTIONS();
    const ModelSets& m = cModelSets;
    const char expect[7] = {'Y', 'N', 'A', 'N', 'Y', 'S', 'Y'};
    for (int r = 0; r < 7; ++r) EXPECT_EQ(cModelSets.SlotOption(r, 1), expect[r]) << r;
    EXPECT_EQ(m.SlotSOrder(1), 1);
    EXPECT_STREQ(cModelSets.SlotCodeText(1), "SL CS CV G21 S1");
    EXPECT_EQ(cModelSets.SlotOption(0, 2), '\0');  // other slots untouched
}

// A two-cycle model with a third cycle and debris, its parameters at distinct positions.
void SetUpThreeCycleModel() {
    // Positions 1 to 5 are left to the fixed leading parameters. The loop hands out 6 to 25 in
    // list order, so ixG2Mean is 6, ixAS1 is 16 and ixClumpAmp is 25. As each parameter holds 100
    // plus its position, a stored value tells which parameter it came from.
    FitArrays& a = cFitArrays;
    a.cModelLetter = 'T';
    a.lgThirdCycle = 1;
    cFitOptions.OptDebris = 'Y';
    int16_t next = 6;
    for (int16_t* ix : {&a.ixG2Mean, &a.ixG2SD, &a.ixSQuad, &a.ixSLin, &a.ixA1Height, &a.ixA1Mean, &a.ixA1SD,
                        &a.ixA2Height, &a.ixA2Mean, &a.ixAS0, &a.ixAS1, &a.ixB1Height, &a.ixB1Mean, &a.ixB2Height,
                        &a.ixB2Mean, &a.ixBS0, &a.ixBS1, &a.ixDebrisAmp, &a.ixDebrisSlope, &a.ixClumpAmp})
        *ix = next++;
    a.ixSlicedAmp = 0;   // not allocated in this model
    a.ixClumpShift = 0;
    for (int k = 1; k <= 28; ++k) cFitParams.FitParam(k) = 100.0 + k;
    // These three SDs have no position among the parameters of this model, so they must travel
    // through the slot from their own fields.
    a.dblA2SD = 7.5;
    a.dblB1SD = 8.5;
    a.dblB2SD = 9.5;
}

// Marks two rows with negative values before saving, because the save must leave rows the model
// does not use as they were. After saving, the parameters and derived SDs are cleared, so that the
// values found after the restore can only come from the slot.
TEST(ModelSlots, SaveAndRestoreRoundTripTheModelsRows) {
    SetUpThreeCycleModel();
    cModelSets.SlotParams(31, 3) = -5.0;  // rows without a parameter keep their values
    cModelSets.SlotParams(9, 3) = -6.0;   // overlapped-peak rows are not this model's
    CSAVE_MODEL_SLOT(3);
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(0, 3), 101.0);
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(4, 3), 105.0);
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(5, 3), 106.0);    // G2 mean
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(17, 3), 7.5);     // derived A2 SD
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(22, 3), 8.5);
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(25, 3), 9.5);
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(30, 3), 100.0 + 25);  // aggregate amplitude
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(31, 3), -5.0);
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(9, 3), -6.0);
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(0, 2), 0.0);

    for (int k = 1; k <= 28; ++k) cFitParams.FitParam(k) = 0.0;
    cFitArrays.dblA2SD = cFitArrays.dblB1SD = cFitArrays.dblB2SD = 0.0;
    CRESTORE_MODEL_SLOT(3);
    // Positions 1 to 25 belong to the model and come back as 101 to 125. Position 26 has no index
    // pointing to it, so it keeps the 0 written above.
    for (int k = 1; k <= 25; ++k) EXPECT_DOUBLE_EQ(cFitParams.FitParam(k), 100.0 + k) << k;
    EXPECT_DOUBLE_EQ(cFitParams.FitParam(26), 0.0);
    EXPECT_DOUBLE_EQ(cFitArrays.dblB2SD, 9.5);
}

// With the third cycle and debris switched off, rows 20 to 32 must keep their -1 although the
// indices for those terms are still set: the switches decide, not the indices. Row 19 is the last
// one written, with ixAS1 at 16 giving 116.
TEST(ModelSlots, RowsOfTermsTheModelLacksAreLeftAlone) {
    SetUpThreeCycleModel();
    cFitArrays.lgThirdCycle = 0;
    cFitOptions.OptDebris = 'N';
    for (int r = 0; r <= 32; ++r) cModelSets.SlotParams(r, 1) = -1.0;
    CSAVE_MODEL_SLOT(1);
    EXPECT_DOUBLE_EQ(cModelSets.SlotParams(19, 1), 100.0 + 16);
    for (int r = 20; r <= 32; ++r) EXPECT_DOUBLE_EQ(cModelSets.SlotParams(r, 1), -1.0) << r;
}

// Compares the whole block byte by byte, so a write to a neighbouring row or slot is caught too.
// The parameters must also survive a restore from a slot that does not exist.
TEST(ModelSlots, SlotsOutsideOneToSixAreIgnored) {
    SetUpThreeCycleModel();
    const ModelSets before = cModelSets;
    CSAVE_MODEL_SLOT(0);
    CSAVE_MODEL_SLOT(7);
    CRESTORE_MODEL_SLOT(-1);
    EXPECT_EQ(std::memcmp(&before, &cModelSets, sizeof before), 0);
    EXPECT_DOUBLE_EQ(cFitParams.FitParam(1), 101.0);
}

// ---- channel exclusion ------------------------------------------------------------------------

std::vector<int> UsedList() {
    // The list is counted from 1, and a count of -1 or 0 reads as an empty list.
    std::vector<int> v;
    for (int k = 1; k <= cExcludeRegions.iUsedChannels; ++k) v.push_back(cExcludeRegions.UsedChannels(k));
    return v;
}

std::vector<int> Span(int a, int b) {
    std::vector<int> v;
    for (int c = a; c <= b; ++c) v.push_back(c);
    return v;
}

// Starts with channels 1 to 20 and a count of -1, which stands for a list not yet built. The first
// exclusion then fills the list from the data range before it removes anything.
class Exclusion : public ::testing::Test {
protected:
    void SetUp() override {
        cPeakParams.iFirstChannel = 1;
        cPeakParams.iLastChannel = 20;
        cExcludeRegions.iUsedChannels = -1;  // as the first-peak search leaves it
        for (int c = 1; c <= 20; ++c) cExcludeRegions.UsedChannels(c) = static_cast<int16_t>(c);
    }
};

TEST_F(Exclusion, RangeAtTheLowEnd) {
    CEXCLUDE_CHANNELS(1, 4);
    EXPECT_EQ(UsedList(), Span(5, 20));
}

TEST_F(Exclusion, RangeAtTheHighEndAndBeyondTheChannels) {
    // The upper bound of 600 lies far beyond the last channel and simply takes everything from 17
    // on.
    CEXCLUDE_CHANNELS(17, 600);
    EXPECT_EQ(UsedList(), Span(1, 16));
}

// The second call works on what the first one left, so both gaps remain. Bounds are inclusive: 15
// to 15 removes one channel.
TEST_F(Exclusion, TwoRangesInTurn) {
    CEXCLUDE_CHANNELS(5, 7);
    CEXCLUDE_CHANNELS(15, 15);
    std::vector<int> expect = Span(1, 4);
    for (int c : Span(8, 14)) expect.push_back(c);
    for (int c : Span(16, 20)) expect.push_back(c);
    EXPECT_EQ(UsedList(), expect);
}

// Even a call that removes nothing builds the list, taking the count from -1 to 20.
TEST_F(Exclusion, RangeBelowEveryChannelRemovesNothing) {
    CEXCLUDE_CHANNELS(-10, 0);
    EXPECT_EQ(UsedList(), Span(1, 20));
    CEXCLUDE_CHANNELS(12, 9);  // reversed bounds: nothing
    EXPECT_EQ(UsedList(), Span(1, 20));
}

// A count of 0 is treated like -1, so the third call rebuilds channels 1 to 20 and the earlier
// removal of 3 to 5 is forgotten.
TEST_F(Exclusion, WholeListEmptiesItAndTheNextCallStartsAgainFromTheDataRange) {
    CEXCLUDE_CHANNELS(3, 5);
    CEXCLUDE_CHANNELS(1, 20);
    EXPECT_EQ(cExcludeRegions.iUsedChannels, 0);
    CEXCLUDE_CHANNELS(18, 19);
    std::vector<int> expect = Span(1, 17);
    expect.push_back(20);
    EXPECT_EQ(UsedList(), expect);
}

// The fixture's list entries begin at 1, so a result beginning at 6 shows that the list is rebuilt
// from the data range and not taken from old entries.
TEST_F(Exclusion, ADataRangeNotStartingAtOneIsListedFromItsStart) {
    cPeakParams.iFirstChannel = 6;
    CEXCLUDE_CHANNELS(19, 20);
    EXPECT_EQ(UsedList(), Span(6, 18));
}

// The range of 900 channels is cut to 513 before the removal, which leaves 13 entries after 1 to
// 500 are taken out. Cutting afterwards would leave more.
TEST_F(Exclusion, ACountBeyondTheListIsBounded) {
    cPeakParams.iLastChannel = 900;
    cExcludeRegions.iUsedChannels = 0;
    CEXCLUDE_CHANNELS(1, 500);
    EXPECT_EQ(UsedList(), Span(501, 513));
}

// ---- peak mode ----------------------------------------------------------------------------------

struct ModeCase {
    const char* mode;
    double value;
    int16_t expect;
};

// Each case asks about the range 40 to 60. "Two" and "Asy" answer 1 even for 10 and 99, outside
// it; "Add" looks at the value and counts both ends as inside; "Reg" and an empty mode answer 0
// even for 50.
class PeakModeInRange : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PeakModeInRange, AnswersByMode) {
    TextCopy(cPeakParams.PeakMode, GetParam().mode);
    EXPECT_EQ(CPEAK_MODE_IN_RANGE(40.0, 60.0, GetParam().value), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(Modes, PeakModeInRange,
                         ::testing::Values(ModeCase{"", 50, 0}, ModeCase{"Reg", 50, 0}, ModeCase{"Two", 10, 1},
                                           ModeCase{"Thr", 50, 1}, ModeCase{"Asy", 99, 1},
                                           ModeCase{"Add", 40, 1}, ModeCase{"Add", 60, 1},
                                           ModeCase{"Add", 39.9, 0}, ModeCase{"Add", 60.1, 0}));

}  // namespace
