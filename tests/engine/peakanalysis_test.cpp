#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/peakanalysis.h"
#include "support/synthhist.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::MakeHistogram;
using testsupport::PlaceInEngine;
using testsupport::Population;

class PeakAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        CINIT_COMPUTE();
        cDataVars.dblG2G1Ratio = 2.0;
    }

    // Raw histogram from a list of (1-based element, count); everything else 0.
    static void SetRaw(std::initializer_list<std::pair<int, float>> values) {
        for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
        for (auto [c, v] : values) RawHistogram(c) = v;
    }

    // One call as the engine's callers make it; answers the CV.
    static double Analyse(int16_t type, double g1, int16_t channel, int16_t last, double cv = 0.0,
                          double width = 4.0, int16_t first = 1) {
        double g2 = g1 * 2.0;
        CPEAK_ANALYSIS(&type, &g1, &g2, &cv, &channel, &first, &last, &width);
        return cv;
    }
};

// --- regression ---------------------------------------------------------------------------

TEST_F(PeakAnalysisTest, RegressionRecoversConstantLineAndParabola) {
    for (int c = 1; c <= kChannels; ++c) RawHistogram(c) = 0.0f;
    for (int c = 10; c <= 30; ++c) RawHistogram(c) = static_cast<float>(5.0 + 2.0 * c - 0.05 * c * c);

    CPOLY_REGRESSION(1, 30.0, 10.0, 2);
    EXPECT_NEAR(dblPolyA0, 5.0, 1e-6);
    EXPECT_NEAR(dblPolyA1, 2.0, 1e-7);
    EXPECT_NEAR(dblPolyA2, -0.05, 1e-8);
    EXPECT_EQ(lgPeakFitDone, 1);

    for (int c = 10; c <= 30; ++c) cFitWeights.FitWeight(c) = 3.0 - 0.5 * c;
    CPOLY_REGRESSION(0, 30.2, 9.6, 3);  // rounds to 10..30
    EXPECT_NEAR(dblPolyA0, 3.0, 1e-9);
    EXPECT_NEAR(dblPolyA1, -0.5, 1e-10);
    EXPECT_EQ(dblPolyA2, 0.0);

    CPOLY_REGRESSION(0, 30.0, 10.0, 4);
    EXPECT_NEAR(dblPolyA0, 3.0 - 0.5 * 20.0, 1e-12);  // the mean level
    EXPECT_EQ(dblPolyA1, 0.0);
}

TEST_F(PeakAnalysisTest, RegressionWithoutPointsOrSingular) {
    dblPolyA0 = 7.0;
    dblPolyA1 = 8.0;
    dblPolyA2 = 9.0;
    // Low end rounds above the high end: no points.
    CPOLY_REGRESSION(1, 20.0, 25.0, 2);
    EXPECT_EQ(dblPolyA0, 7.0);
    EXPECT_EQ(dblPolyA1, 8.0);
    EXPECT_EQ(dblPolyA2, 9.0);
    CPOLY_REGRESSION(1, 20.0, 25.0, 3);
    EXPECT_EQ(dblPolyA0, 7.0);
    CPOLY_REGRESSION(1, 20.0, 25.0, 4);
    EXPECT_EQ(dblPolyA0, 0.0);
    EXPECT_EQ(dblPolyA1, 0.0);
    EXPECT_EQ(dblPolyA2, 0.0);
    // A range reaching past the last stored channel is cut there, never read beyond it.
    CPOLY_REGRESSION(1, 900.0, 500.0, 2);
    CPOLY_REGRESSION(0, 1.0e12, -1.0e12, 4);
    CPOLY_REGRESSION(0, NAN, 3.0, 2);
}

// --- parabola peak fit ----------------------------------------------------------------------

TEST_F(PeakAnalysisTest, ParabolicTopGivesItsVertexAndWidth) {
    // Counts that are exactly a downward parabola around element 80.3 (channel 79.3): the vertex
    // and the width at half height come out exactly, the position as a channel value.
    SetRaw({});
    for (int c = 71; c <= 89; ++c) RawHistogram(c) = static_cast<float>(1000.0 - 10.0 * (c - 80.3) * (c - 80.3));
    cPeakParams.dblDipG1Height = RawHistogram(80);
    cFitArrays.iRegressionCode = 0;
    const double cv = Analyse(1, 79, 80, 256);
    EXPECT_NEAR(dblPeakPos, 79.3, 1e-4);
    const double fwhm = 2.0 * std::sqrt(500.0 / 10.0);  // where the parabola is at half its top
    EXPECT_NEAR(cv, fwhm / (79.3 * 0.0236), 1e-3);
}

// The parabola spans a window of -r..+1.2r channels around the top channel and at least
// +-0.05 x W, so on a Gaussian its vertex is a start value, not the exact mean: within a fifth
// of a channel for the usual CVs, the CV within 30 %.
struct GaussCase {
    double mean;  // channel (0-based) of the generated G1
    double cv;
};

