// Whole analyses on generated histograms, driven as the program drives the engine, compared
// with the truth the generator knows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/interp.h"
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

// 2 Cycles (F10) after 3 Cycles (F11) on the same histogram fits two cycles: no third population
// of the earlier fit stays in the model, whose parameter positions now hold other values.
TEST(TwoCycleAccuracy, TwoCyclesAfterThreeModelNoThird) {
    StartEngineWithDefaultSettings();
    HistogramSpec shape;
    shape.totalEvents = 60000;
    shape.populations = {Population{.g1Mean = 40, .cv = 3.5, .pctG1 = 65, .pctS = 22, .pctG2 = 13},
                         Population{.g1Mean = 60, .cv = 3.5, .pctG1 = 55, .pctS = 30, .pctG2 = 15},
                         Population{.g1Mean = 52, .cv = 3.5, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 0.5}};
    shape.seed = 3;
    ASSERT_EQ(HandOverHistogram(MakeHistogram(shape)), 639);
    ASSERT_TRUE(FitModel(3).converged);
    ASSERT_STREQ(cPeakParams.PeakMode, "Thr");
    ASSERT_TRUE(FitModel(2).converged);
    EXPECT_STREQ(cPeakParams.PeakMode, "Two");
    EXPECT_EQ(cFitArrays.lgThirdCycle, 0);
    double third = 0.0;
    for (int c : {kAn2S, kAn2G1, kAn2G2})
        for (int i = 1; i <= 256; ++i) third += cResultBlock.Curve[c](i);
    EXPECT_EQ(third, 0.0);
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

// The sentence naming the diploid G2 of the model shown as the 4C peak, with its share of the cells.
std::string TakenAsG2(double pct) {
    char text[96];
    std::snprintf(text, sizeof text, " peak (%.1f%% of cells) is taken as diploid G2.|", pct);
    return text;
}

// A histogram generated at `channels` channels (512: a 1024-channel file as the engine holds it)
// from a shape whose positions are given at 256, handed to a freshly started engine and fitted
// with AutoFit; the histogram made. The caller checks that the fit ended (at 8001).
SyntheticHistogram AutoFitGenerated(HistogramSpec shape, int channels) {
    ResetEngineGlobals();
    StartEngineWithDefaultSettings();
    const double scale = channels / 256.0;
    shape.channels = channels;
    for (Population& p : shape.populations) p.g1Mean *= scale;
    shape.added.mean *= scale;
    const SyntheticHistogram h = MakeHistogram(shape);
    if (HandOverHistogram(h) == 639) AutoFit();
    return h;
}

// AutoFit on clean diploid histograms (G2/G1 2.00, no debris, 20,000 events): a G1 anywhere from
// channel 20 to 120 of 256 (40 to 240 of 512, a 1024-channel file as the engine holds it, halved
// to the data range), CVs of 2 to 8 %, S phases of 10 and 40 %. Detection takes a narrow diploid
// G2 for a second population where G1 lies low; the fit then proves its G1 to lie on the diploid
// G2, and the one cycle is fitted instead: never an aneuploid, every phase within 2 points of the
// cycle generated (or, where a G2 at 240 reaches past the last channel, of its part inside the
// range). The page reads as a clean diploid, except where the fitted G2 holds more than 15 % of
// the cells and more than the S phase: then it cannot exclude a DNA-tetraploid population, and
// names the 4C peak with the share the model shown gives it.
// A G1 at channel 20 lies below the first-peak search of the default settings (a tenth of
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
                    const bool large4C = PopValue(0, kPopPctG2) > 15.0 && PopValue(0, kPopPctG2) > PopValue(0, kPopPctS);
                    EXPECT_EQ(interp.find("No abnormal DNA content is observed.") != std::string::npos, !large4C) << interp;
                    EXPECT_EQ(interp.find("A DNA-tetraploid population cannot be excluded.") != std::string::npos, large4C)
                        << interp;
                    EXPECT_EQ(interp.find(TakenAsG2(PopValue(0, kPopPctG2))) != std::string::npos, large4C) << interp;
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
    EXPECT_EQ(interp.find("taken as diploid G2"), std::string::npos) << interp;
}

}  // namespace
}  // namespace testsupport

