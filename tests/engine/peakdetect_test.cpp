#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/peakanalysis.h"
#include "engine/peakdetect.h"
#include "support/synthhist.h"

namespace {

using testsupport::AddedPeak;
using testsupport::HistogramSpec;
using testsupport::MakeHistogram;
using testsupport::PlaceInEngine;
using testsupport::Population;

// Stands in for labels 111, 610 and 200 of the histogram preparation: the analysis range, the
// 1-2-1 smoothed histogram in FitWeight and the first peak in the lower half.
void PrepareAsLabel200(double searchLo = 0.05) {
    const int n = cHistData.NumChannels;
    cPeakParams.iFirstChannel = 1;
    cPeakParams.iLastChannel = static_cast<int16_t>(n);
    for (int i = n; i >= std::max(n / 2, 1); --i) {
        if (RawHistogram(i) > 0) {
            cPeakParams.iLastChannel = static_cast<int16_t>(i);
            break;
        }
    }
    cAnalysisRange.FirstChan = 1;
    cAnalysisRange.LastChan = static_cast<int16_t>(n);
    const int first = cPeakParams.iFirstChannel, last = cPeakParams.iLastChannel;
    for (int i = 1; i <= n; ++i) cFitWeights.FitWeight(i) = RawHistogram(i);
    if (last >= 2) {
        double a = cFitWeights.FitWeight(first);
        for (int i = std::max(first, 1); i <= last - 2; ++i) {
            const double b = cFitWeights.FitWeight(i);
            cFitWeights.FitWeight(i) = (a + 2 * b + cFitWeights.FitWeight(i + 1)) / 4;
            a = b;
        }
        cFitWeights.FitWeight(last - 1) = (a + 3 * cFitWeights.FitWeight(last - 1)) / 4;
    }
    // First peak: the largest smoothed value in the lower half above the search start.
    iSearchStart = static_cast<int16_t>(std::max(1, static_cast<int>(last * searchLo)));
    int main = 0;
    double height = 0;
    for (int tries = 0; tries < 100 && main == 0; ++tries) {
        const int half = last / 2;
        if (iSearchStart >= half) break;
        for (int i = iSearchStart; i <= half; ++i)
            if (cFitWeights.FitWeight(i) > height) {
                height = cFitWeights.FitWeight(i);
                main = i;
            }
        if (main < iSearchStart + 2) {
            iSearchStart = static_cast<int16_t>(iSearchStart + 3);
            main = 0;
            height = 0;
        }
    }
    if (main == 0) main = 1;
    cPeakParams.iMainPeak = static_cast<int16_t>(main);
    cPeakParams.dblDipG1Mean = main - 1;  // the channel element `main` holds
    cPeakParams.dblDipG1Height = RawHistogram(main);
    cPeakParams.dblDipG2Mean = (main - 1) * cDataVars.dblG2G1Ratio;
}

class PeakDetectTest : public ::testing::Test {
protected:
    void SetUp() override {
        CINIT_COMPUTE();
        cDataVars.dblG2G1Ratio = 2.0;
        cDataVars.SearchLo = 0.05;
        cPeakMarks.dblValleyFraction = 0.135;
        cFlagChars.AutoDetectCycle = 'N';
        cFitArrays.cSlicedNuclei = 'N';
        cFitArrays.iSOrder = 2;
    }

    static void Load(const HistogramSpec& shape) {
        PlaceInEngine(MakeHistogram(shape));
        PrepareAsLabel200();
    }

    // Runs one detection label through the driver as the document does: the state written,
    // then the pair (99, choice). The successor labels are not built here, so the driver stops
    // at 1001.
    // Runs one detection label on its own (the labels after it belong to other units).
    static void Run(int16_t label, int16_t choice) {
        states = label;
        iChoice = choice;
        lgContinue = 0;
        CDETECT_PEAKS();
    }

