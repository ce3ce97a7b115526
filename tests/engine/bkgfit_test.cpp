/*
 * Checks the background fit, which joins the debris, noise peak, aggregate and sliced nuclei
 * terms, on a made-up histogram. The fit takes its input from global blocks and leaves its results
 * there: the fixture fills them, a test changes a few settings, calls CRUN_FIT or FTRAN_OPS and
 * reads the blocks again. Replaceable model functions let a test hold the parameters still, make
 * every step fail, or fit a real debris curve. Because a run changes the shared blocks, tests that
 * need a second clean start call SetUp again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/bkgfit.h"
#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/marquardt.h"

namespace {

// Counts evaluations of single points, not passes over the data: one pass over the standard
// windows adds 77.
int gModelCalls = 0;

// Writes nothing but zeros: no parameter moves, so the set-up can be checked after the fit.
void InertModel(int16_t* point, double*, int16_t) {
    ++gModelCalls;
    const int i = *point;
    cFitMisc.FitCurveWork(i) = 0.0;
    for (int k = 1; k <= 8; ++k) cFitArrays.FitDeriv(k, i) = 0.0;
}

// Every evaluation lies further from the counts than the one before: every step gives up.
void EverWorse(int16_t* point, double*, int16_t) {
    ++gModelCalls;
    const int i = *point;
    // The distance from the counts is 1 plus the running count of calls. Over 77 points the first
    // pass is off by 2 to 78 and the second by 79 to 155, so no trial can improve on an earlier
    // one.
    cFitMisc.FitCurveWork(i) = YDATA(i) + 1.0 + gModelCalls;
    cFitArrays.FitDeriv(1, i) = 1.0;
}

// The debris term in the form the final background curve uses, with the noise peak.
void DebrisModel(int16_t* point, double* p, int16_t) {
    ++gModelCalls;
    const int i = *point;
    const double x = XDATA(i);
    const int ch = static_cast<int>(x) + 1;  // the element holding channel x
    const auto& ca = cCurveArrays;
    const double e = std::exp(-p[1] * x / ca.DebrisMeanCh(ch));
    double f = p[0] * e * ca.DebrisSum(ch);
    // The derivative by the amplitude, written without dividing f by p[0], so it also holds at an
    // amplitude of zero. The vector p counts from 0 and the derivatives from 1.
    cFitArrays.FitDeriv(1, i) = e * ca.DebrisSum(ch);
    // The derivative by the slope: differentiating the exponential brings down the factor -x /
    // mean.
    cFitArrays.FitDeriv(2, i) = -f * x / ca.DebrisMeanCh(ch);
    for (int k = 3; k <= 8; ++k) cFitArrays.FitDeriv(k, i) = 0.0;
    cFitMisc.FitCurveWork(i) = f;
}

// Leaves the parameter vector as it is, so the values read after a fit come from the set-up and
// the steps alone.
void NoRules(double*) {}

// Supplies a histogram with known debris and peaks and switches every optional term off; each test
// turns on what it needs.
class BackgroundFit : public ::testing::Test {
protected:
    void SetUp() override {
        gModelCalls = 0;
        // Runs ahead of the assignments below, so that the test's model, histogram, windows and
        // options are the ones in force when the fit starts.
        CINIT_TABLES();
        SetFitModelForTesting(InertModel);
        SetFitRulesForTesting(NoRules, NoRules);
        // Debris falling from the left, a G1 peak at 100, a G2 peak at 200, a little tail.
        for (int i = 1; i <= kChannels; ++i) {
            const double x = i;
            const double g1 = (x - 100.0) / 4.0, g2 = (x - 200.0) / 8.0;
            // Element 100 gets about 3.8 from the debris, 800 from the peak and the constant 3,
            // near 807 in all. The constant keeps counts in the upper window, where debris and G2
            // peak have almost died away.
            RawHistogram(i) = i <= 256 ? static_cast<float>(3000.0 * std::exp(-x / 15.0) + 800.0 * std::exp(-0.5 * g1 * g1) +
                                                           200.0 * std::exp(-0.5 * g2 * g2) + 3.0)
                                       : 0.0f;
            cPeakParams.ChannelPos(i) = static_cast<float>(i);
        }
        cPeakParams.iLastChannel = 256;
        // Both ends of a window belong to it: elements 10 to 60 give 51 points and 225 to 250 give
        // 26, together the 77 points that the tests count on.
        SetWindows(10, 60, 225, 250);
        cAnalysisVars.dblDipCV = 4.0;
        for (int s = 1; s <= 6; ++s) cModelSets.SlotOption(kSlotOptAggregates, s) = 'N';
        cFitOptions.OptAggregates = 'N';
        cFitOptions.OptNoisePeak = 'N';
        cFitArrays.cSlicedNuclei = 'N';
    }
    static void SetWindows(int lf, int ll, int hf, int hl) {
        cHistStats.iBkgLowFirst = static_cast<int16_t>(lf);
        cHistStats.iBkgLowLast = static_cast<int16_t>(ll);
        cHistStats.iBkgHighFirst = static_cast<int16_t>(hf);
        cHistStats.iBkgHighLast = static_cast<int16_t>(hl);
    }
    // Slot 3 is the one the background fit follows, as the allocation test shows, so the other
    // five are held at N.
    static void SetSlotAggregates(char c) {
        for (int s = 1; s <= 6; ++s) cModelSets.SlotOption(kSlotOptAggregates, s) = 'N';
        cModelSets.SlotOption(kSlotOptAggregates, 3) = c;
    }
};

TEST_F(BackgroundFit, ParameterAllocationFollowsTheOptions) {
    // Free parameters take the low places and switched-off ones fill the rest of the eight. Debris
    // takes 2, the noise peak 3, aggregates 1 with Y or 2 with S, and sliced nuclei 1, so N, S, Y
    // gives 2 + 2 + 1 = 5. Sliced nuclei switched off sit just behind the last free one.
    struct Row { char noise, agg, sliced; int nFree, nh, nm, nsd, clump, shift, slicedIx; };
    const Row rows[] = {
        {'Y', 'N', 'Y', 6, 3, 4, 5, 8, 7, 6}, {'Y', 'N', 'N', 5, 3, 4, 5, 8, 7, 6},
        {'Y', 'Y', 'Y', 7, 3, 4, 5, 6, 8, 7}, {'Y', 'Y', 'N', 6, 3, 4, 5, 6, 8, 7},
        {'Y', 'S', 'Y', 8, 3, 4, 5, 6, 7, 8}, {'Y', 'S', 'N', 7, 3, 4, 5, 6, 7, 8},
        {'N', 'N', 'Y', 3, 8, 7, 6, 5, 4, 3}, {'N', 'N', 'N', 2, 8, 7, 6, 5, 4, 3},
        {'N', 'Y', 'Y', 4, 8, 7, 6, 3, 5, 4}, {'N', 'Y', 'N', 3, 8, 7, 6, 3, 5, 4},
        {'N', 'S', 'Y', 5, 8, 7, 6, 3, 4, 5}, {'N', 'S', 'N', 4, 8, 7, 6, 3, 4, 5},
    };
    for (const Row& r : rows) {
        // Each row needs fresh blocks, since the run before it changed the parameters, flags and
        // state.
        SetUp();
        const std::string tag = std::string{r.noise, r.agg, r.sliced};
        cFitOptions.OptNoisePeak = r.noise;
        cFitArrays.cSlicedNuclei = r.sliced;
        SetSlotAggregates(r.agg);
        cFitOptions.OptAggregates = 'X';  // the user's own choice comes back afterwards
        states = 2500;
        FTRAN_OPS();
        const auto& fa = cFitArrays;
        EXPECT_EQ(fa.iNumFree, r.nFree) << tag;
        EXPECT_EQ(fa.ixDebrisAmp, 1) << tag;
        EXPECT_EQ(fa.ixDebrisSlope, 2) << tag;
        EXPECT_EQ(fa.ixNoisePkHeight, r.nh) << tag;
        EXPECT_EQ(fa.ixNoisePkMean, r.nm) << tag;
        EXPECT_EQ(fa.ixNoisePkSD, r.nsd) << tag;
        EXPECT_EQ(fa.ixClumpAmp, r.clump) << tag;
        EXPECT_EQ(fa.ixClumpShift, r.shift) << tag;
        EXPECT_EQ(fa.ixSlicedAmp, r.slicedIx) << tag;
        // The inert model moves nothing, so this is still the starting value: a tiny positive
        // amplitude when aggregates are fitted, and exactly zero when they are off.
        EXPECT_EQ(cFitParams.FitParam(r.clump), r.agg == 'N' ? 0.0 : 1e-6) << tag;
        EXPECT_EQ(cFitParams.FitParam(r.shift), 0.0) << tag;
        if (r.sliced == 'N') {
            EXPECT_EQ(cFitParams.FitParam(r.slicedIx), 0.0) << tag;
        }
        EXPECT_EQ(cFitOptions.OptAggregates, 'X') << tag;
        EXPECT_EQ(fa.iModelType, 1) << tag;
        EXPECT_EQ(fa.iNumPoints, 51 + 26) << tag;
        EXPECT_EQ(states, 2800) << tag;
        EXPECT_EQ(lgContinue, 1) << tag;
        EXPECT_EQ(cPeakParams.lgBkgWindowsSet, 1) << tag;
        EXPECT_EQ(cPeakParams.lgBkgFitRan, 1) << tag;
        EXPECT_STREQ(cResultBlock.FitMessageText, "") << tag;
    }
}

TEST_F(BackgroundFit, FitPointsAndBackgroundOutsideTheWindowsCleared) {
    // Fills the curve with a value the fit must overwrite, so that the zeros found below are known
    // to have been written.
    for (int i = 1; i <= kChannels; ++i) BadCurve(i) = 5.0f;
    CRUN_FIT();
    // A point's x is the channel its element holds: element 10 holds channel 9.
    EXPECT_EQ(XDATA(1), 9.0f);
    EXPECT_EQ(YDATA(1), RawHistogram(10));
    EXPECT_EQ(XDATA(51), 59.0f);
    EXPECT_EQ(XDATA(52), 224.0f);
    EXPECT_EQ(YDATA(77), RawHistogram(250));
    // The outermost window elements, 10 and 250, are cleared too; the curve is kept from 11 to
    // 249.
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(BadCurve(i), 0.0f) << i;
    for (int i = 250; i <= kChannels; ++i) EXPECT_EQ(BadCurve(i), 0.0f) << i;
    for (int i = 11; i < 250; ++i) {
        EXPECT_TRUE(std::isfinite(BadCurve(i))) << i;
        EXPECT_EQ(cFitMisc.BadCurveWork(i), static_cast<double>(BadCurve(i))) << i;
    }
}

TEST_F(BackgroundFit, FitsTheDebrisInTheWindows) {
    // Has to follow SetUp, which installs the inert model.
    SetFitModelForTesting(DebrisModel);
    cFitArrays.cSlicedNuclei = 'N';
    CRUN_FIT();
    // The fitted debris follows the counts of the lower window within a few percent.
    for (int ch : {15, 25, 40}) EXPECT_NEAR(BadCurve(ch) / RawHistogram(ch), 1.0, 0.1) << ch;
    // The background's amplitude and slope are also kept in fields of their own, and these must
    // match the parameters the fit ended with.
    EXPECT_EQ(cFitParams.dblBkgDebrisAmp, cFitParams.FitParam(1));
    EXPECT_EQ(cFitParams.dblBkgDebrisSlope, cFitParams.FitParam(2));
}

TEST_F(BackgroundFit, AtMostTenStepsEvenWhenNoneSucceeds) {
    SetFitModelForTesting(EverWorse);
    CRUN_FIT();
    // One pass at the start vector, then ten steps of five rejected trials each.
    EXPECT_EQ(gModelCalls, 77 * (1 + 10 * 5));
    EXPECT_EQ(states, 2800);
}

TEST_F(BackgroundFit, NoisePeakSearchInANarrowWindow) {
    for (int i = 1; i <= 256; ++i) RawHistogram(i) = 100.0f;
    SetWindows(30, 38, 225, 250);
    cFitOptions.OptNoisePeak = 'Y';
    cPeakMarks.lgRepeatFit = 1;
    // Stale values from an imagined earlier fit; the zeros after the run prove that the curve was
    // cleared.
    for (int i = 1; i <= kChannels; ++i) cResultBlock.Curve[kNoisePeakCurve](i) = 9.0f;
    CRUN_FIT();
    EXPECT_EQ(cBkgParams.NoisePeakCh, 35);  // w = 5, empty search range
    for (int i = 1; i <= kChannels; ++i) EXPECT_EQ(cResultBlock.Curve[kNoisePeakCurve](i), 0.0f);

    // One channel down when the channel below holds more.
    SetUp();
    for (int i = 1; i <= 256; ++i) RawHistogram(i) = 100.0f;
    // On the flat histogram the peak was placed at 30 + 5 = 35. Raising the element just below it
    // must draw the peak down to 34.
    RawHistogram(34) = 150.0f;
    SetWindows(30, 38, 225, 250);
    cFitOptions.OptNoisePeak = 'Y';
    cPeakMarks.lgRepeatFit = 1;
    CRUN_FIT();
    EXPECT_EQ(cBkgParams.NoisePeakCh, 34);
    // The mean is the channel element 34 holds.
    EXPECT_EQ(cFitParams.FitParam(4), 33.0);
    // The width starts from the diploid CV of 4 % set in SetUp: 33 * 4 / 100 = 1.32 channels.
    EXPECT_DOUBLE_EQ(cFitParams.FitParam(5), 33.0 * 4.0 / 100.0);
}

TEST_F(BackgroundFit, PickedNoisePeakIsKeptAndAMissingOneIsSearched) {
    cFitOptions.OptNoisePeak = 'Y';
    // Debris leaves only about 150 counts here, so 900 would win any search. The peak staying at
    // 30 shows that a picked channel is not searched anew.
    RawHistogram(45) = 900.0f;  // a bump inside the lower window
    cBkgParams.NoisePeakCh = 30;
    // Levels both neighbours with element 30; on the falling debris the lower one would hold more
    // and pull the pick down.
    RawHistogram(29) = RawHistogram(31) = RawHistogram(30);
    CRUN_FIT();
    EXPECT_EQ(cBkgParams.NoisePeakCh, 30) << "the user's channel, no neighbour above it";

    SetUp();
    cFitOptions.OptNoisePeak = 'Y';
    cBkgParams.NoisePeakCh = 30;  // on the falling debris: the channel below holds more
    CRUN_FIT();
    // Element 29 holds about 437 counts against 409 in element 30. The pick moves a single
    // element, although 28 holds more still.
    EXPECT_EQ(cBkgParams.NoisePeakCh, 29);

    SetUp();
    cFitOptions.OptNoisePeak = 'Y';
    RawHistogram(45) = 900.0f;
    cBkgParams.NoisePeakCh = 0;  // none picked
    CRUN_FIT();
    EXPECT_EQ(cBkgParams.NoisePeakCh, 45);
}

TEST_F(BackgroundFit, LowerWindowOfTwoPointsUsesTheDefaultSlope) {
    SetWindows(40, 41, 225, 250);
    CRUN_FIT();
    const int k0 = 41;
    // With two points the slope is not estimated but set to 0.08 times the debris mean at the
    // window's last element. The product passes through single precision, so the expected value is
    // rounded the same way before the exact comparison.
    EXPECT_EQ(cFitParams.FitParam(2), static_cast<double>(static_cast<float>(cCurveArrays.DebrisMeanCh(k0) * 0.08)));
    for (int k = 1; k <= 8; ++k) EXPECT_TRUE(std::isfinite(cFitParams.FitParam(k))) << k;
}

TEST_F(BackgroundFit, TailWithoutCountsIsReportedAndStaysFinite) {
    // Empties the whole upper window and the last element of the lower one, which leaves the tail
    // nothing to be estimated from. The run must report this and still leave finite numbers in the
    // parameters and the curve.
    for (int i = 60; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    cFitArrays.cSlicedNuclei = 'Y';
    CRUN_FIT();
    EXPECT_STREQ(cResultBlock.FitMessageTitle, " ");
    EXPECT_STREQ(cResultBlock.FitMessageText, "Insufficient data to perform fit");
    EXPECT_EQ(states, 2800);
    for (int k = 1; k <= 8; ++k) EXPECT_TRUE(std::isfinite(cFitParams.FitParam(k))) << k;
    for (int i = 1; i <= kChannels; ++i) EXPECT_TRUE(std::isfinite(BadCurve(i))) << i;
}

TEST_F(BackgroundFit, UnusableWindowsAreRefusedWithoutTouchingTheBlocks) {
    struct Case { int lf, ll, hf, hl; };
    // The cases are a start of zero, a window whose end lies before its start, ends that are too
    // high in either window, and a negative start.
    for (const Case& c : {Case{0, 60, 225, 250}, Case{60, 10, 225, 250}, Case{10, 513, 225, 250},
                          Case{10, 60, 225, 600}, Case{10, 60, -3, 250}}) {
        SetUp();
        SetWindows(c.lf, c.ll, c.hf, c.hl);
        // Marks to show whether the blocks were touched: an accepted fit would put a channel
        // number here and set the model type to 1.
        XDATA(1) = -7.0f;
        cFitArrays.iModelType = 3;
        CRUN_FIT();
        EXPECT_STREQ(cResultBlock.FitMessageText, "Insufficient data to perform fit");
        EXPECT_EQ(XDATA(1), -7.0f);
        EXPECT_EQ(cFitArrays.iModelType, 3);
        EXPECT_EQ(cPeakParams.lgBkgFitRan, 0);
        EXPECT_EQ(states, 2800);
        EXPECT_EQ(lgContinue, 1);
    }
    // Brings back valid windows, so that the refusal below is due to the last channel of zero
    // alone.
    SetUp();
    cPeakParams.iLastChannel = 0;
    CRUN_FIT();
    EXPECT_STREQ(cResultBlock.FitMessageText, "Insufficient data to perform fit");
}

TEST_F(BackgroundFit, AggregateShapesAreSelfConvolutions) {
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = i >= 10 && i <= 250 ? 2.0f : 0.0f;
    RawHistogram(3) = 77.0f;  // below the lower window: read as channel 10, then restored
    SetSlotAggregates('Y');
    CRUN_FIT();
    // Element m holds channel m - 1: the pairs of channels a <= b with a + b = m - 1, each 2 x 2.
    EXPECT_EQ(cCurveArrays.AggDoublet(10), 5 * 4.0f);    // channel 9: 0+9 .. 4+5
    // The elements below the window read as 2 like those inside it, so all 51 pairs count and the
    // sum is 204.
    EXPECT_EQ(cCurveArrays.AggDoublet(101), 51 * 4.0f);  // channel 100: 0+100 .. 50+50
    EXPECT_EQ(RawHistogram(3), 77.0f);
    EXPECT_EQ(cFitParams.FitParam(cFitArrays.ixClumpAmp), 1e-6);
    // The coefficient grows with the square of the amplitude, so the starting amplitude of 1e-6
    // gives 1.66e-12.
    EXPECT_FLOAT_EQ(cCurveArrays.AggCoef(1), 1.66f * 1e-6f * 1e-6f);
}

TEST_F(BackgroundFit, AggregatesOffAddNothing) {
    for (int i = 1; i <= kChannels; ++i) cCurveArrays.AggCurve(i) = 0.0f;
    CRUN_FIT();
    EXPECT_EQ(cFitParams.FitParam(cFitArrays.ixClumpAmp), 0.0);
    // An index above the number of free parameters means that the term keeps its zero and is not
    // fitted.
    EXPECT_GT(cFitArrays.ixClumpAmp, cFitArrays.iNumFree);
    for (int i = 1; i <= kChannels; ++i) EXPECT_EQ(cCurveArrays.AggCurve(i), 0.0f) << i;
}

TEST_F(BackgroundFit, RepeatedFitReusesShapesUnlessARedoIsAsked) {
    SetSlotAggregates('Y');
    // Tells the fit that its windows were set up before, which lets it reuse the shapes already in
    // the blocks.
    cPeakParams.lgBkgWindowsSet = 1;
    // This and the next three are planted values that the histogram would not produce, so finding
    // them afterwards proves that the shapes were not computed again.
    cCurveArrays.AggDoublet(50) = 123.0f;
    cCurveArrays.DebrisSum(100) = 77.0f;
    cCurveArrays.DebrisMeanCh(100) = 150.0f;
    cCurveArrays.SlicedShapeCh(100) = 5.0f;
    CRUN_FIT();
    EXPECT_EQ(cCurveArrays.AggDoublet(50), 123.0f);
    EXPECT_EQ(cCurveArrays.DebrisSum(100), 77.0f);
    EXPECT_EQ(cCurveArrays.SlicedShapeCh(100), 5.0f);

    cModelSets.lgAggregateRedo = 1;
    cModelSets.lgDebrisRedo = 1;
    CRUN_FIT();
    EXPECT_NE(cCurveArrays.AggDoublet(50), 123.0f);
    EXPECT_NE(cCurveArrays.DebrisSum(100), 77.0f);
    // A redo request holds for one run: the fit clears both flags after it has rebuilt the shapes.
    EXPECT_EQ(cModelSets.lgAggregateRedo, 0);
    EXPECT_EQ(cModelSets.lgDebrisRedo, 0);
}

TEST_F(BackgroundFit, DebrisTailSumsRunFromTheTopChannelDown) {
    CRUN_FIT();
    const auto& ca = cCurveArrays;
    // The sum starts at 1 and not at 0 in the top element, so it stays positive even where nothing
    // lies above.
    EXPECT_EQ(ca.DebrisSum(256), 1.0f);
    // The sum grows by the residual counts of each channel above.
    EXPECT_NEAR(ca.DebrisSum(254), 1.0f + RawHistogram(256) + RawHistogram(255), 1e-3);
    // Going down, each channel can only add counts, so the sum must not shrink. The mean of what
    // lies above a channel must in turn be greater than that channel.
    for (int ch = 11; ch < 255; ++ch) {
        EXPECT_GE(ca.DebrisSum(ch), ca.DebrisSum(ch + 1)) << ch;
        EXPECT_GT(ca.DebrisMeanCh(ch + 1), static_cast<float>(ch)) << ch;  // mean of the channels above
    }
}

}  // namespace
