/*
 * Runs the population statistics over synthetic DNA histograms whose composition is known and
 * compares the computed figures with that truth. The engine works on shared globals, so a test
 * that calls CCOMPUTE_STATS first prepares the engine, then writes the fit parameters and, where
 * the counts matter, the histogram, and afterwards reads the figures back from the same globals. A
 * figure that does not apply is expected to be -1, and stale values are planted beforehand to
 * prove that they are overwritten or left alone. The later tests call the S phase integral and the
 * B.A.D. percentage directly, and parameter tables cover the ways a single peak can stand in for a
 * population.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/popstats.h"
#include "statsfixture.h"
#include "support/synthhist.h"

namespace {

using namespace statsfix;
using namespace poprow;
using testsupport::HistogramSpec;
using testsupport::MakeHistogram;
using testsupport::Population;

// Copies the code of population k, counted from 0, into a string so that comparisons are by
// content; a population that is absent is expected to read as an empty string.
std::string Code(int k) { return std::string(TextView(cModelSets.PopulationCode[k])); }

// The three phase percentages add up to 100, and with G1 at channel 60 the tests expect G2 at
// twice that, channel 120.
HistogramSpec OneCycleSpec() {
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60, .cv = 4, .pctG1 = 60, .pctS = 25, .pctG2 = 15}};
    return shape;
}

TEST(PopulationStats, OneCycleGivesTheTruthAndLeavesTheAneuploidRowsEmpty) {
    PrepareEngine();
    const auto shape = OneCycleSpec();
    const auto h = MakeHistogram(shape);
    PlaceHistogram(h.counts);
    SetOneCycle(FromSpec(shape, 0));
    // B.A.D. figures of another analysis are still in the shared globals.
    for (double& v : dblBadPct) v = 12.5;
    // The statistics step is entered at label 2920 and must leave the state machine at 2930 with
    // the continue flag set.
    states = 2920;

    CCOMPUTE_STATS();

    EXPECT_EQ(states, 2930);
    EXPECT_EQ(lgContinue, 1);
    EXPECT_EQ(cRegionStats.iFirstPlotPoint, 1);
    // These limits are element numbers, one above the channel they hold, so elements 2..254 cover
    // channels 1..253.
    EXPECT_EQ(cHistStats.iStatsFirst, 2);
    EXPECT_EQ(cHistStats.iStatsLast, 254);

    const auto& truth = h.populations.at(0);
    const auto& av = cAnalysisVars;
    // Each share may be half a percentage point off the generated truth, but the three must add up
    // to 100 within rounding because they are normalised by their own sum.
    EXPECT_NEAR(av.dblDipPctG1, truth.pctG1, 0.5);
    EXPECT_NEAR(av.dblDipPctS, truth.pctS, 0.5);
    EXPECT_NEAR(av.dblDipPctG2, truth.pctG2, 0.5);
    EXPECT_NEAR(av.dblDipPctG1 + av.dblDipPctS + av.dblDipPctG2, 100.0, 1e-9);
    // Means are channel values, so CVs and ratios are the generated ones.
    EXPECT_NEAR(av.dblDipG1CV, 4.0, 1e-9);
    EXPECT_DOUBLE_EQ(av.dblDipCV, av.dblDipG1CV);
    EXPECT_DOUBLE_EQ(cPeakParams.dblDipG1Mean, 60.0);
    EXPECT_DOUBLE_EQ(cPeakParams.dblDipG2Mean, 120.0);
    EXPECT_DOUBLE_EQ(av.dblDipG2G1, 2.0);
    EXPECT_NEAR(cHistStats.dblDipG2CV, 4.0, 1e-9);
    EXPECT_NEAR(av.dblDipPctTotal, 100.0, 1e-12);
    // No peak stands in for the diploid population here, so the reference for every D.I. is the G1
    // mean of the cycle itself.
    EXPECT_DOUBLE_EQ(av.dblRefG1Mean, 60.0);
    EXPECT_DOUBLE_EQ(cHistStats.dblSMean, -1.0);  // not "Asy"
    EXPECT_DOUBLE_EQ(cHistStats.dblSyncPkMean, -1.0);
    EXPECT_DOUBLE_EQ(av.dblAddedPkPct, 0.0);

    // The aneuploid cycles are absent.
    EXPECT_DOUBLE_EQ(av.dblAn1Area, 0.0);
    EXPECT_DOUBLE_EQ(av.dblAn2Area, 0.0);
    EXPECT_DOUBLE_EQ(cPeakParams.dblAn1G1Mean, 0.0);
    EXPECT_DOUBLE_EQ(cPeakParams.dblAn2G2Mean, 0.0);

    // Row 0 holds the cycle; rows 1..3, its D.I. and the cross-population figures stay -1.
    EXPECT_DOUBLE_EQ(RowAt(0, kG1CV), av.dblDipG1CV);
    EXPECT_DOUBLE_EQ(RowAt(0, kPctG1), av.dblDipPctG1);
    EXPECT_DOUBLE_EQ(RowAt(0, kG2CV), cHistStats.dblDipG2CV);
    EXPECT_DOUBLE_EQ(RowAt(0, kPctG2), av.dblDipPctG2);
    EXPECT_DOUBLE_EQ(RowAt(0, kPctS), av.dblDipPctS);
    EXPECT_DOUBLE_EQ(RowAt(0, kG2G1), av.dblDipG2G1);
    EXPECT_DOUBLE_EQ(RowAt(0, kPctTotal), av.dblDipPctTotal);
    EXPECT_DOUBLE_EQ(RowAt(0, kDI), -1.0);
    for (int i = 9; i <= 31; ++i) {
        // Element 19 is the G2 CV of row 2, which the reset does not write, so it cannot be
        // expected to be -1 like its neighbours.
        if (i != 19) {
            EXPECT_DOUBLE_EQ(cCycleStats.Row(i), -1.0) << i;
        }
    }
    EXPECT_DOUBLE_EQ(cCycleStats.dblTotalPctS, -1.0);
    EXPECT_DOUBLE_EQ(cCycleStats.dblAvgAneuploidS, -1.0);
    EXPECT_DOUBLE_EQ(cCycleStats.dblExtraCV, -1.0);
    EXPECT_EQ(Code(0), "Dip");
    EXPECT_EQ(Code(1), "");
    EXPECT_EQ(Code(2), "");

    // Without B.A.D. every B.A.D. figure is "not computed", never the other analysis's.
    for (int k = 0; k < 4; ++k) {
        // The 12.5 planted above must be gone: -1 is the mark for a figure that was not computed,
        // whereas 0 would read as a real percentage.
        EXPECT_DOUBLE_EQ(dblBadPct[k], -1.0) << k;
        EXPECT_DOUBLE_EQ(dblBadRow[k], -1.0) << k;
    }
    EXPECT_DOUBLE_EQ(cCycleStats.dblRowPctDebris, -1.0);
    EXPECT_DOUBLE_EQ(cCycleStats.dblRowPctAggregates, -1.0);
    EXPECT_DOUBLE_EQ(cHistStats.dblPctDebris, -1.0);

    // The host record is reset; the per-slot figures of the shown slot are written.
    for (int e = 2; e <= 14; ++e) EXPECT_FLOAT_EQ(cResultBlock.cDdeData[e], -1.0f) << e;
    // The first index is the population and the second the slot. The percentages are on a scale of
    // 100, while the share is a fraction, so a lone cycle has 1.0.
    EXPECT_DOUBLE_EQ(cModelStats.SlotPctS(0, 1), av.dblDipPctS);
    EXPECT_DOUBLE_EQ(cModelStats.SlotPctG2(0, 1), av.dblDipPctG2);
    EXPECT_DOUBLE_EQ(cModelExtras.SlotShare(0, 1), 1.0);
    EXPECT_DOUBLE_EQ(cModelExtras.SlotShare(1, 1), 0.0);
}

TEST(PopulationStats, PerSlotFiguresGoToTheShownSlotAndItsChiSquareToTheTable) {
    PrepareEngine();
    SetOneCycle(FromSpec(OneCycleSpec(), 0));
    // Choosing a slot other than 1 shows that the slot number is really followed; the chi-square
    // stored for slot 4 must then turn up in the results table.
    cModelSets.iStatsSlot = 4;
    cModelStats.SlotChiSquare(4) = 1.75;
    // A marker in a slot that is not shown. It must still be 33.0 after the call, which proves
    // that only the shown slot's entry is written.
    cModelStats.SlotPctS(0, 1) = 33.0;

    CCOMPUTE_STATS();

    EXPECT_DOUBLE_EQ(cModelStats.SlotPctS(0, 4), cAnalysisVars.dblDipPctS);
    EXPECT_DOUBLE_EQ(cModelStats.SlotPctS(0, 1), 33.0);
    EXPECT_DOUBLE_EQ(cModelExtras.SlotShare(0, 4), 1.0);
    EXPECT_DOUBLE_EQ(cCycleStats.dblRowChiSquare, 1.75);
}

TEST(PopulationStats, TwoCyclesGiveBothPopulationsAndTheDnaIndex) {
    PrepareEngine();
    HistogramSpec shape;
    // Equal shares make each cycle half of the total, and G1 means of 60 and 90 give a D.I. of 90
    // / 60 = 1.5.
    shape.populations = {Population{.g1Mean = 60, .cv = 4, .pctG1 = 65, .pctS = 20, .pctG2 = 15, .share = 1},
                        Population{.g1Mean = 90, .cv = 4, .pctG1 = 50, .pctS = 35, .pctG2 = 15, .share = 1}};
    const auto h = MakeHistogram(shape);
    PlaceHistogram(h.counts);
    SetCycles(FromSpec(shape, 0), FromSpec(shape, 1));
    TextCopy(cPeakParams.PeakMode, "Two");

    CCOMPUTE_STATS();

    const auto& av = cAnalysisVars;
    const auto& t0 = h.populations.at(0);
    const auto& t1 = h.populations.at(1);
    EXPECT_NEAR(av.dblDipPctG1, t0.pctG1, 0.5);
    EXPECT_NEAR(av.dblDipPctS, t0.pctS, 0.5);
    EXPECT_NEAR(av.dblDipPctG2, t0.pctG2, 0.5);
    EXPECT_NEAR(av.dblAn1PctG1, t1.pctG1, 0.5);
    EXPECT_NEAR(av.dblAn1PctS, t1.pctS, 0.5);
    EXPECT_NEAR(av.dblAn1PctG2, t1.pctG2, 0.5);
    EXPECT_NEAR(av.dblAn1CV, 4.0, 1e-9);
    EXPECT_NEAR(av.dblDipPctTotal, 50.0, 0.5);
    EXPECT_NEAR(av.dblAn1PctTotal, 50.0, 0.5);
    EXPECT_EQ(av.lgPeaksOverlap, 0);

    // Row 1 is the aneuploid cycle with its D.I. against the diploid G1.
    EXPECT_DOUBLE_EQ(RowAt(1, kDI), 1.5);
    EXPECT_DOUBLE_EQ(RowAt(1, kG1CV), av.dblAn1CV);
    // The aneuploid cycle has a single CV for both of its peaks, so the G2 column repeats the G1
    // value; the diploid row has a G2 CV of its own.
    EXPECT_DOUBLE_EQ(RowAt(1, kG2CV), av.dblAn1CV);
    EXPECT_DOUBLE_EQ(RowAt(1, kPctS), av.dblAn1PctS);
    EXPECT_DOUBLE_EQ(RowAt(1, kPctTotal), av.dblAn1PctTotal);
    EXPECT_DOUBLE_EQ(RowAt(0, kDI), -1.0);
    EXPECT_DOUBLE_EQ(RowAt(2, kG1CV), -1.0);
    // With one aneuploid population the average is simply its own S percentage.
    EXPECT_DOUBLE_EQ(cCycleStats.dblAvgAneuploidS, av.dblAn1PctS);
    // The total S phase weights each cycle's S percentage by its share of the cells. With the
    // generated values that is (20 * 50 + 35 * 50) / 100 = 27.5.
    EXPECT_NEAR(cCycleStats.dblTotalPctS,
                (av.dblDipPctS * av.dblDipPctTotal + av.dblAn1PctS * av.dblAn1PctTotal) / 100.0, 1e-9);
    EXPECT_EQ(Code(0), "Dip");
    // A lone aneuploid carries no number and the code is padded to three characters, so the
    // trailing blank matters in the comparison.
    EXPECT_EQ(Code(1), "An ");
    EXPECT_DOUBLE_EQ(cModelExtras.SlotShare(0, 1) + cModelExtras.SlotShare(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(cModelStats.SlotPctS(1, 1), av.dblAn1PctS);
}

TEST(PopulationStats, NearDiploidAneuploidOverlapsTheDiploidCycle) {
    PrepareEngine();
    HistogramSpec shape;
    // The G1 means are only 3 channels apart, so the cycles must be flagged as overlapping; at 60
    // and 90 in the test before, they must not. The second aneuploid flag stays 0 because there is
    // no third cycle.
    shape.populations = {Population{.g1Mean = 60, .share = 1}, Population{.g1Mean = 63, .share = 1}};
    SetCycles(FromSpec(shape, 0), FromSpec(shape, 1));

    CCOMPUTE_STATS();

    EXPECT_EQ(cAnalysisVars.lgPeaksOverlap, 1);
    EXPECT_EQ(cAnalysisVars.lgAn1Overlap, 1);
    EXPECT_EQ(cAnalysisVars.lgAn2Overlap, 0);
}

TEST(PopulationStats, ThreeCyclesFillThreeRows) {
    PrepareEngine();
    HistogramSpec shape;
    // Shares of 2, 1 and 1 give 50, 25 and 25 percent of the total.
    shape.populations = {Population{.g1Mean = 40, .share = 2}, Population{.g1Mean = 60, .share = 1},
                        Population{.g1Mean = 90, .pctG1 = 40, .pctS = 40, .pctG2 = 20, .share = 1}};
    const auto h = MakeHistogram(shape);
    PlaceHistogram(h.counts);
    // The third cycle is passed by address, and a null pointer means there is none, so it needs a
    // named object.
    const Cycle an2 = FromSpec(shape, 2);
    SetCycles(FromSpec(shape, 0), FromSpec(shape, 1), &an2);
    TextCopy(cPeakParams.PeakMode, "Thr");

    CCOMPUTE_STATS();

    const auto& av = cAnalysisVars;
    EXPECT_NEAR(av.dblAn2PctS, h.populations[2].pctS, 0.5);
    EXPECT_NEAR(av.dblDipPctTotal, 50.0, 0.5);
    EXPECT_NEAR(av.dblAn2PctTotal, 25.0, 0.5);
    // The D.I. is taken against the diploid G1 at 40 and not against the first aneuploid: 90 / 40
    // = 2.25.
    EXPECT_DOUBLE_EQ(RowAt(2, kDI), 90.0 / 40.0);
    EXPECT_DOUBLE_EQ(RowAt(2, kPctS), av.dblAn2PctS);
    EXPECT_DOUBLE_EQ(cCycleStats.Row(19), 0.0);  // row 2 has no G2 CV; 2919 never touches it
    EXPECT_DOUBLE_EQ(RowAt(3, kG1CV), -1.0);
    // The average runs over the aneuploid cycles only and is weighted by their shares, so the
    // divisor is the sum of those two shares and not 100.
    EXPECT_NEAR(cCycleStats.dblAvgAneuploidS,
                (av.dblAn2PctS * av.dblAn2PctTotal + av.dblAn1PctS * av.dblAn1PctTotal) /
                    (av.dblAn2PctTotal + av.dblAn1PctTotal),
                1e-9);
    EXPECT_DOUBLE_EQ(cModelStats.SlotPctS(2, 1), av.dblAn2PctS);
}

// Population codes and row placement: the main cycle moves down a row when the diploid
// population is a single reference peak (here the peak in the noise, the way a two-cycle model
// gets one).
struct CodeCase {
    bool third;
    bool dipPeak;
    const char* code0;
    const char* code1;
    const char* code2;
    // Row that receives the main cycle; the aneuploid cycles follow directly below it.
    int mainRow;
};

class PopulationCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PopulationCodes, FollowTheModelAndTheReference) {
    const auto& c = GetParam();
    PrepareEngine();
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60}, Population{.g1Mean = 90}, Population{.g1Mean = 110}};
    const Cycle an2 = FromSpec(shape, 2);
    SetCycles(FromSpec(shape, 0), FromSpec(shape, 1), c.third ? &an2 : nullptr);
    if (c.dipPeak) {
        // The flag switches the peak on and type 4 makes it the diploid reference. Its CV is 1.8 *
        // 100 / 45 = 4 percent.
        cHistStats.lgNoisePeak = 1;
        cFitOptions.iNoisePeakType = 4;
        cFitParams.NoisePkHeight = 200;
        cFitParams.NoisePkMean = 45;
        cFitParams.NoisePkSD = 1.8;
    }

    CCOMPUTE_STATS();

    EXPECT_EQ(cHistStats.lgDipAsPeak, c.dipPeak ? 1 : 0);
    // Codes are numbered by cycle and not by table row: with a reference peak the main cycle is in
    // row 1, yet its code is still entry 0.
    EXPECT_EQ(Code(0), c.code0);
    EXPECT_EQ(Code(1), c.code1);
    EXPECT_EQ(Code(2), c.code2);
    EXPECT_DOUBLE_EQ(RowAt(c.mainRow, kPctS), cAnalysisVars.dblDipPctS);
    EXPECT_DOUBLE_EQ(RowAt(c.mainRow + 1, kPctS), cAnalysisVars.dblAn1PctS);
    if (c.third) {
        EXPECT_DOUBLE_EQ(RowAt(c.mainRow + 2, kPctS), cAnalysisVars.dblAn2PctS);
    }
    if (c.dipPeak) {
        // The reference is now the peak at 45, so the main cycle gets a D.I. of its own, 60 / 45 =
        // 1.33, and the first aneuploid gets 90 / 45 = 2. The reference mean is also passed on in
        // element 2 of the host record, in single precision.
        EXPECT_DOUBLE_EQ(cAnalysisVars.dblRefG1Mean, 45.0);
        EXPECT_DOUBLE_EQ(RowAt(0, kG1CV), cAnalysisVars.dblNoisePkCV);
        EXPECT_DOUBLE_EQ(RowAt(0, kPctTotal), cAnalysisVars.dblNoisePkPct);
        EXPECT_DOUBLE_EQ(RowAt(1, kDI), 60.0 / 45.0);
        EXPECT_DOUBLE_EQ(RowAt(2, kDI), 90.0 / 45.0);
        EXPECT_FLOAT_EQ(cResultBlock.cDdeData[2], 45.0f);
    }
}

// Covers both switches in all four combinations. Once a peak is the diploid reference, the main
// cycle itself counts as aneuploid, so the numbering starts with it and three cycles reach "An3".
INSTANTIATE_TEST_SUITE_P(Models, PopulationCodes,
                         ::testing::Values(CodeCase{false, false, "Dip", "An ", "", 0},
                                           CodeCase{true, false, "Dip", "An1", "An2", 0},
                                           CodeCase{false, true, "An1", "An2", "", 1},
                                           CodeCase{true, true, "An1", "An2", "An3", 1}));

// An added peak by type: what it adds to the total and where it is reported.
struct AddedCase {
    // Selects the role of the peak: types 1 and 2 are reported apart from the rows, 3 as an
    // aneuploid population in row 1, 4 as the diploid reference in row 0.
    int16_t type;
    // False for type 1 only: its area stays out of the total, so its own percentage is 0 and the
    // main cycle keeps 100 percent.
    bool countsInTotal;
};

class AddedPeak : public ::testing::TestWithParam<AddedCase> {};

TEST_P(AddedPeak, CountsByItsType) {
    const auto& c = GetParam();
    PrepareEngine();
    SetOneCycle(FromSpec(OneCycleSpec(), 0), 'O');
    // The peak is written through the index fields, which say which fit parameters hold it, so
    // those indexes must be in place before these lines run.
    P(cFitArrays.ixOvlHeight) = 300;
    P(cFitArrays.ixOvlMean) = 41;
    P(cFitArrays.ixOvlSD) = 1.2;
    cFitOptions.iAddPeakType = c.type;

    CCOMPUTE_STATS();

    const auto& av = cAnalysisVars;
    // Areas are kept as height times SD, here 300 * 1.2 = 360, without the factor root two pi. Any
    // area added to the total must be in the same unit or the percentages would be skewed.
    const double area = 300 * 1.2;
    const double total = c.countsInTotal ? av.dblDipArea + area : av.dblDipArea;
    EXPECT_DOUBLE_EQ(cHistStats.dblTotalArea, total);
    EXPECT_DOUBLE_EQ(av.dblAddedPkPct, c.countsInTotal ? area * 100 / total : 0.0);
    EXPECT_DOUBLE_EQ(av.dblDipPctTotal, av.dblDipArea * 100 / total);
    EXPECT_DOUBLE_EQ(av.dblAddedPkCV, 1.2 * 100 / 41);
    EXPECT_EQ(cHistStats.lgDipAsPeak, c.type == 4 ? 1 : 0);
    switch (c.type) {
        case 1:
        case 2:
            // Types 1 and 2 differ only in the total. Both use the extra fields, with a D.I. of 41
            // / 60 = 0.68 against the unchanged reference, and leave row 1 empty.
            EXPECT_DOUBLE_EQ(cCycleStats.dblExtraCV, av.dblAddedPkCV);
            EXPECT_DOUBLE_EQ(cCycleStats.dblExtraDI, 41.0 / 60.0);
            EXPECT_DOUBLE_EQ(RowAt(1, kG1CV), -1.0);
            EXPECT_DOUBLE_EQ(av.dblRefG1Mean, 60.0);
            break;
        case 3:
            EXPECT_DOUBLE_EQ(RowAt(1, kG1CV), av.dblAddedPkCV);
            // A single peak has no phases, so its share of the total is shown both as its G1
            // percentage and as its population total.
            EXPECT_DOUBLE_EQ(RowAt(1, kPctG1), av.dblAddedPkPct);
            EXPECT_DOUBLE_EQ(RowAt(1, kPctTotal), av.dblAddedPkPct);
            EXPECT_DOUBLE_EQ(RowAt(1, kDI), 41.0 / 60.0);
            EXPECT_DOUBLE_EQ(cCycleStats.dblExtraCV, -1.0);
            break;
        case 4:
            // The diploid reference is the peak: the main cycle moves to row 1, D.I. against it.
            EXPECT_DOUBLE_EQ(av.dblRefG1Mean, 41.0);
            EXPECT_DOUBLE_EQ(RowAt(0, kG1CV), av.dblAddedPkCV);
            EXPECT_DOUBLE_EQ(RowAt(0, kPctTotal), av.dblAddedPkPct);
            // The reference row has neither an S phase nor a D.I., since it would be measured
            // against itself; both stay at -1.
            EXPECT_DOUBLE_EQ(RowAt(0, kPctS), -1.0);
            EXPECT_DOUBLE_EQ(RowAt(0, kDI), -1.0);
            EXPECT_DOUBLE_EQ(RowAt(1, kPctS), av.dblDipPctS);
            EXPECT_DOUBLE_EQ(RowAt(1, kG2CV), cHistStats.dblDipG2CV);
            EXPECT_DOUBLE_EQ(RowAt(1, kPctTotal), av.dblDipPctTotal);
            EXPECT_DOUBLE_EQ(RowAt(1, kDI), 60.0 / 41.0);
            // The only cycle is measured against a separate diploid peak, so it is an aneuploid
            // without a number.
            EXPECT_EQ(Code(0), "An ");
            EXPECT_FLOAT_EQ(cResultBlock.cDdeData[2], 41.0f);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, AddedPeak,
                         ::testing::Values(AddedCase{1, false}, AddedCase{2, true}, AddedCase{3, true},
                                           AddedCase{4, true}));

TEST(PopulationStats, AneuploidPeakInTheNoiseTakesTheFirstFreeRow) {
    PrepareEngine();
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60}, Population{.g1Mean = 90}};
    SetCycles(FromSpec(shape, 0), FromSpec(shape, 1));
    cHistStats.lgNoisePeak = 1;
    // Type 3 reports the peak as an aneuploid population, as it does for an added peak, but here
    // row 1 is already taken.
    cFitOptions.iNoisePeakType = 3;
    cFitParams.NoisePkHeight = 100;
    cFitParams.NoisePkMean = 30;
    cFitParams.NoisePkSD = 1.5;

    CCOMPUTE_STATS();

    // Row 1 holds aneuploid #1, so the peak goes to row 2.
    EXPECT_DOUBLE_EQ(RowAt(2, kG1CV), 1.5 * 100 / 30);
    EXPECT_DOUBLE_EQ(RowAt(2, kPctTotal), cAnalysisVars.dblNoisePkPct);
    EXPECT_DOUBLE_EQ(RowAt(2, kDI), 30.0 / 60.0);
    EXPECT_NEAR(cAnalysisVars.dblNoisePkPct, 150.0 * 100 / cHistStats.dblTotalArea, 1e-12);
}

TEST(PopulationStats, SynchronousPeakAndAsynchronousSMean) {
    PrepareEngine();
    // The S phase runs from 61 to 121, a span of 60 channels, with a constant height of 20 and
    // equal peak widths, so without a further peak it is symmetric about channel 91.
    Cycle c{.g1Mean = 61, .g1SD = 2.4, .g2Mean = 121, .g2SD = 2.4, .h1 = 1000, .h2 = 200, .s0 = 20};
    SetOneCycle(c, 'S');
    P(cFitArrays.ixOvlHeight) = 40;
    P(cFitArrays.ixOvlMean) = 85;
    P(cFitArrays.ixOvlSD) = 5;
    TextCopy(cPeakParams.PeakMode, "Asy");

    CCOMPUTE_STATS();

    const auto& hs = cHistStats;
    EXPECT_NEAR(hs.dblSyncPkMean, 85.0, 0.5);
    // The synchronous share of the S phase: about its area over the whole S area.
    const double syncArea = 40 * 5.0;
    // Dividing the flat part by root two pi brings it to the height times SD unit of the peak:
    // 1200 / 2.507 is about 479, plus 200 gives 679. The synchronous share is then near 29.5
    // percent; the tolerance allows for the simplified edges.
    const double sArea = 20 * 60.0 / kRootTwoPi + syncArea;
    EXPECT_NEAR(cAnalysisVars.dblAddedPkPct, syncArea * 100 / sArea, 1.5);
    EXPECT_GT(hs.dblSMean, 85.0);  // the peak pulls the S mean towards it
    EXPECT_LT(hs.dblSMean, 91.0);

    // A flat S phase of equal widths has its mean half-way; other models have no sync mean.
    ResetResults();
    SetOneCycle(c, 'N');
    CCOMPUTE_STATS();
    EXPECT_NEAR(cHistStats.dblSMean, 91.0, 1e-6);
    EXPECT_DOUBLE_EQ(cHistStats.dblSyncPkMean, -1.0);
}

TEST(SPhaseIntegral, NegativeDensityCountsAsAlmostNothing) {
    // The outputs start at -1, which is not an expected result, so an output that was never
    // written shows up.
    double syncArea = -1, syncMoment = -1, sMean = -1, sArea = -1;
    CSPHASE_INTEGRAL(110, 60, 4, 2, -5, 0, 0, 0, 0, 0, 0, &syncArea, &syncMoment, &sMean, &sArea);
    // The integral takes 25 steps over the 50 channels between G1 and G2, so each step is 2
    // channels wide, and 0.3989422 is one over root two pi. A density below zero is replaced by
    // 1e-7 in each step, giving about 2e-6, small but still usable as a divisor.
    const double w = 50.0 / 25 * 0.3989422;
    EXPECT_NEAR(sArea, 25 * 1e-7 * w, 1e-15);
    EXPECT_GT(sArea, 0.0);
    EXPECT_DOUBLE_EQ(syncArea, 0.0);
    EXPECT_DOUBLE_EQ(syncMoment, 0.0);

    // A G2 below the G1 integrates over one channel; a degenerate width divides by nothing.
    CSPHASE_INTEGRAL(50, 60, 0, 0, 10, 0, 0, 0, 0, 0, 0, &syncArea, &syncMoment, &sMean, &sArea);
    EXPECT_NEAR(sArea, 10 * 0.3989422, 1e-9);
    EXPECT_TRUE(std::isfinite(sMean));
}

// With B.A.D. on and the background kept from the background fit, the B.A.D. curve is used as
// it is, less the peak in the noise.
TEST(BadFigures, KeptBackgroundGivesDebrisAndPopulationPercents) {
    PrepareEngine();
    const auto shape = OneCycleSpec();
    auto h = MakeHistogram(shape);
    // Lifts every channel by the same 10 counts that the background curve gets below, so the cycle
    // sits on a background of known size.
    for (double& c : h.counts) c += 10.0;
    PlaceHistogram(h.counts);
    SetOneCycle(FromSpec(shape, 0));
    cFitOptions.OptDebris = 'Y';
    // With this flag set the existing background curve is used as it stands; with 0, as in the
    // next test, it is rebuilt from the debris and aggregate parameters.
    cModelSets.lgConfidenceDue = 1;
    for (int i = 1; i <= kChannels; ++i) cFitMisc.BadCurveWork(i) = 10.0;
    cHistStats.lgNoisePeak = 1;
    cFitOptions.iNoisePeakType = 2;
    cFitParams.NoisePkHeight = 4;
    cFitParams.NoisePkMean = 20;
    cFitParams.NoisePkSD = 2;

    CCOMPUTE_STATS();

    // The noise peak is taken out of the curve inside the statistics range only; its mean is
    // channel 20, held by element 21.
    EXPECT_NEAR(cFitMisc.BadCurveWork(21), 6.0, 1e-6);
    // Element 23 is channel 22, one SD of 2 above the peak mean, so the peak takes away 4 *
    // exp(-0.5) = 2.43 and leaves 7.57.
    EXPECT_NEAR(cFitMisc.BadCurveWork(23), 10.0 - 4 * std::exp(-0.5), 1e-6);
    EXPECT_DOUBLE_EQ(cFitMisc.BadCurveWork(1), 10.0);
    EXPECT_FLOAT_EQ(BadCurve(21), static_cast<float>(cFitMisc.BadCurveWork(21)));

    // The counts start at 0.99 and not 0, as in the engine's own sum, which keeps the divisor
    // above zero for an empty range. The expected value must include it to match within 1e-9.
    double counts = 0.99, bad = 0;
    for (int i = 2; i <= 254; ++i) {
        counts += RawHistogram(i);
        bad += cFitMisc.BadCurveWork(i);
    }
    EXPECT_NEAR(cHistStats.dblPctDebris, bad * 100 / counts, 1e-9);
    EXPECT_DOUBLE_EQ(cCycleStats.dblRowPctDebris, cHistStats.dblPctDebris);
    EXPECT_DOUBLE_EQ(cCycleStats.dblRowPctAggregates, -1.0);  // aggregates off

    double dipCounts = 0.99;
    // Elements 61..121 hold channels 60..120, the span from the G1 to the G2 mean. The noise peak
    // at channel 20 is too far away to matter, so all 61 elements still carry 10.
    for (int i = 61; i <= 121; ++i) dipCounts += RawHistogram(i);
    EXPECT_NEAR(dblBadPct[1], 10.0 * 61 * 100 / dipCounts, 1e-9);
    // The two arrays are offset by one: entry 0 of dblBadPct covers the whole span and entries 1
    // to 3 the single cycles, while dblBadRow starts with the first table row.
    EXPECT_DOUBLE_EQ(dblBadRow[0], dblBadPct[1]);
    EXPECT_DOUBLE_EQ(dblBadPct[2], -1.0);
    EXPECT_DOUBLE_EQ(dblBadPct[3], -1.0);
    // The span starts at the noise peak, which is a population of its own here.
    double spanCounts = 0.99, spanBad = 0;
    for (int i = 21; i <= 121; ++i) {
        spanCounts += RawHistogram(i);
        spanBad += cFitMisc.BadCurveWork(i);
    }
    EXPECT_NEAR(dblBadPct[0], spanBad * 100 / spanCounts, 1e-9);
    EXPECT_STREQ(cResultBlock.FitMessageText, "");
}

TEST(BadFigures, RebuiltCurveCarriesDebrisAndAggregates) {
    PrepareEngine();
    const auto shape = OneCycleSpec();
    PlaceHistogram(MakeHistogram(shape).counts);
    SetOneCycle(FromSpec(shape, 0));
    auto& fa = cFitArrays;
    // Points the debris and aggregate terms at free parameter numbers; the values written to P
    // below use the same numbers and must change along with them.
    fa.ixDebrisAmp = 23;
    fa.ixDebrisSlope = 22;
    fa.ixClumpShift = 21;
    fa.ixClumpAmp = 20;
    fa.ixSlicedAmp = 19;
    P(23) = 50;
    P(22) = 0.5;
    P(20) = 0.1;
    cFitOptions.OptDebris = 'Y';
    cFitOptions.OptAggregates = 'Y';
    // Requests the rebuild, so the 99.0 planted in the curve below must be replaced inside the
    // statistics range and survive outside it.
    cModelSets.lgConfidenceDue = 0;
    for (int i = 1; i <= kChannels; ++i) {
        cCurveArrays.DebrisSum(i) = 2.0f;
        cCurveArrays.DebrisMeanCh(i) = 10.0f;
        cCurveArrays.AggDoublet(i) = 3.0f;
        cFitMisc.BadCurveWork(i) = 99.0;
    }

    CCOMPUTE_STATS();

    for (int i : {2, 30, 254}) {
        // The aggregate curve is stored in single precision, so the expected 0.3 takes the same
        // rounding before it is compared.
        const double agg = static_cast<float>(3.0 * 0.1);
        EXPECT_NEAR(cCurveArrays.AggCurve(i), agg, 1e-7) << i;
        // Element i holds channel i - 1: the debris decays with the channel value.
        EXPECT_NEAR(cFitMisc.BadCurveWork(i), 100.0 * std::exp(-0.5 * (i - 1) / 10.0) + agg, 1e-5) << i;
    }
    EXPECT_DOUBLE_EQ(cFitMisc.BadCurveWork(1), 99.0);  // outside the statistics range
    EXPECT_DOUBLE_EQ(cFitMisc.BadCurveWork(255), 99.0);
    EXPECT_FLOAT_EQ(cCurveArrays.AggCoef(1), static_cast<float>(1.66 * 0.01));

    double counts = 0.99;
    for (int i = 2; i <= 254; ++i) counts += RawHistogram(i);
    // Elements 2..254 are 253 channels with 0.3 aggregates each, about 75.9 in all, divided by the
    // counts of the same range.
    EXPECT_NEAR(cHistStats.dblPctAggregates, 253 * static_cast<double>(static_cast<float>(0.3)) * 100 / counts, 1e-6);
    EXPECT_DOUBLE_EQ(cCycleStats.dblRowPctAggregates, cHistStats.dblPctAggregates);
}

TEST(BadFigures, EmptyRangeIsReportedAndGivesNoNumbersFromElsewhere) {
    PrepareEngine();
    const auto shape = OneCycleSpec();
    PlaceHistogram(MakeHistogram(shape).counts);
    SetOneCycle(FromSpec(shape, 0));
    cFitOptions.OptDebris = 'Y';
    cModelSets.lgConfidenceDue = 1;
    // Puts the upper limit below the first element of the range, 2, so no channel is summed and
    // the message must appear.
    cHistStats.iBkgHighLast = 1;  // the statistics range holds no channel
    for (double& v : dblBadPct) v = 7.0;

    CCOMPUTE_STATS();

    EXPECT_STREQ(cResultBlock.FitMessageTitle, " ");
    EXPECT_STREQ(cResultBlock.FitMessageText, "Not enough data to compute cell cycle statistic");
    EXPECT_DOUBLE_EQ(cHistStats.dblPctDebris, 0.0);
    // No figure of an earlier analysis survives: the cycles that are absent are not computed.
    EXPECT_NE(dblBadPct[1], 7.0);
    EXPECT_DOUBLE_EQ(dblBadPct[2], -1.0);
    EXPECT_DOUBLE_EQ(dblBadPct[3], -1.0);
}

TEST(BadPercent, HighBelowLowLeavesTheResultAlone) {
    // The limits round to channels 50 and 49, an empty range, so the call must return before it
    // touches the percentage or the limits.
    double lo = 50.4, hi = 49.4, pct = 3.25;
    CBAD_PERCENT(&lo, &hi, &pct);
    EXPECT_DOUBLE_EQ(pct, 3.25);
    EXPECT_DOUBLE_EQ(lo, 50.4);
    EXPECT_DOUBLE_EQ(hi, 49.4);

    lo = 10.4;
    hi = 12.6;  // channels 10..13
    for (int i = 1; i <= kChannels; ++i) {
        RawHistogram(i) = 0.0f;
        cFitMisc.BadCurveWork(i) = 0.25;
    }
    CBAD_PERCENT(&lo, &hi, &pct);
    // Four channels of 0.25 make 1.0 over a divisor of 0.99, as there are no counts: 101.01
    // percent. The result may exceed 100, and the message marks it as unreliable.
    EXPECT_NEAR(pct, 4 * 0.25 * 100 / 0.99, 1e-9);
    EXPECT_STREQ(cResultBlock.FitMessageText, "Not enough data to compute B.A.D. statistic");
    // Element 500 lies far outside 10..13, so the single precision copy of the curve is made for
    // more than the range that was summed.
    EXPECT_FLOAT_EQ(BadCurve(500), 0.25f);
}

}  // namespace