    static std::string Mode() { return std::string(cPeakParams.PeakMode, strnlen(cPeakParams.PeakMode, 4)); }
};

// --- the generated cases ----------------------------------------------------------------------

struct DetectCase {
    const char* name;
    std::vector<Population> pops;
    int16_t label;
    int16_t choice;
    bool automatic;
    const char* mode;
    int16_t iPeakMode;
    int16_t seriesMode;
    std::vector<double> g1;  // expected G1 channels (0-based) in population order
};

class DetectCases : public PeakDetectTest, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(DetectCases, FindsTheModeAndThePeaks) {
    const DetectCase& dc = GetParam();
    HistogramSpec shape;
    shape.channels = 256;
    shape.totalEvents = 40000;
    shape.populations = dc.pops;
    shape.debrisFraction = 0.05;
    shape.seed = 11;
    Load(shape);
    cModelSelect.lgAutomatic = dc.automatic ? 1 : 0;

    Run(dc.label, dc.choice);

    EXPECT_EQ(states, 1001);
    EXPECT_EQ(Mode(), dc.mode);
    EXPECT_EQ(cPeakMarks.iPeakMode, dc.iPeakMode);
    EXPECT_EQ(iSeriesPeakMode, dc.seriesMode);
    EXPECT_EQ(cPeakMarks.lgNewAnalysis, 0);
    const double* g1[] = {&cPeakParams.dblDipG1Mean, &cPeakParams.dblAn1G1Mean, &cPeakParams.dblAn2G1Mean};
    const double* g2[] = {&cPeakParams.dblDipG2Mean, &cPeakParams.dblAn1G2Mean, &cPeakParams.dblAn2G2Mean};
    const double* cv[] = {&cAnalysisVars.dblDipCV, &cAnalysisVars.dblAn1CV, &cAnalysisVars.dblAn2CV};
    for (size_t p = 0; p < dc.g1.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(*g1[p], dc.g1[p], 1.0);  // positions are channel values
        EXPECT_LT(*cv[p], 15.0);
        EXPECT_GE(*cv[p], 1.0);
        EXPECT_NEAR(*g2[p] / *g1[p], 2.0, 0.15);
    }
    // Background windows: the lower one below the lowest G1, the upper one above the highest G2.
    EXPECT_LT(cHistStats.iBkgLowFirst, cHistStats.iBkgLowLast);
    EXPECT_LT(cHistStats.iBkgLowLast, dc.g1.front() + 1);
    EXPECT_LE(cHistStats.iBkgHighFirst, cHistStats.iBkgHighLast - 2);
    EXPECT_STREQ(cResultBlock.FitMessageText, "");
}

Population Pop(double g1, double cv = 3.5, double share = 1.0) {
    return Population{.g1Mean = g1, .cv = cv, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = share};
}

INSTANTIATE_TEST_SUITE_P(
    Generated, DetectCases,
    ::testing::Values(
        // One diploid cycle: automatic detection settles for one cycle.
        DetectCase{"Diploid", {Pop(100, 4)}, 649, -1, false, "Reg", 1, 1, {100}},
        DetectCase{"DiploidAutomaticRun", {Pop(100, 4)}, 649, -1, true, "Reg", 1, 1, {100}},
        DetectCase{"DiploidOneCycle", {Pop(100, 4)}, 700, 1, false, "Reg", 1, 1, {100}},
        // Aneuploid populations found by the automatic detection, in G1 order.
        DetectCase{"NearDiploid", {Pop(80), Pop(92, 3.5, 0.8)}, 649, -1, false, "Two", 4, 2, {80, 92}},
        DetectCase{"NearDiploidAt100", {Pop(100, 4), Pop(115, 4, 0.8)}, 649, -1, false, "Two", 4, 2, {100, 115}},
        DetectCase{"NearDiploidAutomaticRun", {Pop(80), Pop(92, 3.5, 0.8)}, 649, -1, true, "Two", 4, 2, {80, 92}},
        DetectCase{"NearTetraploid", {Pop(60), Pop(111, 3.5, 0.8)}, 649, -1, false, "Two", 4, 2, {60, 111}},
        DetectCase{"Hypodiploid", {Pop(100), Pop(70, 3.5, 0.8)}, 649, -1, false, "Two", 4, 2, {70, 100}},
        DetectCase{"HypodiploidCv4", {Pop(100, 4), Pop(70, 4, 0.8)}, 649, -1, false, "Two", 4, 2, {70, 100}},
        DetectCase{"TwoCyclesRequested", {Pop(100), Pop(70, 3.5, 0.8)}, 951, 2, false, "Two", 4, 2, {70, 100}},
        DetectCase{"ThreeCycles", {Pop(60), Pop(87, 3.5, 0.7), Pop(39, 3.5, 0.6)}, 649, -1, false, "Thr", 5, 3,
                   {39, 60, 87}},
        DetectCase{"ThreeCyclesRequested", {Pop(60), Pop(87, 3.5, 0.7), Pop(39, 3.5, 0.6)}, 950, 3, false, "Thr",
                   5, 3, {39, 60, 87}}),
    [](const ::testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

// --- single modes ---------------------------------------------------------------------------

TEST_F(PeakDetectTest, AddedStandardPeak) {
    HistogramSpec shape;
    shape.totalEvents = 40000;
    shape.populations = {Pop(100, 4)};
    shape.added = AddedPeak{.mean = 45, .cv = 3, .fraction = 0.08};
    shape.seed = 3;
    Load(shape);
    cFitOptions.iAddPeakType = 1;
    Run(800, 1);
    EXPECT_EQ(Mode(), "Add");
    EXPECT_EQ(cPeakMarks.iPeakMode, 2);
    EXPECT_EQ(iSeriesPeakMode, 4);
    EXPECT_EQ(cFitArrays.cModelLetter, 'O');
    EXPECT_NEAR(cPeakParams.dblDipG1Mean, 101.0, 1.0);
    EXPECT_NEAR(cPeakParams.dblAddedPeakMean, 46.0, 1.0);
    EXPECT_GE(cAnalysisVars.dblDipCV, 2.0);
    // The lower background window lies below the added peak.
    EXPECT_LT(cHistStats.iBkgLowLast, 46);

    // Label 858 changes no position and takes the added-peak type as the cycle request.
    const PeakParams before = cPeakParams;
    cFitOptions.iAddPeakType = 3;
    Run(858, 3);
    EXPECT_EQ(cPeakParams.dblDipG1Mean, before.dblDipG1Mean);
    EXPECT_EQ(cPeakParams.dblAddedPeakMean, before.dblAddedPeakMean);
    EXPECT_EQ(cHistStats.iCycleRequest, 3);
    EXPECT_EQ(Mode(), "Add");
}

TEST_F(PeakDetectTest, SynchronousSPhase) {
    HistogramSpec shape;
    shape.totalEvents = 40000;
    shape.populations = {Population{.g1Mean = 60, .cv = 4, .pctG1 = 50, .pctS = 40, .pctG2 = 10}};
    shape.added = AddedPeak{.mean = 85, .cv = 5, .fraction = 0.1};  // a synchronised wave in S
    Load(shape);
    Run(900, 5);
    EXPECT_EQ(Mode(), "Asy");
    EXPECT_EQ(cPeakMarks.iPeakMode, 3);
    EXPECT_EQ(iSeriesPeakMode, 5);
    EXPECT_EQ(cFitArrays.cModelLetter, 'S');
    EXPECT_EQ(cFitArrays.iSOrder, 2);
    EXPECT_NEAR(cPeakParams.dblDipG1Mean, 61.0, 1.5);
    EXPECT_GE(cAnalysisVars.dblDipCV, 2.0);
    EXPECT_LE(cAnalysisVars.dblDipCV, 8.0);
    EXPECT_NEAR(cPeakParams.dblAddedPeakMean, 86.0, 3.0);
}

TEST_F(PeakDetectTest, StoredModeSkipsTheSearch) {
    HistogramSpec shape;
    shape.populations = {Pop(100), Pop(70, 3.5, 0.8)};
    Load(shape);
    // Stored peaks that no search would find: kept as they are.
    TextCopy(cPeakParams.PeakMode, "Two");
    cPeakParams.dblDipG1Mean = 50;
    cPeakParams.dblAn1G1Mean = 120;
    cFitArrays.iSOrder = 2;
    Run(951, 2);
    EXPECT_EQ(cPeakParams.dblDipG1Mean, 50);
    EXPECT_EQ(cPeakParams.dblAn1G1Mean, 120);
    EXPECT_EQ(Mode(), "Two");
    EXPECT_EQ(cFitArrays.cModelLetter, 'T');
    EXPECT_EQ(cFitArrays.iSOrder, 1);

    TextCopy(cPeakParams.PeakMode, "Reg");
    cAnalysisVars.dblDipCV = 30;
    Run(700, 1);
    EXPECT_EQ(cPeakParams.dblDipG1Mean, 50);
    EXPECT_EQ(cAnalysisVars.dblDipCV, 15.0);  // held within 1..15
}

TEST_F(PeakDetectTest, TwoCyclesStandWhenAskedWithoutAutomaticDetection) {
    HistogramSpec shape;
    shape.populations = {Pop(100, 4)};
    shape.seed = 5;
    Load(shape);
    Run(951, 2);
    EXPECT_EQ(Mode(), "Two");
    EXPECT_EQ(cPeakMarks.iPeakMode, 4);
    // The same histogram with automatic detection settles for one cycle.
    Load(shape);
    cPeakParams.PeakMode[0] = 0;
    cFlagChars.AutoDetectCycle = 'Y';
    Run(951, 2);
    EXPECT_EQ(Mode(), "Reg");
}

TEST_F(PeakDetectTest, SeriesKeepsTheFirstHistogramsSeriesMode) {
    HistogramSpec shape;
    shape.populations = {Pop(100), Pop(70, 3.5, 0.8)};
    Load(shape);
    iSeriesPeakMode = 1;
    lgSeriesActive = 1;
    Run(649, -1);
    EXPECT_EQ(Mode(), "Two");
    EXPECT_EQ(iSeriesPeakMode, 1);
}

TEST_F(PeakDetectTest, AutomaticDetectionWithoutThirdCycle) {
    HistogramSpec shape;
    shape.populations = {Pop(60), Pop(87, 3.5, 0.7), Pop(39, 3.5, 0.6)};
    Load(shape);
    cHistStats.lgNoThirdCycle = 1;
    Run(649, -1);
    EXPECT_EQ(cFlagChars.AutoDetectCycle, 'Y');
    EXPECT_EQ(cHistStats.iCycleRequest, 0);
    EXPECT_EQ(Mode(), "Two");
    EXPECT_EQ(cFitArrays.lgThirdCycle, 0);

    // A stored "Reg" with no third cycle: one cycle again.
    TextCopy(cPeakParams.PeakMode, "Reg");
    Run(649, -1);
    EXPECT_EQ(Mode(), "Reg");
}

TEST_F(PeakDetectTest, Label681ReducesAndRestartsTheRange) {
    HistogramSpec shape;
    Load(shape);
    iSearchStart = 40;
    const PeakParams before = cPeakParams;
    cMenuPermission.Enable[PermissionIndex(101)] = 1;
    states = 681;
    CDETECT_PEAKS();
    EXPECT_EQ(states, 111);
    EXPECT_EQ(lgContinue, 1);
    EXPECT_EQ(iSearchStart, 1);
    EXPECT_EQ(cPeakParams.dblDipG1Mean, before.dblDipG1Mean);
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(101)], 0);
}

// --- degenerate histograms ----------------------------------------------------------------------

// Every detection label on histograms without a measurable peak: no read outside the range (the
// test build's bounds checks abort on one), the engine goes on to 1001 and the caller gets the
// failure text (label 858 keeps the stored peaks and measures nothing, so it says so only for
// an empty histogram).
TEST_F(PeakDetectTest, DegenerateHistogramsReportNoPeak) {
    struct Case {
        const char* name;
        int channels;
        std::vector<std::pair<int, float>> counts;  // (element, count)
    };
    const Case cases[] = {
        {"empty", 256, {}},
        {"spike", 256, {{101, 20000.0f}}},
        {"spike at channel 0", 256, {{1, 20000.0f}}},
        {"spike at channel 511", 512, {{512, 20000.0f}}},
        {"spike at channel 255", 256, {{256, 20000.0f}}},
        {"two spikes", 512, {{1, 500.0f}, {512, 500.0f}}},
    };
    for (const Case& c : cases) {
        for (int16_t label : {649, 700, 800, 858, 900, 950, 951}) {
            SCOPED_TRACE(std::string(c.name) + " label " + std::to_string(label));
            ResetEngineGlobals();
            SetUp();
            for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
            for (auto [e, v] : c.counts) RawHistogram(e) = v;
            cHistData.NumChannels = cHistData.NumChannelsUsed = static_cast<int16_t>(c.channels);
            PrepareAsLabel200();
            for (bool automatic : {false, true}) {
                cModelSelect.lgAutomatic = automatic;
                cPeakParams.PeakMode[0] = 0;
                TextCopy(cResultBlock.FitMessageText, "");
                Run(label, label == 700 ? 1 : -1);
                EXPECT_EQ(states, 1001);
                if (label != 858 || c.counts.empty()) {
                    EXPECT_STREQ(cResultBlock.FitMessageTitle, " ");
                    EXPECT_STREQ(cResultBlock.FitMessageText, "Insufficient data to perform fit");
                }
                EXPECT_GE(cHistStats.iBkgLowFirst, 1);
                EXPECT_LE(cHistStats.iBkgHighLast, c.channels);
            }
        }
    }
}

// --- routines ---------------------------------------------------------------------------------

class ValleyTest : public PeakDetectTest {
protected:
    // A diploid G1 at channel 50 (height 1000) and a flat valley at `valley` up to a candidate at
    // channel 100; element i holds channel i - 1.
    void Build(double valley, double candidate) {
        for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
        cHistData.NumChannels = 256;
        PrepareAsLabel200();
        cPeakParams.iLastChannel = 256;
        for (int c = 1; c <= 256; ++c) cFitWeights.FitWeight(c) = valley;
        cFitWeights.FitWeight(51) = 1000;
        cFitWeights.FitWeight(101) = candidate;
        cPeakParams.dblDipG1Mean = 50;
        cPeakParams.dblAn1G1Mean = 50;
        cPeakParams.dblAn2G1Mean = 100;  // exactly at P1 x R
        cPeakParams.dblDipG1Height = 1000;
        cAnalysisVars.dblAn2CV = 4;
    }
    int16_t Test(double v) {
        int16_t flag = -1;
        CFIND_VALLEY(&v, &flag);
        return flag;
    }
};

TEST_F(ValleyTest, CandidateAtTheDiploidG2NeedsItsOwnRise) {
    // Rise of 10 % above the valley: the diploid G2, not a population of its own.
    Build(200, 300);
    EXPECT_EQ(Test(300), 1);
    // A rise of 20 %: separate (height above 5 % of H1, CV valid).
    Build(200, 400);
    EXPECT_EQ(Test(400), 0);
    // A rise of 12 %: not separate with the valley fraction 0.135, separate with 0.11.
    Build(200, 320);
    EXPECT_EQ(Test(320), 1);
    cPeakMarks.dblValleyFraction = 0.11;
    Build(200, 320);
    EXPECT_EQ(Test(320), 0);
    // Too low, or an invalid CV.
    Build(0, 40);
    EXPECT_EQ(Test(40), 1);
    Build(200, 400);
    cAnalysisVars.dblAn2CV = 15;
    EXPECT_EQ(Test(400), 1);
}

TEST_F(PeakDetectTest, MaxNearSearchesInsideTheSPhase) {
    HistogramSpec shape;
    Load(shape);
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    // Element i holds channel i - 1; the result is a channel.
    RawHistogram(71) = 10;
    RawHistogram(81) = 30;
    RawHistogram(82) = 30;  // equal heights keep the first
    RawHistogram(119) = 90;  // inside the G2 (2.5 SD)
    double r = 0;
    CFIND_MAX_NEAR(4.0, 60.0, 120.0, &r);  // channels 66 to 108
    EXPECT_EQ(r, 80.0);
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    CFIND_MAX_NEAR(4.0, 60.0, 120.0, &r);
    EXPECT_EQ(r, 66.0);
    // A region beyond the range reads nothing outside it, and the peak stays inside the
    // histogram: its last channel.
    CFIND_MAX_NEAR(8.0, 500.0, 513.0, &r);
    EXPECT_EQ(r, cPeakParams.iLastChannel - 1.0);
    EXPECT_LT(r, 512.0);
}

TEST_F(PeakDetectTest, BackgroundWindowsAtTheLowEnd) {
    HistogramSpec shape;
    shape.debrisFraction = 0.2;
    Load(shape);
    cFitArrays.cModelLetter = 'N';
    cAnalysisVars.dblDipCV = 4;
    cPeakParams.dblDipG1Mean = 0;  // lowest G1 at FIRST (element 1 holds channel 0)
    cPeakParams.dblDipG2Mean = 1;
    CDISPLAY_RANGE();
    EXPECT_EQ(cHistStats.iBkgLowLast, 3);
    EXPECT_LE(cHistStats.iBkgLowFirst, 1);

    // Apoptotic added peak: the lower window starts at the first data channel.
    cFitOptions.iAddPeakType = 2;
    cFitOptions.iFirstDataChannel = 7;
    cPeakParams.dblDipG1Mean = 60;
    cPeakParams.dblDipG2Mean = 120;
    CDISPLAY_RANGE();
    EXPECT_EQ(cHistStats.iBkgLowFirst, 7);
    // The windows are elements: the element of a channel c is c + 1.
    EXPECT_EQ(cHistStats.iBkgLowLast, static_cast<int>(60 * (1 - 0.07 * 4) + 1.5));
    EXPECT_EQ(cHistStats.iBkgHighFirst, static_cast<int>(120 * (1 + 4.0 / 24) + 1.5));
    EXPECT_EQ(cHistStats.iBkgHighLast, std::min<int>(cAnalysisRange.LastChan, cPeakParams.iLastChannel - 4));
    // A clean histogram's first data lie in the G0/G1's foot, above that window's end: the window
    // still ends two channels above its start.
    cFitOptions.iFirstDataChannel = 50;
    CDISPLAY_RANGE();
    EXPECT_EQ(cHistStats.iBkgLowFirst, cHistStats.iBkgLowLast - 2);
}

}  // namespace