class ParabolaPeak : public PeakAnalysisTest, public ::testing::WithParamInterface<GaussCase> {};

TEST_P(ParabolaPeak, NoiselessGaussianGivesMeanAndCv) {
    const GaussCase gc = GetParam();
    HistogramSpec shape;
    shape.channels = 256;
    shape.populations = {Population{.g1Mean = gc.mean, .cv = gc.cv, .pctG1 = 100, .pctS = 0, .pctG2 = 0}};
    PlaceInEngine(MakeHistogram(shape));
    const int16_t top = static_cast<int16_t>(std::lround(gc.mean) + 1);
    cPeakParams.dblDipG1Height = RawHistogram(top);
    cFitArrays.iRegressionCode = 0;

    for (int16_t type : {int16_t(1), int16_t(0)}) {
        for (int i = 1; i <= kChannels; ++i) cFitWeights.FitWeight(i) = RawHistogram(i);
        const double cv = Analyse(type, top - 1, top, 256);
        EXPECT_NEAR(dblPeakPos, gc.mean, 0.2);  // the channel value, held by element top
        EXPECT_NEAR(cv, gc.cv, 0.3 * gc.cv);
        EXPECT_NEAR(dblPeakSD, dblPeakPos * cv / 100.0, 1e-9);
        EXPECT_NEAR(dblPeakG2Pos, 2.0 * dblPeakPos, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaussians, ParabolaPeak,
                         ::testing::Values(GaussCase{100.0, 4.0}, GaussCase{100.3, 4.0}, GaussCase{60.7, 3.0},
                                           GaussCase{45.5, 6.0}, GaussCase{120.2, 2.5}));

TEST_F(PeakAnalysisTest, SPhasePartGivesSharesAndG2NearTwiceG1) {
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60, .cv = 4, .pctG1 = 60, .pctS = 25, .pctG2 = 15}};
    const auto h = MakeHistogram(shape);
    PlaceInEngine(h);
    cPeakParams.dblDipG1Height = RawHistogram(61);
    cFitArrays.iRegressionCode = 4;

    const double cv = Analyse(1, 60, 61, 256);
    EXPECT_LT(cv, 5.0);
    EXPECT_NEAR(dblPeakPos, 60.0, 0.3);
    EXPECT_NEAR(dblPeakG2Pos, 120.0, 1.5);
    EXPECT_NEAR(dblPeakG1Fraction + dblPeakSFraction + dblPeakG2Fraction, 1.0, 0.05);
    EXPECT_GT(dblPeakG1Fraction, dblPeakG2Fraction);
    EXPECT_GT(dblPeakSFraction, 0.05);
}

TEST_F(PeakAnalysisTest, G2IsHeldNearTwiceThePosition) {
    // A G1 at element 50 and a lone G2 at 130 (2.6 x): the centroid is pulled back to 2.05 x.
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 49, .cv = 4, .g2g1 = 2.6, .pctG1 = 70, .pctS = 0, .pctG2 = 30}};
    PlaceInEngine(MakeHistogram(shape));
    cDataVars.dblG2G1Ratio = 2.6;
    cPeakParams.dblDipG1Height = RawHistogram(50);
    cFitArrays.iRegressionCode = 4;
    int16_t type = 1, ch = 50, first = 1, last = 256;
    double g1 = 50, g2 = 130, cv = 0, k = 4.0;
    CPEAK_ANALYSIS(&type, &g1, &g2, &cv, &ch, &first, &last, &k);
    EXPECT_NEAR(dblPeakG2Pos, 2.05 * dblPeakPos, 1e-9);

    // And a G2 reference of 1.5 x is lifted to 1.9 x.
    cDataVars.dblG2G1Ratio = 1.5;
    g1 = 50;
    g2 = 75;
    CPEAK_ANALYSIS(&type, &g1, &g2, &cv, &ch, &first, &last, &k);
    EXPECT_NEAR(dblPeakG2Pos, 1.9 * dblPeakPos, 1e-9);
}

TEST_F(PeakAnalysisTest, ArgumentsComeBackHeldWithinTheRange) {
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60, .cv = 4, .pctG1 = 100, .pctS = 0, .pctG2 = 0}};
    PlaceInEngine(MakeHistogram(shape));
    cPeakParams.dblDipG1Height = RawHistogram(61);
    int16_t type = 1, ch = 61, first = 1, last = 200;
    double g1 = -5, g2 = 900, cv = 0, k = 4.0;
    CPEAK_ANALYSIS(&type, &g1, &g2, &cv, &ch, &first, &last, &k);
    // References are channel values: held within channel 0 and the last element's channel 199;
    // a G1 reference of channel 0 gives the set ratio.
    EXPECT_EQ(g1, 0.0);
    EXPECT_EQ(g2, 199.0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 200);
    EXPECT_EQ(k, 4.0);
    EXPECT_EQ(ch, 61);
    EXPECT_DOUBLE_EQ(dblPeakRatio, cDataVars.dblG2G1Ratio);
    EXPECT_LT(cv, 15.0);
}

