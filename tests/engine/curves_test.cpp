#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/blocks.h"
#include "engine/curves.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/interp.h"

namespace {

// A one-cycle fit over channels 1..256: plot point k lies at channel k.
void OneCycleFit(double g2Mean = 200.0, double g2SD = 6.0) {
    CINIT_COMPUTE();
    cAnalysisRange.FirstChan = 1;
    cAnalysisRange.LastChan = 256;
    cFitArrays.cModelLetter = 'N';
    auto& p = cFitParams.FitParam;
    p(1) = 1000.0;  // G1 height
    p(2) = 100.0;   // G1 mean
    p(3) = 4.0;     // G1 SD
    p(4) = 300.0;   // G2 height
    p(5) = 30.0;    // S0
    cFitArrays.ixG2Mean = 6;
    cFitArrays.ixG2SD = 7;
    cFitArrays.ixSLin = 8;
    p(6) = g2Mean;
    p(7) = g2SD;
    p(8) = 0.05;
    cRegionStats.iFirstPlotPoint = 1;  // as the statistics pass leaves it
}

void PlotAll() {
    CPLOT_ARRAYS();
    CDISPLAY_CURVES();
    CCOMPONENT_CURVES();
}

bool AllFinite() {
    for (int c = 0; c < 14; ++c)
        for (int k = 1; k <= kChannels; ++k)
            if (!std::isfinite(cResultBlock.Curve[c](k))) return false;
    for (int k = 1; k <= kChannels; ++k)
        if (!std::isfinite(cFitMisc.FitCurveWork(k))) return false;
    return true;
}

TEST(PlotArrays, PositionsAndAZeroStartWithoutBad) {
    OneCycleFit();
    cAnalysisRange.FirstChan = 10;
    cAnalysisRange.LastChan = 265;
    cFitMisc.BadCurveWork(50) = 7.0;
    FitCurve(20) = 3.0f;
    CPLOT_ARRAYS();
    EXPECT_EQ(cCurveSelect.NumPlotPoints, 256);
    EXPECT_DOUBLE_EQ(dblPlotStep, 1.0);
    // Plot points are channel values: element 10 holds channel 9.
    EXPECT_DOUBLE_EQ(cFitWeights.FitWeight(1), 9.0);
    EXPECT_DOUBLE_EQ(cFitWeights.FitWeight(256), 264.0);
    EXPECT_EQ(FitCurve(20), 0.0f);
    EXPECT_EQ(cFitMisc.FitCurveWork(41), 0.0);
    EXPECT_EQ(cRegionStats.iFirstPlotPoint, 1);
    EXPECT_EQ(states, 2950);
    EXPECT_EQ(lgContinue, 1);
}

TEST(PlotArrays, WholeFitStartsFromTheBadCurveInsideTheWindows) {
    OneCycleFit();
    cFitOptions.OptDebris = 'Y';
    cAnalysisVars.Shadechar = 'N';
    cAnalysisRange.FirstChan = 0;
    cAnalysisRange.LastChan = 510;  // plot step 2: x_k = 2(k - 1)
    for (int i = 1; i <= kChannels; ++i) cFitMisc.BadCurveWork(i) = i;
    cHistStats.iBkgLowFirst = 21;   // x = 20 (k = 11): 20.5 < 21 outside; x = 22 inside
    cHistStats.iBkgHighLast = 400;
    cHistStats.iStatsLast = 300;
    CPLOT_ARRAYS();
    EXPECT_EQ(cRegionStats.iFirstPlotPoint, 12);
    EXPECT_EQ(cFitMisc.FitCurveWork(11), 0.0);
    EXPECT_DOUBLE_EQ(cFitMisc.FitCurveWork(12), 22.0);
    EXPECT_FLOAT_EQ(FitCurve(12), 22.0f);
    EXPECT_DOUBLE_EQ(cFitMisc.FitCurveWork(200), 398.0);  // 398.5 < 400
    EXPECT_EQ(cFitMisc.FitCurveWork(201), 0.0);
    EXPECT_EQ(cHistStats.iStatsLast, 300);  // unshaded: the range stays

    // With a step of 1 (x_k = k - 1) the point at x = 9 lies half a channel below 10: outside.
    cAnalysisRange.FirstChan = 0;
    cAnalysisRange.LastChan = 255;
    cRegionStats.iFirstPlotPoint = 1;
    cHistStats.iBkgLowFirst = 10;
    CPLOT_ARRAYS();
    EXPECT_EQ(cRegionStats.iFirstPlotPoint, 11);
    EXPECT_EQ(cFitMisc.FitCurveWork(10), 0.0);
    EXPECT_DOUBLE_EQ(cFitMisc.FitCurveWork(11), 10.0);  // x = 10 samples element trunc(10.5)
}

TEST(PlotArrays, ShadingRaisesTheStatisticsRangeAndTheNoisePeakReturnsToTheBadCurve) {
    OneCycleFit();
    cFitOptions.OptDebris = 'Y';
    cAnalysisVars.Shadechar = 'S';
    cHistStats.iStatsFirst = 0;
    cHistStats.iStatsLast = 512;  // raised to 514: the curve ends at element 513
    cHistStats.lgNoisePeak = 1;
    cFitParams.NoisePkHeight = 50.0;
    cFitParams.NoisePkMean = 30.0;
    cFitParams.NoisePkSD = 3.0;
    for (int i = 1; i <= kChannels; ++i) cPeakParams.ChannelPos(i) = static_cast<float>(i);
    CPLOT_ARRAYS();
    EXPECT_EQ(cHistStats.iStatsLast, 514);
    EXPECT_NEAR(cFitMisc.BadCurveWork(30), 50.0, 1e-9);
    EXPECT_FLOAT_EQ(BadCurve(30), 50.0f);
    EXPECT_NEAR(cFitMisc.BadCurveWork(33), 50.0 * std::exp(-0.5), 1e-6);

    // Refitted with the cycle, the background already holds the peak.
    cFitOptions.OptBkgRefit = 'Y';
    cFitMisc.BadCurveWork(30) = 0.0;
    CPLOT_ARRAYS();
    EXPECT_EQ(cFitMisc.BadCurveWork(30), 0.0);
}

TEST(ComponentCurves, ShadedComponentsEndAtZeroButTheWholeFitDoesNot) {
    OneCycleFit(250.0, 5.0);
    iCurveStyle = 2;
    PlotAll();
    EXPECT_EQ(states, 2799);
    for (int c = kDipS; c <= kDipG2; ++c) EXPECT_EQ(cResultBlock.Curve[c](256), 0.0f) << c;
    EXPECT_GT(cResultBlock.Curve[kDipG2](255), 1.0f);
    EXPECT_GT(cFitMisc.FitCurveWork(256), 1.0);
    EXPECT_GT(FitCurve(256), 1.0f);

    OneCycleFit(250.0, 5.0);
    std::memset(&cResultBlock.Curve[kDipS], 0, sizeof(cResultBlock.Curve[0]) * 3);
    iCurveStyle = 1;
    PlotAll();
    EXPECT_GT(cResultBlock.Curve[kDipG2](256), 1.0f);
}

TEST(ComponentCurves, WholeFitIsTheSumOfTheComponents) {
    OneCycleFit();
    iCurveStyle = 1;
    PlotAll();
    for (int k = 1; k <= 256; ++k) {
        const double sum = cResultBlock.Curve[kDipS](k) + cResultBlock.Curve[kDipG1](k) + cResultBlock.Curve[kDipG2](k);
        EXPECT_NEAR(cFitMisc.FitCurveWork(k), sum, 1e-3 * (1.0 + sum)) << k;
    }
    // The peaks and the S-phase polynomial between them; plot point k is channel k - 1.
    EXPECT_NEAR(cResultBlock.Curve[kDipG1](101), 1000.0f, 1e-3);
    EXPECT_NEAR(cResultBlock.Curve[kDipG2](201), 300.0f, 1e-3);
    EXPECT_NEAR(cResultBlock.Curve[kDipS](151), 30.0 + 0.05 * 150, 1e-4);
    EXPECT_EQ(cResultBlock.Curve[kDipS](50), 0.0f);   // below G1 - 4 SD
    EXPECT_EQ(cResultBlock.Curve[kDipG1](50), 0.0f);  // beyond the exponent cut
    // Near the G1 peak the S phase is spread by the peak width: about half its level at G1.
    EXPECT_GT(cResultBlock.Curve[kDipS](100), 10.0f);
    EXPECT_LT(cResultBlock.Curve[kDipS](100), 25.0f);
}

TEST(ComponentCurves, AddedPeakAneuploidCyclesAndNoisePeak) {
    OneCycleFit();
    iCurveStyle = 1;
    cFitArrays.cModelLetter = 'T';
    cFitArrays.lgThirdCycle = 1;
    auto& p = cFitParams.FitParam;
    cFitArrays.ixA1Height = 9;  p(9) = 400.0;
    cFitArrays.ixA1Mean = 10;   p(10) = 130.0;
    cFitArrays.ixA1SD = 11;     p(11) = 5.0;
    cFitArrays.ixA2Height = 12; p(12) = 80.0;
    cFitArrays.ixA2Mean = 13;   p(13) = 255.0;
    cFitArrays.dblA2SD = 9.0;
    cFitArrays.ixB1Height = 14; p(14) = 200.0;
    cFitArrays.ixB1Mean = 15;   p(15) = 60.0;
    cFitArrays.dblB1SD = 3.0;
    cHistStats.lgNoisePeak = 1;
    cFitParams.NoisePkHeight = 70.0;
    cFitParams.NoisePkMean = 20.0;
    cFitParams.NoisePkSD = 2.0;
    PlotAll();
    EXPECT_NEAR(cResultBlock.Curve[kAn1G1](131), 400.0f, 1e-3);
    EXPECT_NEAR(cResultBlock.Curve[kAn2G1](61), 200.0f, 1e-3);
    EXPECT_NEAR(cResultBlock.Curve[kNoisePeakCurve](21), 70.0f, 1e-3);
    EXPECT_EQ(cResultBlock.Curve[kAddedPeakCurve](20), 0.0f);  // not an 'O' model
    // Aneuploid #2 has no G2 height and no S phase: nothing but zeros, and no NaN anywhere.
    EXPECT_TRUE(AllFinite());
    EXPECT_GT(FitCurve(21), 69.0f);
}

TEST(ComponentCurves, DegenerateParametersGiveNoNaN) {
    OneCycleFit(90.0, 0.0);  // G2 below G1 and without width
    cFitParams.FitParam(3) = 0.0;
    iCurveStyle = 2;
    cFitArrays.cModelLetter = 'S';
    cFitArrays.ixOvlHeight = 16;
    cFitArrays.ixOvlMean = 17;
    cFitArrays.ixOvlSD = 18;  // synchronous peak without width
    cFitParams.FitParam(16) = 10.0;
    cFitParams.FitParam(17) = 150.0;
    PlotAll();
    EXPECT_TRUE(AllFinite());

    // An empty analysis range has a plot step of 0 and one position.
    OneCycleFit();
    cAnalysisRange.LastChan = 1;
    PlotAll();
    EXPECT_TRUE(AllFinite());
}

TEST(ChiSquareByChannel, InterpolatesThePlottedFit) {
    OneCycleFit();
    cFitOptions.OptDebris = 'Y';
    cModelSets.lgConfidenceDue = 1;
    cAnalysisRange.FirstChan = 0;
    cAnalysisRange.LastChan = 510;  // step 2: plot points at even channels
    CPLOT_ARRAYS();
    for (int k = 1; k <= 256; ++k) cFitMisc.FitCurveWork(k) = 10.0 * (k - 1);  // fit = 5 x channel
    cHistStats.iStatsFirst = 10;
    cHistStats.iStatsLast = 22;  // channels 10..20
    for (int ch = 10; ch <= 20; ++ch) RawHistogram(ch) = static_cast<float>(5.0 * ch);
    RawHistogram(15) = 70.0f;  // fit 75
    CCHISQ_BY_CHANNEL();
    EXPECT_NEAR(dblChiSquare, 25.0 / 70.0 / 11.0, 1e-12);
    EXPECT_NEAR(cModelStats.SlotChiSquare(1), dblChiSquare, 1e-15);
    EXPECT_EQ(states, 6004);
    EXPECT_EQ(lgContinue, 1);
}

TEST(ChiSquareByChannel, KeptWhenNotDue) {
    struct Case {
        char bad, refit;
        int16_t due;
    } cases[] = {{'N', 'N', 1}, {'Y', 'Y', 1}, {'Y', 'N', 0}};
    for (const Case& c : cases) {
        OneCycleFit();
        CPLOT_ARRAYS();
        cFitOptions.OptDebris = c.bad;
        cFitOptions.OptBkgRefit = c.refit;
        cModelSets.lgConfidenceDue = c.due;
        cHistStats.iStatsFirst = 10;
        cHistStats.iStatsLast = 100;
        dblChiSquare = 4.5;
        CCHISQ_BY_CHANNEL();
        EXPECT_EQ(dblChiSquare, 4.5);
        EXPECT_EQ(states, 6004);
    }
    // An empty range or plot step is no division by zero: the value stays.
    OneCycleFit();
    cFitOptions.OptDebris = 'Y';
    cModelSets.lgConfidenceDue = 1;
    cAnalysisRange.LastChan = 1;
    CPLOT_ARRAYS();
    cHistStats.iStatsFirst = 10;
    cHistStats.iStatsLast = 100;
    dblChiSquare = 4.5;
    CCHISQ_BY_CHANNEL();
    EXPECT_EQ(dblChiSquare, 4.5);
    OneCycleFit();
    cFitOptions.OptDebris = 'Y';
    cModelSets.lgConfidenceDue = 1;
    CPLOT_ARRAYS();
    cHistStats.iStatsFirst = 50;
    cHistStats.iStatsLast = 40;
    CCHISQ_BY_CHANNEL();
    EXPECT_EQ(dblChiSquare, 4.5);
}

TEST(Step2799, FirstPlotPointAndPlotRange) {
    cRegionStats.iFirstPlotPoint = 0;
    cAnalysisRange.FirstChan = 3;
    cAnalysisRange.LastChan = 300;
    CSTEP_2799();
    EXPECT_EQ(cRegionStats.iFirstPlotPoint, 1);
    EXPECT_EQ(cPeakParams.iPlotRangeFirst, 3);
    EXPECT_EQ(cPeakParams.iPlotRangeLast, 300);
    EXPECT_EQ(states, 2700);
}

TEST(Smoothing, OneTwoOneKeepsTheLastChannel) {
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    cPeakParams.iFirstChannel = 3;
    cPeakParams.iLastChannel = 8;
    const float v[] = {0, 0, 0, 4, 8, 0, 4, 12, 20};  // elements 1..8 (index 0 unused)
    for (int i = 1; i <= 8; ++i) RawHistogram(i) = v[i];
    RawHistogram(9) = 99.0f;
    CSMOOTH_HISTOGRAM();
    EXPECT_FLOAT_EQ(RawHistogram(3), (4 + 8 + 8) / 4.0f);
    EXPECT_FLOAT_EQ(RawHistogram(4), (4 + 16 + 0) / 4.0f);
    EXPECT_FLOAT_EQ(RawHistogram(5), (8 + 0 + 4) / 4.0f);
    EXPECT_FLOAT_EQ(RawHistogram(6), (0 + 8 + 12) / 4.0f);
    EXPECT_FLOAT_EQ(RawHistogram(7), (3 * 12 + 4) / 4.0f);
    EXPECT_FLOAT_EQ(RawHistogram(8), 20.0f);
    EXPECT_FLOAT_EQ(RawHistogram(2), 0.0f);
    EXPECT_FLOAT_EQ(RawHistogram(9), 99.0f);

    // Through the driver's pair (3, 2), with ranges at and beyond the ends of the histogram.
    cPeakParams.iFirstChannel = 0;
    cPeakParams.iLastChannel = 600;
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 10.0f;
    RawHistogram(512) = 30.0f;
    RawHistogram(kChannels) = 50.0f;
    int16_t menu = 3, choice = 2, done = 0;
    CRUN_COMPUTE(&menu, &choice, &done);
    EXPECT_FLOAT_EQ(RawHistogram(1), 10.0f);
    EXPECT_FLOAT_EQ(RawHistogram(511), 15.0f);  // (10 + 20 + 30) / 4
    EXPECT_FLOAT_EQ(RawHistogram(512), 25.0f);  // (3 x 30 + 10) / 4
    EXPECT_FLOAT_EQ(RawHistogram(kChannels), 50.0f);

    cPeakParams.iLastChannel = 0;
    RawHistogram(5) = 1.0f;
    CSMOOTH_HISTOGRAM();
    EXPECT_FLOAT_EQ(RawHistogram(5), 1.0f);
}

TEST(CheckG1Range, RefusesAPeakOutsideTheData) {
    for (double g1 : {513.0, 600.0, 0.5, std::nan("")}) {
        double m1 = g1, m2 = 7.0, cv = 20.0, o1 = 50.0, o2 = 8.0, ocv = 3.0;
        int16_t mode = 1, last = 256, first = 1;
        TextClear(cResultBlock.FitMessageText);
        cPeakParams.lgLabelPending = 0;
        CCHECK_G1_RANGE(&m1, &m2, &cv, &o1, &o2, &ocv, &mode, &last, &first);
        EXPECT_STREQ(cResultBlock.FitMessageText, "G1 Mean is outside data range!") << g1;
        EXPECT_STREQ(cResultBlock.FitMessageTitle, " ");
        EXPECT_EQ(m2, 7.0);
        EXPECT_EQ(cv, 20.0);
        EXPECT_EQ(o2, 8.0);
        EXPECT_EQ(cPeakParams.lgLabelPending, 0);
    }
}

TEST(CheckG1Range, MovesToTheHighestNearbyChannelAndLimitsTheCV) {
    cDataVars.dblG2G1Ratio = 1.95;
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 1.0f;
    RawHistogram(99) = 40.0f;
    RawHistogram(102) = 40.0f;  // equal, later: not taken
    double m1 = 100.7, m2 = 0.0, cv = 20.0, o1 = 60.0, o2 = 0.0, ocv = 3.0;
    int16_t mode = 1, last = 256, first = 1;
    CCHECK_G1_RANGE(&m1, &m2, &cv, &o1, &o2, &ocv, &mode, &last, &first);
    EXPECT_EQ(cPeakParams.iMainPeak, 99);
    EXPECT_EQ(cPeakParams.lgLabelPending, 1);
    EXPECT_EQ(cFitArrays.iRegressionCode, 0);
    EXPECT_DOUBLE_EQ(o2, 60.0 * 1.95);
    EXPECT_EQ(ocv, 3.0);
    EXPECT_LE(cv, 12.0);
    // The peak analysis refines the position between the two top channels; G2 follows at the ratio.
    EXPECT_GE(m1, 99.0);
    EXPECT_LE(m1, 102.0);
    EXPECT_DOUBLE_EQ(m2, m1 * 1.95);

    // A peak in the last channels never looks beyond the histogram.
    double top = 512.9;
    CCHECK_G1_RANGE(&top, &m2, &cv, &o1, &o2, &ocv, &mode, &last, &first);
    EXPECT_LE(cPeakParams.iMainPeak, kChannels);
}

}  // namespace