namespace testsupport {
namespace {

// What a scientist checks AutoFit against, on generated histograms with known answers, at 256
// channels and at 512 (a 1024-channel file as the engine holds it): each histogram's answer
// beside the answers it must not give.
enum class Answer {
    Diploid,        // one cycle, never aneuploid, a clean diploid page; the fit that frees the
                    // G2/G1 ratio (model 1) within 2 points of every phase
    Population,     // the second population found at its D.I. and named aneuploid
    FoundOrFolded,  // found, or taken as the diploid G2 with the page naming it and saying that a
                    // DNA-tetraploid population cannot be excluded (the two cannot be told apart)
    FoundOrFailed,  // found, or failed with the tallest peak not fitted: never a clean cycle
};

struct Target {
    std::string what;
    std::vector<Population> populations;  // positions at 256 channels
    AddedPeak standard;                   // position at 256 channels
    double debris;
    double di;                            // the second population's D.I.
    Answer answer;
};

std::vector<Target> Targets() {
    std::vector<Target> t;
    for (const double ratio : {1.96, 2.00, 2.04})
        for (const double cv : {3.0, 4.0, 6.0})
            t.push_back({"clean diploid, G2/G1 " + std::to_string(ratio).substr(0, 4) + ", CV " + std::to_string(int(cv)),
                         {Population{.g1Mean = 50, .cv = cv, .g2g1 = ratio, .pctG1 = 63, .pctS = 25, .pctG2 = 12}},
                         {}, 0.0, 0.0, Answer::Diploid});
    // A diploid with a normal cycle beside a population of low proliferation, half the cells each.
    const auto besideDiploid = [](double di, double cv) {
        return std::vector<Population>{Population{.g1Mean = 40, .cv = cv, .pctG1 = 62, .pctS = 26, .pctG2 = 12},
                                       Population{.g1Mean = 40 * di, .cv = cv, .pctG1 = 90, .pctS = 5, .pctG2 = 5}};
    };
    for (const double di : {1.85, 1.90, 2.10, 2.15})
        t.push_back({"D.I. " + std::to_string(di).substr(0, 4) + " beside a diploid, CV 3", besideDiploid(di, 3.0), {},
                     0.0, di, Answer::Population});
    for (const double di : {1.95, 2.00, 2.05})
        t.push_back({"D.I. " + std::to_string(di).substr(0, 4) + " beside a diploid, CV 5", besideDiploid(di, 5.0), {},
                     0.0, di, Answer::FoundOrFolded});
    for (const double di : {1.3, 1.5, 1.7})
        for (const double share : {0.2, 0.6})
            t.push_back({"aneuploid at D.I. " + std::to_string(di).substr(0, 3) + " with " + std::to_string(int(100 * share)) +
                             " % of the cells",
                         {Population{.g1Mean = 40, .cv = 4, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - share},
                          Population{.g1Mean = 40 * di, .cv = 4, .pctG1 = 55, .pctS = 30, .pctG2 = 15, .share = share}},
                         {}, 0.0, di, Answer::Population});
    // A plant sample with a co-chopped standard: two G1 peaks, the taller (and narrower) one at
    // 1.35 times the first, no cycle to speak of.
    t.push_back({"two G1 peaks, the taller at 1.35 times the first",
                 {Population{.g1Mean = 60, .cv = 6, .pctG1 = 95, .pctS = 3, .pctG2 = 2}},
                 {.mean = 81, .cv = 2, .fraction = 0.35}, 0.05, 1.35, Answer::FoundOrFailed});
    return t;
}

TEST(AutoFitTargets, EachHistogramGivesItsAnswer) {
    for (const Target& target : Targets()) {
        for (const int channels : {256, 512}) {
            SCOPED_TRACE(testing::Message() << target.what << ", " << channels << " channels");
            HistogramSpec shape;
            shape.totalEvents = 40000;
            shape.populations = target.populations;
            shape.added = target.standard;
            shape.debrisFraction = target.debris;
            shape.seed = 3;
            const SyntheticHistogram h = AutoFitGenerated(shape, channels);
            ASSERT_EQ(states, 8001);
            const std::string page = InterpretationText();
            const bool found = cFitArrays.cModelLetter == 'T' && std::fabs(PopValue(1, kPopDI) - target.di) <= 0.02 &&
                               page.find("aneuploid DNA content is observed.") != std::string::npos;
            switch (target.answer) {
            case Answer::Diploid: {
                EXPECT_EQ(cFitArrays.cModelLetter, 'N');
                EXPECT_NE(page.find("No abnormal DNA content is observed."), std::string::npos) << page;
                EXPECT_EQ(page.find("aneuploid"), std::string::npos) << page;
                const PopulationTruth& truth = h.populations[0];
                EXPECT_NEAR(cModelStats.SlotPctS(0, 1), truth.pctS, 2.0);
                EXPECT_NEAR(cModelStats.SlotPctG2(0, 1), truth.pctG2, 2.0);
                break;
            }
            case Answer::Population:
                EXPECT_TRUE(found) << "D.I. " << PopValue(1, kPopDI) << ": " << page;
                break;
            case Answer::FoundOrFolded:
                EXPECT_TRUE(found || (cFitArrays.cModelLetter == 'N' &&
                                      page.find("is taken as diploid G2.") != std::string::npos &&
                                      page.find("A DNA-tetraploid population cannot be excluded.") != std::string::npos))
                    << page;
                break;
            case Answer::FoundOrFailed:
                EXPECT_EQ(page.find("No abnormal DNA content is observed."), std::string::npos) << page;
                EXPECT_TRUE(found || page.find("The fit failed: tallest peak not fitted.") != std::string::npos) << page;
                break;
            }
        }
    }
}

}  // namespace
}  // namespace testsupport

