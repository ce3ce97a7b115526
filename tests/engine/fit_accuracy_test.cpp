// Whole analyses on generated histograms, driven as the program drives the engine, compared
// with the truth the generator knows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

namespace testsupport {
namespace {

struct AccuracyCase {
    const char* name;
    int channels;          // generated channels (512 are halved to the data range of 256)
    double g1Mean;         // generated G1 channel
    double cv;
    double pctG1, pctS, pctG2;
    double events;
    double debris, aggregates;
    bool automatic;        // AutoFit road (background fit first) instead of the 1-cycle dialog
};

// Position of a generated channel on the engine's scale: means are channel values, and a
// histogram of 512 channels is halved to 256 (channels 2k and 2k + 1 become channel k).
double EngineScale(double channel, int channels) {
    const double factor = channels > 256 ? 2.0 : 1.0;
    return (channel + 0.5) / factor - 0.5;
}

class OneCycleAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(OneCycleAccuracy, FitFindsTheGeneratedCycle) {
    const AccuracyCase& c = GetParam();
    StartEngineWithDefaultSettings();
    HistogramSpec shape;
    shape.channels = c.channels;
    shape.totalEvents = c.events;
    shape.populations = {Population{.g1Mean = c.g1Mean, .cv = c.cv, .pctG1 = c.pctG1, .pctS = c.pctS, .pctG2 = c.pctG2}};
    shape.debrisFraction = c.debris;
    shape.aggregateFraction = c.aggregates;
    shape.seed = 11;
    const SyntheticHistogram h = MakeHistogram(shape);
    ASSERT_EQ(HandOverHistogram(h), 639);

    const FitRun run = FitModel(1, c.automatic);
    ASSERT_TRUE(run.converged) << "stopped at " << run.finalState;
    EXPECT_STREQ(cPeakParams.PeakMode, "Reg");

