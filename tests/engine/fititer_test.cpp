/*
 * Drives the control labels of the curve fit with a small four-parameter model and checks where
 * each call leaves the engine's shared globals. Labels 1582 and 1583 make at most one step per
 * call, 1585 and 1584 close the fit, and 2800 and 2850 handle the pause and the choice after a
 * background fit. Tests enter through CRUN_COMPUTE, through a single FTRAN_OPS label, or by
 * calling one routine directly. Because all state lives in globals, the parameters, the iteration
 * count and `states` have to be set before the first call of a scenario.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/fititer.h"
#include "engine/marquardt.h"

namespace {

// Gaussian plus constant: p1 height, p2 mean, p3 SD, p4 constant.
void GaussPlusConstant(int16_t* point, double* p, int16_t) {
    // Points count from 1, as in the blocks, while p is a plain array from 0, so p[0] pairs with
    // FitDeriv(1, i).
    const int i = *point;
    const double z = (XDATA(i) - p[1]) / p[2];
    const double e = std::exp(-0.5 * z * z);
    cFitMisc.FitCurveWork(i) = p[0] * e + p[3];
    // These are the analytic derivatives of the curve above and must change with it, or the steps
    // are computed for a different model. For the mean, dz/dp[1] = -1 / p[2], which turns the
    // derivative of e into e * z / p[2].
    cFitArrays.FitDeriv(1, i) = e;
    cFitArrays.FitDeriv(2, i) = p[0] * e * z / p[2];
    cFitArrays.FitDeriv(3, i) = p[0] * e * z * z / p[2];
    cFitArrays.FitDeriv(4, i) = 1.0;
}

// Fills both rule hooks with nothing to do, so the fitting step alone moves the parameters.
void NoRules(double*) {}

int16_t RunPair(int16_t menu, int16_t choice) {
    int16_t done = 0;
    // The engine gets pointers to by-value copies, so whatever it writes to menu or choice is lost
    // here; tests read progress from the globals.
    CRUN_COMPUTE(&menu, &choice, &done);
    return done;
}

class FitControl : public ::testing::Test {
protected:
    // Some tests call this again inside a loop to restart the fit, so it has to set every value
    // that a previous round of steps changed and the next one relies on.
    void SetUp() override {
        SetFitModelForTesting(GaussPlusConstant);
        SetFitRulesForTesting(NoRules, NoRules);
        // A noisy-free Gaussian on a constant, started off its true values.
        for (int i = 1; i <= 128; ++i) {
            XDATA(i) = static_cast<float>(i);
            const double z = (i - 60.0) / 6.0;
            YDATA(i) = static_cast<float>(500.0 * std::exp(-0.5 * z * z) + 20.0);
        }
        cFitArrays.iNumPoints = 128;
        cFitArrays.iNumFree = 4;
        cFitArrays.iModelType = 1;
        // Near enough to the true 500, 60, 6 and 20 to converge, yet far enough off to need
        // several steps.
        SetStart(400.0, 57.0, 8.0, 10.0);
        iIteration = 0;  // as the start estimates leave it
        states = 1583;
        // Both permissions start at 1 so that a later 0 proves the start of the fit withdrew them.
        for (int code : {202, 203}) cMenuPermission.Enable[PermissionIndex(code)] = 1;
    }
    static void SetStart(double a, double m, double s, double c) {
        cFitParams.FitParam(1) = a;
        cFitParams.FitParam(2) = m;
        cFitParams.FitParam(3) = s;
        cFitParams.FitParam(4) = c;
    }
};

TEST_F(FitControl, OneStepPerEngineCallUntilConvergenceThenFinishes) {
    // The first (7, 1) starts the fit and makes one step.
    RunPair(7, 1);
    EXPECT_EQ(states, 1583);
    EXPECT_EQ(lgContinue, 0);
    EXPECT_EQ(iIteration, 1);
    EXPECT_EQ(lgFirstStep, 0);
    EXPECT_EQ(iMaxIteration, 20);
    EXPECT_DOUBLE_EQ(dblChiTolerance, 0.004);
    EXPECT_EQ(iFitRetry, 1);
    EXPECT_EQ(FitPassFlags(1), 1);
    EXPECT_DOUBLE_EQ(SlotFitIndex(18), 18.0);
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(202)], 0);
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(203)], 0);
    EXPECT_GT(dblChiSquare, 0.0);

    int calls = 1;
    // The cap of 40 calls keeps a fit that never leaves 1583 from hanging the test.
    while (states == 1583 && calls < 40) {
        const int16_t before = iIteration;
        RunPair(7, 1);
        ++calls;
        // The call that detects convergence changes the label without stepping, so the count is
        // compared only while the fit is still at 1583.
        if (states == 1583) {
            EXPECT_EQ(iIteration, before + 1) << "one step per call";
        }
    }
    ASSERT_EQ(states, 1585) << "the fit converges before its limit";
    EXPECT_EQ(lgContinue, 0);
    EXPECT_LE(iIteration, 21);
    EXPECT_NEAR(cFitParams.FitParam(2), 60.0, 1e-3);
    EXPECT_NEAR(cFitParams.FitParam(3), 6.0, 1e-3);

    // The next call runs 1585 then 1584 and goes on to 8151; here one label at a time.
    const int16_t steps = iIteration;
    // Calling FTRAN_OPS directly runs one label, which exposes the state between 1585 and 1584;
    // lgContinue = 1 is what would make the driver run on.
    FTRAN_OPS();
    EXPECT_EQ(states, 1584);
    EXPECT_EQ(lgContinue, 1);
    EXPECT_EQ(iIteration, steps);
    FTRAN_OPS();
    EXPECT_EQ(states, 8151);
    EXPECT_EQ(lgContinue, 1);
}

TEST_F(FitControl, FourStepTestStopsTheCallAfterTheFifthStep) {
    // Start exactly on the data: every step has chi-square 0.
    SetStart(500.0, 60.0, 6.0, 20.0);
    for (int call = 1; call <= 5; ++call) {
        CITERATE_FIT(&dblChiSquare);
        ASSERT_EQ(states, 1583) << call;
        EXPECT_EQ(iIteration, call);
    }
    // Five calls made five steps at chi-square 0; the sixth tests first, finds nothing left to
    // gain and leaves iIteration at 5.
    CITERATE_FIT(&dblChiSquare);
    EXPECT_EQ(states, 1585);
    EXPECT_EQ(iIteration, 5) << "the stopping call makes no step";
}

TEST_F(FitControl, OneStepTestAgainstTheStartValueAndThreeCycleGrace) {
    for (int16_t third : {0, 1}) {
        SetUp();
        cFitArrays.lgThirdCycle = third;
        CITERATE_FIT(&dblChiSquare);
        ASSERT_EQ(iIteration, 1);
        // The relative drop is 1000 / 1e6 = 0.001, below the tolerance of 0.004, so the one-step
        // test alone is enough to stop an ordinary fit.
        dblChiSquare = 1e6 * (1.0 - 0.001);  // within 0.4% of the start value 1e6
        CITERATE_FIT(&dblChiSquare);
        if (third) {
            EXPECT_EQ(states, 1583) << "a three-cycle fit's first steps are not tested";
            EXPECT_EQ(iIteration, 2);
            EXPECT_DOUBLE_EQ(dblChiHistory(1), 1e6 * (1.0 - 0.001));
        } else {
            EXPECT_EQ(states, 1585);
            EXPECT_EQ(iIteration, 1);
        }
    }
}

TEST_F(FitControl, IterationLimitEndsTheFit) {
    // With a series or a slot pass the retry count becomes the larger of 3 and its old value plus
    // one: 1 gives 3, 2 gives 3, 5 gives 6. Without either, the fit goes straight to 1584 and the
    // count stays.
    struct Case { int16_t series; int16_t slotPass; int16_t retryBefore; int16_t state; int16_t retryAfter; };
    const Case cases[] = {
        {0, 0, 1, 1584, 1},
        {1, 0, 1, 1585, 3},
        {0, 1, 1, 1585, 3},
        {1, 0, 2, 1585, 3},
        {0, 1, 5, 1585, 6},
    };
    for (const Case& c : cases) {
        SetUp();
        lgSeriesActive = c.series;
        cAnalysisVars.lgSlotPass = c.slotPass;
        CITERATE_FIT(&dblChiSquare);  // starts the fit
        // Set only after the starting call, because starting a fit puts iFitRetry back to 1 and
        // iIteration to its own count.
        iFitRetry = c.retryBefore;
        iIteration = 21;
        // A large last change and a history far from the current chi-square keep both convergence
        // tests quiet, leaving the limit as the only reason to stop.
        dblChiChange = 1.0;
        for (int k = 1; k <= 4; ++k) dblChiHistory(k) = 1e6;
        const double param = cFitParams.FitParam(1);
        CITERATE_FIT(&dblChiSquare);
        EXPECT_EQ(states, c.state);
        EXPECT_EQ(lgContinue, 0);
        EXPECT_EQ(iFitRetry, c.retryAfter);
        EXPECT_EQ(iIteration, 21);
        EXPECT_EQ(cFitParams.FitParam(1), param) << "no step past the limit";
    }
}

TEST_F(FitControl, StepLimitThroughTheDriverIsTwentyOneSteps) {
    // Counts far from converging every time: reset the history before each call so neither
    // test can stop the fit.
    int calls = 0;
    while (states == 1583 && calls < 50) {
        // Skipped before the first call, which starts the fit itself.
        if (iIteration > 0) {
            dblChiChange = 1.0;
            for (int k = 1; k <= 4; ++k) dblChiHistory(k) = 1e6;
        }
        RunPair(7, 1);
        ++calls;
    }
    // The limit of 20 is passed, not just reached: at iIteration 20 one more step is made, and
    // call 22 finds 21 and stops without stepping.
    EXPECT_EQ(iIteration, 21);
    EXPECT_EQ(calls, 22);
    EXPECT_EQ(states, 1584);
}

TEST_F(FitControl, Label1582StepsOnlyWithChoiceOne) {
    states = 1582;
    iIteration = 0;
    iChoice = 1;
    // Entering at 1582 bypasses the start made at 1583, so the limit and the first-step flag are
    // set by hand.
    iMaxIteration = 20;
    lgFirstStep = 1;
    CITERATE_FIT(&dblChiSquare);
    EXPECT_EQ(states, 1582);
    EXPECT_EQ(iIteration, 1);

    iChoice = 701;
    CITERATE_FIT(&dblChiSquare);
    EXPECT_EQ(states, 1585);
    EXPECT_EQ(iIteration, 1);
}

TEST_F(FitControl, DampingIsResetBeforeEveryStepAndKept) {
    CITERATE_FIT(&dblChiSquare);
    EXPECT_DOUBLE_EQ(dblLambda, 0.00009) << "an accepted first step";
    dblLambda = 5.0;
    CITERATE_FIT(&dblChiSquare);
    // Had 5.0 been carried into the step, even a tenfold reduction would leave 0.5, far above this
    // bound.
    EXPECT_LT(dblLambda, 0.0009);
}

TEST(FitFinish, WeightsChiSquareAndKeptBackground) {
    SetFitModelForTesting(GaussPlusConstant);
    const float ys[] = {0.0f, 0.5f, 1.0f, 4.0f, 10.0f};
    for (int i = 1; i <= 5; ++i) {
        YDATA(i) = ys[i - 1];
        // Every residual is exactly 1, which reduces chi-square to the plain sum of the weights.
        cFitMisc.FitCurveWork(i) = ys[i - 1] + 1.0;
    }
    auto& fa = cFitArrays;
    fa.iNumPoints = 5;
    fa.iNumFree = 3;
    fa.ixDebrisAmp = 10; fa.ixDebrisSlope = 11; fa.ixSlicedAmp = 12; fa.ixClumpShift = 13; fa.ixClumpAmp = 14;
    auto& fp = cFitParams;
    // The value -1 marks the fitted parameters, so a restored one is told apart from one left
    // alone.
    for (int k = 10; k <= 14; ++k) fp.FitParam(k) = -1.0;
    fp.dblBkgDebrisAmp = 1.5; fp.dblBkgDebrisSlope = 2.5; fp.dblBkgSlicedAmp = 3.5;
    fp.dblBkgClumpShift = 4.5; fp.dblBkgClumpAmp = 5.5;
    cFitOptions.OptDebris = 'Y';
    cFitOptions.OptBkgRefit = 'N';
    cModelSets.lgConfidenceDue = 0;
    cModelSets.iStatsSlot = 4;
    states = 1584;

    CFIT_FINISH();
    // A weight is 1 / count, but 1 for counts of 1 or less. The last entry is 0.1f because the
    // comparison is exact and the single-precision value differs from the double 0.1.
    const double w[] = {1.0, 1.0, 1.0, 0.25, 0.1f};
    double chi = 0.0;
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(cFitWeights.FitWeight(i), w[i - 1]) << i;
        chi += w[i - 1];
    }
    // The weights sum to 3.35, divided by 5 points less 3 free parameters: about 1.675.
    EXPECT_DOUBLE_EQ(cModelStats.SlotChiSquare(1), chi / 2.0) << "not halved";
    EXPECT_EQ(fp.FitParam(10), 1.5);
    EXPECT_EQ(fp.FitParam(11), 2.5);
    EXPECT_EQ(fp.FitParam(12), 3.5);
    EXPECT_EQ(fp.FitParam(13), 4.5);
    EXPECT_EQ(fp.FitParam(14), -1.0) << "the aggregate amplitude stays as fitted";
    EXPECT_EQ(cModelSets.lgConfidenceDue, 1);
    EXPECT_EQ(cModelSets.iStatsSlot, 1);
    EXPECT_EQ(states, 8151);
    EXPECT_EQ(lgContinue, 1);

    // Refitted with the cycle: the fitted background stays.
    for (int k = 10; k <= 14; ++k) fp.FitParam(k) = -1.0;
    cFitOptions.OptBkgRefit = 'Y';
    CFIT_FINISH();
    for (int k = 10; k <= 14; ++k) EXPECT_EQ(fp.FitParam(k), -1.0);
}

TEST(FitPauseAndChoice, AfterTheBackgroundFit) {
    struct Case { int16_t automatic; int16_t repeat; int16_t cont; int16_t choice; };
    // Only an automatic run or a pending repeat answers the pause itself with choice 2; otherwise
    // iChoice keeps its 77 and lgContinue = 0 waits for the user. The repeat mark is used up
    // either way.
    for (const Case& c : {Case{0, 0, 0, 77}, Case{1, 0, 1, 2}, Case{0, 1, 1, 2}}) {
        cModelSelect.lgAutomatic = c.automatic;
        cPeakMarks.lgRepeatFit = c.repeat;
        iChoice = 77;
        states = 2800;
        CFIT_PAUSE();
        EXPECT_EQ(states, 2850);
        EXPECT_EQ(lgContinue, c.cont);
        EXPECT_EQ(iChoice, c.choice);
        EXPECT_EQ(cPeakMarks.lgRepeatFit, 0);
    }

    iChoice = 1;
    cBkgParams.lgBkgPending = 0;
    CFIT_CHOICE();
    EXPECT_EQ(states, 1900);
    EXPECT_EQ(lgContinue, 0);
    EXPECT_EQ(cBkgParams.lgBkgPending, 1);

    // Anything but 1 accepts the background, including values that no menu entry here uses.
    for (int16_t choice : {2, 0, 9}) {
        iChoice = choice;
        states = 2850;
        CFIT_CHOICE();
        EXPECT_EQ(states, 2900);
        EXPECT_EQ(lgContinue, 1);
    }
}

TEST(FitPauseAndChoice, AcceptingThroughTheDriverGoesOnTo2900) {
    cModelSelect.lgAutomatic = 0;
    states = 2800;
    FTRAN_OPS();
    EXPECT_EQ(states, 2850);
    EXPECT_EQ(lgContinue, 0);
    // (7, 2) at 2850 jumps to 2900 in the driver itself; (99, 1) repeats the background fit.
    RunPair(99, 1);
    EXPECT_EQ(states, 1900);
    EXPECT_EQ(cBkgParams.lgBkgPending, 1);
}

}  // namespace