TEST_F(PeakAnalysisTest, EmptyWindowLeavesCvAndPositionsUnchanged) {
    SetRaw({});
    dblPeakPos = 42.0;
    lgPeakFitDone = 0;
    const double cv = Analyse(1, 40, 40, 256, 7.5);
    EXPECT_EQ(cv, 7.5);
    EXPECT_EQ(dblPeakPos, 42.0);
    EXPECT_EQ(lgPeakFitDone, 1);
}

TEST_F(PeakAnalysisTest, AlmostEmptyG1ToG2WindowLeavesTheMessage) {
    // A clean peak with a hundredth of a count in all: valid shape, nothing to fit.
    HistogramSpec shape;
    shape.totalEvents = 0.004;
    shape.populations = {Population{.g1Mean = 60, .cv = 4, .pctG1 = 100, .pctS = 0, .pctG2 = 0}};
    PlaceInEngine(MakeHistogram(shape));
    cPeakParams.dblDipG1Height = RawHistogram(61);
    cFitArrays.iRegressionCode = 4;
    const double cv = Analyse(1, 61, 61, 256);
    EXPECT_LT(cv, 15.0);
    EXPECT_STREQ(cResultBlock.FitMessageTitle, " ");
    EXPECT_STREQ(cResultBlock.FitMessageText, "Insufficient data to perform fit");
}

TEST_F(PeakAnalysisTest, PlateauUsesRunningMinimumAndStillFindsThePeak) {
    // A peak riding on a high flat level never drops to 30% within 0.8 x W.
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 100, .cv = 3, .pctG1 = 100, .pctS = 0, .pctG2 = 0}};
    PlaceInEngine(MakeHistogram(shape));
    for (int c = 1; c <= 256; ++c) RawHistogram(c) += 1500.0f;
    cPeakParams.dblDipG1Height = RawHistogram(101);
    const double cv = Analyse(1, 100, 101, 256);
    EXPECT_LT(cv, 15.0);
    EXPECT_NEAR(dblPeakPos, 100.0, 0.5);
}

TEST_F(PeakAnalysisTest, LowPeakPutsParabolaLowerEndNextToThePeak) {
    // Counts below 3 move the parabola's lower end up to W - 1: three points, an exact parabola.
    SetRaw({{49, 1.0f}, {50, 2.0f}, {51, 1.0f}});
    cPeakParams.dblDipG1Height = 2.0;
    Analyse(1, 49, 50, 256);
    EXPECT_NEAR(dblPeakPos, 49.0, 0.5);  // element 50 holds channel 49
}

// Peaks at the ends of the histogram: every read stays inside 1..last channel (the bounds
// checks of the test build abort otherwise) and a peak whose flank lies beyond the last channel
// is no peak.
TEST_F(PeakAnalysisTest, PeaksAtTheEndsAreNoPeaksWithoutReadingOutside) {
    struct Case {
        int element;
        int16_t last;
    };
    for (const Case c : {Case{1, 512}, Case{512, 512}, Case{513, 513}, Case{256, 256}, Case{300, 256}}) {
        SCOPED_TRACE(c.element);
        SetRaw({{c.element, 5000.0f}});
        for (int16_t type : {int16_t(0), int16_t(1)}) {
            for (int i = 1; i <= kChannels; ++i) cFitWeights.FitWeight(i) = RawHistogram(i);
            cPeakParams.dblDipG1Height = 5000.0;
            cFitArrays.iRegressionCode = 4;
            const double cv = Analyse(type, c.element, static_cast<int16_t>(c.element), c.last);
            EXPECT_GE(cv, 15.0);
        }
    }
    // A wide peak whose right flank is cut by the last channel.
    HistogramSpec shape;
    shape.channels = 512;
    shape.populations = {Population{.g1Mean = 500, .cv = 4, .pctG1 = 100, .pctS = 0, .pctG2 = 0}};
    PlaceInEngine(MakeHistogram(shape));
    cPeakParams.dblDipG1Height = RawHistogram(501);
    EXPECT_EQ(Analyse(1, 501, 501, 505), 33.0);
    EXPECT_EQ(dblPeakPos, 501.0);
}

TEST_F(PeakAnalysisTest, ChannelOutsideTheRangeOrNonsenseArgumentsAreNoPeak) {
    SetRaw({{100, 50.0f}});
    EXPECT_EQ(Analyse(1, 100, 0, 256), 33.0);
    EXPECT_EQ(Analyse(1, 100, -7, 256), 33.0);
    EXPECT_EQ(Analyse(1, 100, 100, 0), 33.0);
    EXPECT_EQ(Analyse(1, NAN, 100, 256, NAN), 33.0);  // a lone spike is no peak either
}

}  // namespace
