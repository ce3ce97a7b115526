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

namespace testsupport {
namespace {

std::string InterpretationText() {
    std::string all;
    for (int i = 1; i <= cResultBlock.InterpLineCount; ++i) all += std::string(TextView(cResultBlock.InterpLines(i))) + "|";
    return all;
}

// AutoFit on clean diploid histograms (G2/G1 2.00, no debris, 20,000 events): a G1 anywhere from
// channel 20 to 120 of 256 (40 to 240 of 512, a 1024-channel file as the engine holds it, halved
// to the data range), CVs of 2 to 8 %, S phases of 10 and 40 %. Detection takes a narrow diploid
// G2 for a second population where G1 lies low; the fit then proves its G1 to lie on the diploid
// G2, and the one cycle is fitted instead: never an aneuploid, every phase within 2 points of the
// cycle generated (or, where a G2 at 240 reaches past the last channel, of its part inside the
// range). A G1 at channel 20 lies below the first-peak search of the default settings (a tenth of
// the range): there the user has lowered it to a twentieth. A G1 of CV 2 % at channel 20 of 256
// is 0.4 channel wide, below what a fit of whole channels resolves: it is left out.
TEST(AutoFitDiploids, NeverAneuploidAndWithinTwoPoints) {
    for (const int channels : {256, 512}) {
        for (const double g1 : {20.0, 30.0, 40.0, 50.0, 80.0, 120.0}) {
            for (const double cv : {2.0, 5.0, 8.0}) {
                for (const double s : {10.0, 40.0}) {
                    if (channels == 256 && g1 == 20.0 && cv == 2.0) continue;
                    const double scale = channels / 256.0;
                    SCOPED_TRACE(testing::Message() << channels << " channels, G1 " << g1 * scale << ", CV " << cv << ", S " << s);
                    ResetEngineGlobals();
                    StartEngineWithDefaultSettings();
                    if (g1 < 25.0) cDataVars.SearchLo = 0.05;
                    HistogramSpec shape;
                    shape.channels = channels;
                    shape.populations = {Population{.g1Mean = g1 * scale, .cv = cv, .pctG1 = 85.0 - s, .pctS = s, .pctG2 = 15.0}};
                    shape.seed = 5;
                    const SyntheticHistogram h = MakeHistogram(shape);
                    ASSERT_EQ(HandOverHistogram(h), 639);
                    ASSERT_TRUE(AutoFit().converged);
                    EXPECT_EQ(cFitArrays.cModelLetter, 'N');
                    const std::string interp = InterpretationText();
                    EXPECT_NE(interp.find("No abnormal DNA content is observed."), std::string::npos) << interp;
                    EXPECT_EQ(interp.find("aneuploid"), std::string::npos) << interp;
                    const PopulationTruth& t = h.populations[0];
                    EXPECT_NEAR(cPeakParams.dblDipG1Mean, EngineScale(g1 * scale, channels), 0.02 * g1);
                    const auto& av = cAnalysisVars;
                    const double got[3] = {av.dblDipPctG1, av.dblDipPctS, av.dblDipPctG2};
                    const double generated[3] = {85.0 - s, s, 15.0}, inRange[3] = {t.pctG1, t.pctS, t.pctG2};
                    for (int k = 0; k < 3; ++k)
                        EXPECT_TRUE(std::fabs(got[k] - generated[k]) <= 2.0 || std::fabs(got[k] - inRange[k]) <= 2.0)
                            << "phase " << k << ": " << got[k] << " for " << generated[k] << " (" << inRange[k] << " in range)";
                }
            }
        }
    }
}

// A real second population stays one: a near-tetraploid G1 at D.I. 1.9 with its own S phase and
// G2 beside a cycling diploid is found and reported by AutoFit.
TEST(AutoFitDiploids, ANearTetraploidPopulationIsStillFound) {
    StartEngineWithDefaultSettings();
    HistogramSpec shape;
    shape.totalEvents = 60000;
    shape.populations = {Population{.g1Mean = 40, .cv = 3, .pctG1 = 60, .pctS = 25, .pctG2 = 15},
                         Population{.g1Mean = 76, .cv = 3, .pctG1 = 55, .pctS = 30, .pctG2 = 15}};
    shape.seed = 3;
    ASSERT_EQ(HandOverHistogram(MakeHistogram(shape)), 639);
    ASSERT_TRUE(AutoFit().converged);
    EXPECT_EQ(cFitArrays.cModelLetter, 'T');
    EXPECT_NEAR(cPeakParams.dblAn1G1Mean, 76.0, 1.0);
    EXPECT_NEAR(cCycleStats.Row(16), 1.9, 0.02);
    const std::string interp = InterpretationText();
    EXPECT_NE(interp.find("aneuploid DNA content is observed"), std::string::npos) << interp;
    EXPECT_EQ(interp.find("taken as the diploid G2"), std::string::npos) << interp;
}

}  // namespace
}  // namespace testsupport