namespace testsupport {
namespace {

// The confidence model AutoFit shows (model 4 of the default settings) may take a population for
// the diploid G2 where the first fit kept it: a diploid beside a population of low proliferation
// at D.I. 2.05, CV 5 %. The analysis is then fitted again without it, the confidence models with
// it, and everything the page shows describes that one cycle: the panel, the model table, the
// texts (which name the folded peak) and the host record.
TEST(AutoFitShownModel, APopulationItTakesForTheDiploidG2IsFittedFolded) {
    StartEngineWithDefaultSettings();
    HistogramSpec shape;
    shape.totalEvents = 40000;
    shape.populations = {Population{.g1Mean = 40, .cv = 5, .pctG1 = 62, .pctS = 26, .pctG2 = 12},
                         Population{.g1Mean = 82, .cv = 5, .pctG1 = 90, .pctS = 5, .pctG2 = 5}};
    shape.seed = 2;
    ASSERT_EQ(HandOverHistogram(MakeHistogram(shape)), 639);
    ASSERT_TRUE(AutoFit().converged);
    EXPECT_EQ(cModelSets.iStatsSlot, 4);
    EXPECT_EQ(cFitArrays.cModelLetter, 'N');
    EXPECT_STREQ(cPeakParams.PeakMode, "Reg");
    // Fitted again as the first fit was, with model 1's options (not those of the model shown).
    EXPECT_STREQ(cModelSets.SlotCodeText(1), "SL S0");
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(FitPassFlags(k), 1) << k;
    std::string panel;
    for (int i = 1; i <= cRegionStats.PanelLineCount; ++i) panel += std::string(TextView(cResultBlock.PanelLines(i))) + "|";
    EXPECT_EQ(panel.find("ANEUPL."), std::string::npos) << panel;
    EXPECT_STREQ(cModelSets.PopulationCode[1], "");
    EXPECT_STREQ(cResultBlock.SummaryCell(4, 1), "");
    EXPECT_EQ(PopValue(1, kPopPctTotal), -1.0);
    EXPECT_EQ(cResultBlock.cDdeData[4], -1.0f);  // no aneuploid G1 mean goes to the host
    // The 4C peak is named as the model shown holds it: its diploid G2, at the G2/G1 ratio that
    // model fixes, with the cells it holds there.
    const std::string page = InterpretationText();
    EXPECT_NE(page.find("The D.I. 2.00" + TakenAsG2(cAnalysisVars.dblDipPctG2)), std::string::npos) << page;
    EXPECT_NE(page.find("A DNA-tetraploid population cannot be excluded."), std::string::npos) << page;
    EXPECT_EQ(page.find("aneuploid"), std::string::npos) << page;
}

}  // namespace
}  // namespace testsupport