    const PopulationTruth& t = h.populations[0];
    const double g1 = EngineScale(c.g1Mean, c.channels);
    EXPECT_NEAR(cPeakParams.dblDipG1Mean, g1, 0.01 * g1);
    EXPECT_NEAR(cAnalysisVars.dblDipG1CV, c.cv, 0.5);
    EXPECT_NEAR(cAnalysisVars.dblDipPctG1, t.pctG1, 3.0);
    EXPECT_NEAR(cAnalysisVars.dblDipPctS, t.pctS, 3.0);
    EXPECT_NEAR(cAnalysisVars.dblDipPctG2, t.pctG2, 3.0);
    // The population table shows the same cycle, and no aneuploid rows.
    EXPECT_NEAR(cCycleStats.Row(2), cAnalysisVars.dblDipPctG1, 1e-9);
    for (int i = 9; i <= 16; ++i) EXPECT_EQ(cCycleStats.Row(i), -1.0) << i;
    std::printf("[ %s ] G1 %.2f (truth %.2f) CV %.2f  G1/S/G2 %.2f/%.2f/%.2f (truth %.2f/%.2f/%.2f) chi %.3f steps %d\n",
                c.name, cPeakParams.dblDipG1Mean, g1, cAnalysisVars.dblDipG1CV, cAnalysisVars.dblDipPctG1,
                cAnalysisVars.dblDipPctS, cAnalysisVars.dblDipPctG2, t.pctG1, t.pctS, t.pctG2, dblChiSquare,
                run.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Generated, OneCycleAccuracy,
    ::testing::Values(
        AccuracyCase{"g60_cv3_20k", 256, 60, 3, 60, 25, 15, 20000, 0, 0, false},
        AccuracyCase{"g60_cv6_200k", 256, 60, 6, 40, 40, 20, 200000, 0, 0, false},
        AccuracyCase{"g60_cv3_200k_404020", 256, 60, 3, 40, 40, 20, 200000, 0, 0, false},
        AccuracyCase{"g200_cv3_200k", 512, 200, 3, 60, 25, 15, 200000, 0, 0, false},
        AccuracyCase{"g200_cv6_20k_404020", 512, 200, 6, 40, 40, 20, 20000, 0, 0, false},
        AccuracyCase{"g60_cv4_debris_aggregates_autofit", 256, 60, 4, 60, 25, 15, 20000, 0.1, 0.04, true},
        AccuracyCase{"g200_cv6_debris_autofit", 512, 200, 6, 40, 40, 20, 200000, 0.15, 0.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace testsupport

namespace testsupport {
namespace {

TEST(TwoCycleAccuracy, AneuploidDnaIndexAndPhases) {
    StartEngineWithDefaultSettings();
    HistogramSpec shape;
    shape.channels = 256;
    shape.totalEvents = 60000;
    shape.populations = {Population{.g1Mean = 50, .cv = 3.5, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = 1},
                        Population{.g1Mean = 75, .cv = 3.5, .pctG1 = 55, .pctS = 30, .pctG2 = 15, .share = 1}};
    shape.seed = 3;
    const SyntheticHistogram h = MakeHistogram(shape);
    ASSERT_EQ(HandOverHistogram(h), 639);
    const FitRun run = FitModel(2);
    ASSERT_TRUE(run.converged) << run.finalState;
    EXPECT_STREQ(cPeakParams.PeakMode, "Two");
    const double dip = EngineScale(50, 256), an = EngineScale(75, 256);
    EXPECT_NEAR(cPeakParams.dblDipG1Mean, dip, 0.01 * dip);
    EXPECT_NEAR(cPeakParams.dblAn1G1Mean, an, 0.01 * an);
    // D.I.: the ratio of the two DNA contents, 75 / 50.
    const double di = cCycleStats.Row(16);
    EXPECT_NEAR(di, 1.5, 0.005);
    const auto& t0 = h.populations[0];
    const auto& t1 = h.populations[1];
    EXPECT_NEAR(cAnalysisVars.dblDipPctG1, t0.pctG1, 3.0);
    EXPECT_NEAR(cAnalysisVars.dblDipPctS, t0.pctS, 3.0);
    EXPECT_NEAR(cAnalysisVars.dblAn1PctG1, t1.pctG1, 3.0);
    EXPECT_NEAR(cAnalysisVars.dblAn1PctS, t1.pctS, 3.0);
    EXPECT_NEAR(cAnalysisVars.dblAn1PctG2, t1.pctG2, 3.0);
    std::printf("[ two cycles ] DI %.3f (truth %.3f)  dip %.2f/%.2f/%.2f  an %.2f/%.2f/%.2f\n", di, an / dip,
                cAnalysisVars.dblDipPctG1, cAnalysisVars.dblDipPctS, cAnalysisVars.dblDipPctG2,
                cAnalysisVars.dblAn1PctG1, cAnalysisVars.dblAn1PctS, cAnalysisVars.dblAn1PctG2);
}

TEST(WholeAnalysisRoad, FromTheModelChoiceToTheNextData) {
    StartEngineWithDefaultSettings();
    HistogramSpec shape;
    shape.seed = 9;
    ASSERT_EQ(HandOverHistogram(MakeHistogram(shape)), 639);
    ASSERT_TRUE(AutoFit().converged);
    // The panel and the interpretation are complete after the fit.
    EXPECT_GT(cRegionStats.PanelLineCount, 10);
    EXPECT_GE(cResultBlock.InterpLineCount, 2);
    // Refit, then on to the next data: the compute engine hands over to the input engine at 10.
    EXPECT_EQ(SendPair(7, 10), 10);
}

}  // namespace
}  // namespace testsupport

namespace testsupport {
namespace {

TEST(ConfidenceModels, EverySlotIsFittedAndTheShownOneHasItsCurve) {
    for (int16_t shown : {1, 2, 4, 6}) {
        SCOPED_TRACE(shown);
        ResetEngineGlobals();
        StartEngineWithDefaultSettings();
        cModelSelect.iAutoSlot = shown;
        HistogramSpec shape;
        shape.seed = 3;
        ASSERT_EQ(HandOverHistogram(MakeHistogram(shape)), 639);
        ASSERT_TRUE(AutoFit().converged);
        EXPECT_EQ(cModelSets.iStatsSlot, shown);
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(FitPassFlags(k), 1) << k;
        double sum = 0;
        for (int i = 1; i <= 256; ++i) sum += FitCurve(i);
        EXPECT_GT(sum, 0.9 * 20000);
        EXPECT_NEAR(cAnalysisVars.dblDipPctS, 25.0, 3.0);
    }
}

}  // namespace
}  // namespace testsupport