namespace {

// The close region right of the first population is searched when it lies below the second
// population by that population's distance in the first population's CV: a second population
// with a wide CV does not shut the region.
TEST_F(PeakDetectTest, CloseRegionRightOfTheFirstPopulationUsesItsCv) {
    HistogramSpec shape;
    shape.channels = 256;
    shape.totalEvents = 60000;
    shape.populations = {Population{.g1Mean = 50, .cv = 3, .pctG1 = 100, .pctS = 0, .pctG2 = 0, .share = 2},
                         Population{.g1Mean = 56, .cv = 2, .pctG1 = 100, .pctS = 0, .pctG2 = 0, .share = 1},
                         Population{.g1Mean = 64, .cv = 3, .pctG1 = 100, .pctS = 0, .pctG2 = 0, .share = 2}};
    Load(shape);
    cPeakParams.iLastChannel = 256;
    cPeakParams.dblDipG1Mean = 50;
    cPeakParams.dblDipG2Mean = 100;
    cPeakParams.dblAn1G1Mean = 64;
    cPeakParams.dblAn1G2Mean = 128;
    cPeakParams.dblDipG1Height = cFitWeights.FitWeight(51);
    cAnalysisVars.dblDipCV = 3;
    cAnalysisVars.dblAn1CV = 12;  // wide enough to shut the region if it were the test's CV
    TextCopy(cPeakParams.PeakMode, "");
    cPeakMarks.lgNewAnalysis = 0;

    CSEARCH_THIRD_PEAK();

    EXPECT_EQ(Mode(), "Thr");
    EXPECT_NEAR(cPeakParams.dblDipG1Mean, 50.0, 1.0);
    EXPECT_NEAR(cPeakParams.dblAn1G1Mean, 56.0, 1.0);
    EXPECT_NEAR(cPeakParams.dblAn2G1Mean, 64.0, 1.0);
}

}  // namespace