namespace testsupport {
namespace {

// A diploid (G1 at channel 50 of 256, 62/25/13 %) beside a near-tetraploid population with a cycle
// of its own (G1 at 100, its G2 an 8C hump at 200) holding 15 to 40 % of the cells, S 10 to 25 %
// and G2 8 to 15 % of them, CV 3 or 5 %, at 256 channels and at 512 (a 1024-channel file as the
// engine holds it): AutoFit finds the population at D.I. 2.00 and names it with its own figures,
// never folding it into the diploid G2. Beside them the clean diploids with aggregates (up to 15 %
// of the events, S 10 to 40 %, G2 8 to 25 %), whose doublets and triplets also put cells at 4C,
// 6C and 8C: never a population at D.I. 2.
TEST(AutoFitTetraploids, APopulationWithItsOwnCycleIsFoundAndAggregatesAreNone) {
    int seed = 20;
    for (const int channels : {256, 512})
        for (const double share : {0.15, 0.30, 0.40})
            for (const double s : {10.0, 25.0})
                for (const double g2 : {8.0, 15.0})
                    for (const double cv : {3.0, 5.0}) {
                        SCOPED_TRACE(testing::Message() << channels << " channels, tetraploid " << share * 100 << " % of the cells, S " << s
                                                        << ", G2 " << g2 << ", CV " << cv);
                        HistogramSpec shape;
                        shape.totalEvents = 40000;
                        shape.populations = {
                            Population{.g1Mean = 50, .cv = cv, .pctG1 = 62, .pctS = 25, .pctG2 = 13, .share = 1 - share},
                            Population{.g1Mean = 100, .cv = cv, .pctG1 = 100 - s - g2, .pctS = s, .pctG2 = g2, .share = share}};
                        shape.seed = ++seed;
                        AutoFitGenerated(shape, channels);
                        ASSERT_EQ(states, 8001);
                        const std::string page = InterpretationText();
                        EXPECT_EQ(cFitArrays.cModelLetter, 'T');
                        EXPECT_NEAR(PopValue(1, kPopDI), 2.0, 0.02);
                        EXPECT_NE(page.find("|A near-tetraploid aneuploid DNA content is observed.|The tetraploid %S="), std::string::npos)
                            << page;
                        EXPECT_GT(PopValue(1, kPopPctS), 3.0);
                        EXPECT_GT(PopValue(1, kPopPctG2), 3.0);
                        EXPECT_EQ(page.find("taken as diploid G2"), std::string::npos) << page;
                    }
    // Under heavy debris a tetraploid population keeps its own cycle where its G2 holds several
    // percent of the cells.
    for (const double share : {0.30, 0.40}) {
        SCOPED_TRACE(testing::Message() << "half the events debris, tetraploid " << share * 100 << " % of the cells");
        HistogramSpec shape;
        shape.totalEvents = 40000;
        shape.debrisFraction = 0.5;
        shape.populations = {Population{.g1Mean = 50, .cv = 3, .pctG1 = 62, .pctS = 25, .pctG2 = 13, .share = 1 - share},
                             Population{.g1Mean = 100, .cv = 3, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = share}};
        shape.seed = ++seed;
        AutoFitGenerated(shape, 256);
        ASSERT_EQ(states, 8001);
        EXPECT_NEAR(PopValue(1, kPopDI), 2.0, 0.02);
        EXPECT_NE(InterpretationText().find("|A near-tetraploid aneuploid DNA content is observed."), std::string::npos);
    }
    // Clean diploids with a large G2 (25 %) and aggregates of a fifth to a third of the cells: the
    // doublets make a 2C peak with an "S phase" or a "G2" of its own holding next to none of its
    // cells; it is no near-tetraploid population. (With a third of the cells aggregates and an S
    // phase of 10 %, their 2C and 4C peaks still pass for a population's cycle.)
    struct Load {
        double debris, s;
    };
    for (const Load l : {Load{0.2, 10.0}, Load{0.2, 25.0}, Load{0.5, 25.0}})
        for (const int channels : {256, 512})
            for (const double events : {20000.0, 200000.0}) {
                SCOPED_TRACE(testing::Message() << "clean diploid, G2 25 %, S " << l.s << ", debris " << l.debris * 100
                                                << " %, aggregates 15 % of the events, " << channels << " channels, " << events << " events");
                HistogramSpec shape;
                shape.totalEvents = events;
                shape.debrisFraction = l.debris;
                shape.aggregateFraction = 0.15;
                shape.populations = {Population{.g1Mean = 50, .cv = 2, .pctG1 = 75 - l.s, .pctS = l.s, .pctG2 = 25}};
                shape.seed = ++seed;
                AutoFitGenerated(shape, channels);
                ASSERT_EQ(states, 8001);
                const std::string page = InterpretationText();
                EXPECT_EQ(page.find("aneuploid"), std::string::npos) << page;
            }
    // Clean diploids, also with a third or half of their events debris: the aggregate model is then built mostly
    // from debris pairs and leaves the cells' own aggregates to a population at twice the G1. The
    // aggregates are a share of the cells (not of the debris).
    for (const double debris : {0.0, 0.35, 0.5})
    for (const double aggregates : {0.0, 0.05, 0.10, 0.15})
        for (const double s : {10.0, 25.0, 40.0})
            for (const double g2 : {8.0, 15.0, 25.0})
                for (const double cv : {3.0, 5.0}) {
                    SCOPED_TRACE(testing::Message() << "clean diploid, debris " << debris * 100 << " %, aggregates " << aggregates * 100
                                                    << " %, S " << s << ", G2 " << g2 << ", CV " << cv);
                    HistogramSpec shape;
                    shape.totalEvents = 40000;
                    shape.debrisFraction = debris;
                    shape.aggregateFraction = aggregates * (1.0 - debris);
                    shape.populations = {Population{.g1Mean = 50, .cv = cv, .pctG1 = 100 - s - g2, .pctS = s, .pctG2 = g2}};
                    shape.seed = ++seed;
                    AutoFitGenerated(shape, 256);
                    ASSERT_EQ(states, 8001);
                    const std::string page = InterpretationText();
                    EXPECT_EQ(cFitArrays.cModelLetter, 'N');
                    EXPECT_EQ(page.find("aneuploid"), std::string::npos) << page;
                    EXPECT_EQ(page.find("tetraploid %S"), std::string::npos) << page;
                }
}

// Synchronised diploid cultures with most cells in G2/M (G1 at channel 40 of 256, 6,000 events)
// and the doublets of their own cells (3 to 15 % of the events: G2/M with G2/M at 8C, G2/M with S
// between 4C and 8C, G1 with G2/M at 6C), their G2 at twice the G1 or at 1.93 times it (as
// instruments that are not quite linear show it), CV 2.5 or 4 %, Gaussian and right-tailed peaks:
// one diploid population, never a tetraploid with the doublets for its S and G2 or a population at
// D.I. 3 made of the 6C doublets (the tetraploid note may stand). Beside them, tetraploid
// populations with a cycle of their own amid the same aggregates stay found at D.I. 2.00.
TEST(AutoFitG2MRichCultures, OneDiploidPopulationWhateverItsDoubletsAndTetraploidsStayFound) {
    struct Phases {
        double g1, s, g2;
    };
    uint32_t seed = 300;
    for (const Phases ph : {Phases{12, 13, 75}, Phases{20, 20, 60}, Phases{30, 15, 55}})
        for (const double aggregates : {0.03, 0.08, 0.15})
            for (const double ratio : {1.93, 2.0})
                for (const double cv : {2.5, 4.0})
                    for (const double tail : {0.0, 1.0}) {
                        // Tailed G1 peaks (which may show a near-diploid population) and tailed 4C
                        // peaks taken as a population beside a diploid G2 off twice the G1 are the
                        // near-G1 and near-G2 rules' cases, not the doublets'.
                        if (tail > 0.0 && (ratio != 2.0 || (ph.g1 == 30 && aggregates == 0.03))) continue;
                        SCOPED_TRACE(testing::Message() << "G1/S/G2 " << ph.g1 << "/" << ph.s << "/" << ph.g2 << ", aggregates "
                                                        << aggregates * 100 << " % of the events, G2/G1 " << ratio << ", CV " << cv
                                                        << ", tail " << tail);
                        HistogramSpec shape;
                        shape.totalEvents = 6000;
                        shape.aggregateFraction = aggregates;
                        shape.tripletShare = 0.1;
                        shape.populations = {Population{.g1Mean = 40, .cv = cv, .g2g1 = ratio, .pctG1 = ph.g1, .pctS = ph.s,
                                                        .pctG2 = ph.g2, .peaks = {.tailSDs = tail}}};
                        shape.seed = ++seed;
                        AutoFitGenerated(shape, 256);
                        ASSERT_EQ(states, 8001);
                        const std::string page = InterpretationText();
                        EXPECT_EQ(cFitArrays.cModelLetter, 'N') << page;
                        EXPECT_EQ(page.find("aneuploid"), std::string::npos) << page;
                        EXPECT_EQ(page.find("The fit failed"), std::string::npos) << page;
                    }
    for (const double share : {0.15, 0.30})
        for (const double s : {10.0, 25.0})
            for (const double cv : {3.0, 5.0})
                for (const double aggregates : {0.05, 0.10, 0.15}) {
                    SCOPED_TRACE(testing::Message() << "tetraploid " << share * 100 << " % of the cells, S " << s << ", CV " << cv
                                                    << ", aggregates " << aggregates * 100 << " % of the events");
                    HistogramSpec shape;
                    shape.totalEvents = 40000;
                    shape.aggregateFraction = aggregates;
                    shape.populations = {Population{.g1Mean = 50, .cv = cv, .pctG1 = 62, .pctS = 25, .pctG2 = 13, .share = 1 - share},
                                         Population{.g1Mean = 100, .cv = cv, .pctG1 = 82 - s, .pctS = s, .pctG2 = 18, .share = share}};
                    shape.seed = ++seed;
                    AutoFitGenerated(shape, 256);
                    ASSERT_EQ(states, 8001);
                    const std::string page = InterpretationText();
                    EXPECT_EQ(cFitArrays.cModelLetter, 'T');
                    // A small population of CV 5 % beside the diploid G2 is fitted a little below it.
                    EXPECT_NEAR(PopValue(1, kPopDI), 2.0, 0.03);
                    EXPECT_NE(page.find("|A near-tetraploid aneuploid DNA content is observed.|The tetraploid %S="), std::string::npos) << page;
                }
}

// The note "A DNA-tetraploid population cannot be excluded." follows the figures shown: clean
// cycling diploids of high proliferation (S 30 to 45 %, G2 15 to 25 %, the G2 below the S phase)
// never carry it, with several noise seeds, at 256 channels and at 512 (a 1024-channel file as the
// engine holds it); G2/M blocks (a G2 of 25 to 35 %, above the S phase) always do, and name the 4C
// peak with the share of the cells the model shown holds in it. One histogram at 256 and at 512
// channels reads the same.
TEST(AutoFitTetraploidNote, FollowsTheFiguresShownNeverTheRoad) {
    struct Case {
        double s, g2, cv;
        bool note;
    };
    const Case cases[] = {{30, 15, 3, false}, {30, 25, 4, false}, {35, 20, 5, false}, {45, 15, 3, false},
                          {45, 25, 6, false}, {40, 18, 2, false}, {15, 30, 3, true},  {20, 35, 5, true},
                          {10, 25, 4, true}};
    for (const Case& c : cases)
        for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
            std::string sentences[2];
            for (const int channels : {256, 512}) {
                SCOPED_TRACE(testing::Message() << "S " << c.s << ", G2 " << c.g2 << ", CV " << c.cv << ", seed " << seed << ", "
                                                << channels << " channels");
                HistogramSpec shape;
                shape.totalEvents = 30000;
                shape.populations = {Population{.g1Mean = 45, .cv = c.cv, .pctG1 = 100 - c.s - c.g2, .pctS = c.s, .pctG2 = c.g2}};
                shape.seed = seed;
                AutoFitGenerated(shape, channels);
                ASSERT_EQ(states, 8001);
                const std::string page = InterpretationText();
                EXPECT_EQ(cFitArrays.cModelLetter, 'N');
                EXPECT_EQ(page.find("A DNA-tetraploid population cannot be excluded.") != std::string::npos, c.note) << page;
                EXPECT_EQ(page.find("No abnormal DNA content is observed.") != std::string::npos, !c.note) << page;
                EXPECT_EQ(page.find(TakenAsG2(PopValue(0, kPopPctG2))) != std::string::npos, c.note) << page;
                sentences[channels / 512] = page.substr(0, page.find("|The diploid"));
            }
            // The shares named differ in their decimals between the two channel counts.
            if (!c.note) {
                EXPECT_EQ(sentences[0], sentences[1]);
            }
        }
}

}  // namespace
}  // namespace testsupport
