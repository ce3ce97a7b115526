#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/marquardt.h"

namespace {

// ---- Stand-in models, written into FitCurveWork/FitDeriv as the real model does ----------------

struct ModelLog {
    std::vector<int> points;        // point of every call, in call order
    std::vector<const double*> vectors;
    std::vector<int16_t> flags;
};
ModelLog gLog;

// Keeps the address of the vector, not its values: the tests only need to tell the accepted
// vector, FitParam, from the trial vector, TrialParam.
void Record(int16_t* point, double* p, int16_t flag) {
    gLog.points.push_back(*point);
    gLog.vectors.push_back(p);
    gLog.flags.push_back(flag);
}

// Gaussian plus constant: p1 height, p2 mean, p3 SD, p4 constant.
void GaussPlusConstant(int16_t* point, double* p, int16_t flag) {
    // p counts from 0 while parameters and derivative rows count from 1, so p[1] is parameter 2
    // and its derivative goes into row 2. Each row is the exact partial derivative; a wrong one
    // would spoil the step direction and the convergence test with it.
    Record(point, p, flag);
    const int i = *point;
    const double x = XDATA(i);
    const double z = (x - p[1]) / p[2];
    const double e = std::exp(-0.5 * z * z);
    cFitMisc.FitCurveWork(i) = p[0] * e + p[3];
    cFitArrays.FitDeriv(1, i) = e;
    cFitArrays.FitDeriv(2, i) = p[0] * e * z / p[2];
    cFitArrays.FitDeriv(3, i) = p[0] * e * z * z / p[2];
    cFitArrays.FitDeriv(4, i) = 1.0;
}

double GaussValue(double x, const double* p) {
    const double z = (x - p[1]) / p[2];
    return p[0] * std::exp(-0.5 * z * z) + p[3];
}

// Fills the fit points with the Gaussian's values at channels 1..n.
void FillGaussData(int n, const double* truth) {
    for (int i = 1; i <= n; ++i) {
        XDATA(i) = static_cast<float>(i);
        // The data are stored in single precision, so even a perfect fit keeps a small rounding
        // residue. The convergence test therefore asks for a tiny chi-square, not for zero.
        YDATA(i) = static_cast<float>(GaussValue(i, truth));
    }
    cFitArrays.iNumPoints = static_cast<int16_t>(n);
}

// Value fixed at y - 1 whatever the parameters, derivative 1 in row 1: the trial moves but its
// chi-square equals that of the accepted vector.
void FlatBelowData(int16_t* point, double* p, int16_t flag) {
    Record(point, p, flag);
    const int i = *point;
    cFitMisc.FitCurveWork(i) = YDATA(i) - 1.0;
    cFitArrays.FitDeriv(1, i) = 1.0;
}

// Like FlatBelowData at the accepted value 3.0, but every move of parameter 1 away from 3.0
// raises the residual steeply: every trial rises.
void RisesWhenMoved(int16_t* point, double* p, int16_t flag) {
    // At 3.0 this gives a residual of 1 and a derivative of 1, so the solver wants to move by 1 /
    // (1 + damping). Any such move makes things worse: a move of 0.1 turns the residual into 1 -
    // 100 = -99.
    Record(point, p, flag);
    const int i = *point;
    cFitMisc.FitCurveWork(i) = YDATA(i) - 1.0 + 1000.0 * std::fabs(p[0] - 3.0);
    cFitArrays.FitDeriv(1, i) = 1.0;
}

// Row 1 a slope, row 2 zero everywhere: parameter 2 has no effect.
void SecondParamInert(int16_t* point, double* p, int16_t flag) {
    Record(point, p, flag);
    const int i = *point;
    cFitMisc.FitCurveWork(i) = p[0] * XDATA(i);
    cFitArrays.FitDeriv(1, i) = XDATA(i);
    cFitArrays.FitDeriv(2, i) = 0.0;
}

// Any trial is not a number.
void NanTrial(int16_t* point, double* p, int16_t flag) {
    Record(point, p, flag);
    const int i = *point;
    // The accepted vector is told from a trial by its address. It must give finite values, or
    // there would be no chi-square to compare the trials with.
    const bool accepted = p == cFitParams.FitParam.v;
    cFitMisc.FitCurveWork(i) = accepted ? YDATA(i) - 1.0 : std::numeric_limits<double>::quiet_NaN();
    cFitArrays.FitDeriv(1, i) = 1.0;
}

void NoRules(double*) {}

// Puts back only the log, the rules and the model type. The other shared blocks keep what the
// previous test left in them, so each test sets the points, the free count and the parameters it
// relies on.
class MarquardtStep : public ::testing::Test {
protected:
    void SetUp() override {
        gLog = ModelLog{};
        // Without this the real parameter rules would run on the made-up vectors. It also removes
        // the recording rules that one test installs.
        SetFitRulesForTesting(NoRules, NoRules);
        cFitArrays.iModelType = 2;  // weight 1 at every point unless a test says otherwise
    }
    void Use(FitModelFn fn) { SetFitModelForTesting(fn); }
    static void SetFlatData(int n, float y) {
        for (int i = 1; i <= n; ++i) {
            XDATA(i) = static_cast<float>(i);
            YDATA(i) = y;
        }
        cFitArrays.iNumPoints = static_cast<int16_t>(n);
    }
};

// Damping is set back to 0.0009 before each step, so every step starts close to a plain
// Gauss-Newton move, and first is left at 0 after the first call so that later steps reuse the
// last evaluation. The start values are off by up to half, as with the constant at 10 instead of
// 20.
TEST_F(MarquardtStep, ConvergesOnAGaussianPlusConstant) {
    Use(GaussPlusConstant);
    cFitArrays.iModelType = 1;
    const double truth[4] = {500.0, 60.0, 6.0, 20.0};
    FillGaussData(128, truth);
    cFitArrays.iNumFree = 4;
    cFitParams.FitParam(1) = 400.0;
    cFitParams.FitParam(2) = 57.0;
    cFitParams.FitParam(3) = 8.0;
    cFitParams.FitParam(4) = 10.0;

    double chi = 0.0;
    int16_t first = 1;
    double previous = std::numeric_limits<double>::infinity();
    for (int step = 0; step < 30; ++step) {
        double lambda = 0.0009;
        CFIT_ITERATE(&lambda, &chi, &first);
        EXPECT_EQ(first, 0);
        EXPECT_LE(chi, previous) << "an accepted step never raises the chi-square";
        previous = chi;
    }
    EXPECT_NEAR(cFitParams.FitParam(1), 500.0, 1e-3);
    EXPECT_NEAR(cFitParams.FitParam(2), 60.0, 1e-5);
    EXPECT_NEAR(cFitParams.FitParam(3), 6.0, 1e-5);
    EXPECT_NEAR(cFitParams.FitParam(4), 20.0, 1e-4);
    EXPECT_LT(chi, 1e-8);
    for (int j = 1; j <= 4; ++j) EXPECT_GT(cFitParams.FitParamError(j), 0.0) << j;
}

// Four points and four free parameters leave 4 - 4 = 0 degrees of freedom, by which the chi-square
// would be divided. The call sets the chi-square to 0 and leaves the rest alone; first stays 1, so
// the next call still counts as the first.
TEST_F(MarquardtStep, FirstCallWithoutDegreesOfFreedomReturnsAtOnce) {
    Use(GaussPlusConstant);
    SetFlatData(4, 10.0f);
    cFitArrays.iNumFree = 4;
    cFitParams.FitParam(1) = 7.0;
    double lambda = 0.0009, chi = 123.0;
    int16_t first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    EXPECT_EQ(chi, 0.0);
    EXPECT_EQ(lambda, 0.0009);
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(gLog.points.empty());
    EXPECT_EQ(cFitParams.FitParam(1), 7.0);
}

// An equal chi-square counts as success, so a fit on a flat stretch goes on instead of using up
// its trials. An accepted trial is copied into FitParam, and the damping is divided by 10 for the
// next step.
TEST_F(MarquardtStep, TrialWithEqualChiSquareIsAccepted) {
    Use(FlatBelowData);
    SetFlatData(10, 5.0f);
    cFitArrays.iNumFree = 1;
    cFitParams.FitParam(1) = 2.0;
    double lambda = 0.0009, chi = 0.0;
    int16_t first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    // Halved reduced chi-square: 0.5 * 10 * 1 / 9.
    EXPECT_DOUBLE_EQ(chi, 0.5 * 10.0 / 9.0);
    EXPECT_DOUBLE_EQ(lambda, 0.0009 / 10.0);
    EXPECT_NE(cFitParams.FitParam(1), 2.0);  // moved to the trial
    EXPECT_EQ(cFitParams.FitParam(1), cFitParams.TrialParam(1));
}

// Each rejected trial multiplies the damping by 10: 0.0009, 0.009, 0.09, 0.9 and 9. After the
// fifth the call gives up and reports it by a damping of 0, which is what a caller has to test,
// since the chi-square returned belongs to the last rejected trial.
TEST_F(MarquardtStep, FiveRisingTrialsGiveUpWithParametersUnchanged) {
    Use(RisesWhenMoved);
    SetFlatData(16, 8.0f);
    cFitArrays.iNumFree = 1;
    cFitParams.FitParam(1) = 3.0;
    cFitParams.FitParamError(1) = 0.25;
    double lambda = 0.0009, chi = 0.0;
    int16_t first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    EXPECT_EQ(lambda, 0.0);
    EXPECT_EQ(cFitParams.FitParam(1), 3.0);
    EXPECT_EQ(cFitParams.FitParamError(1), 0.25);
    // One ascending pass at the accepted vector, then five trial passes.
    EXPECT_EQ(gLog.points.size(), 16u * 6u);
    // The chi-square returned is the fifth trial's, whose move is Beta / Alpha / (1 + 9) = 0.1.
    const double r = 1.0 - 1000.0 * 0.1;
    EXPECT_NEAR(chi, 0.5 * 16.0 * r * r / 15.0, 1e-6);
    // FitCurveWork holds that rejected trial, and the next call accumulates from it.
    EXPECT_NEAR(cFitMisc.FitCurveWork(1), 7.0 + 100.0, 1e-9);
    EXPECT_EQ(first, 0);
}

// The first call evaluates the accepted vector upward and then the trial downward. Once a trial is
// accepted, its values and derivatives are still in the work arrays, so the next call needs no
// pass of its own at the accepted vector. Anything that overwrites those arrays between two calls
// must set first back to 1.
TEST_F(MarquardtStep, LaterCallsReuseTheLastEvaluationAndTrialsRunDownward) {
    Use(FlatBelowData);
    SetFlatData(6, 5.0f);
    cFitArrays.iNumFree = 1;
    double lambda = 0.0009, chi = 0.0;
    int16_t first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    const std::vector<int> firstCall = gLog.points;
    EXPECT_EQ(firstCall, (std::vector<int>{1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1}));
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(gLog.vectors[k], cFitParams.FitParam.v);
    for (size_t k = 6; k < 12; ++k) EXPECT_EQ(gLog.vectors[k], cFitParams.TrialParam.v);

    gLog = ModelLog{};
    const double chiBefore = chi;
    lambda = 0.0009;
    CFIT_ITERATE(&lambda, &chi, &first);
    // No pass at the accepted vector: only the trial, descending.
    EXPECT_EQ(gLog.points, (std::vector<int>{6, 5, 4, 3, 2, 1}));
    EXPECT_DOUBLE_EQ(chi, chiBefore);
}

// Above a count of 1 the weight is 2/y - 1/y², for example 2/4 - 1/16 = 0.4375 at y = 4. At 1 and
// below it is 1, which also keeps an empty channel from dividing by zero. Types 1 and 3 use this
// rule, types 2 and 4 weight all points alike.
TEST_F(MarquardtStep, PointWeightsFollowTheCountsForCycleModels) {
    Use(FlatBelowData);
    const float ys[] = {0.5f, 1.0f, 4.0f, 0.0f, 100.0f};
    for (int i = 1; i <= 5; ++i) {
        XDATA(i) = static_cast<float>(i);
        YDATA(i) = ys[i - 1];
    }
    cFitArrays.iNumPoints = 5;
    cFitArrays.iNumFree = 1;
    // Stale values, so that the zeros expected past the fifth point show that the call clears the
    // rest of the array.
    for (int i = 1; i <= kChannels; ++i) cFitParams.StepWeight(i) = 9.0;

    struct Case { int16_t type; double w[5]; };
    const Case cases[] = {
        {1, {1.0, 1.0, 0.4375, 1.0, static_cast<float>(2.0 / 100 - 1.0 / 10000)}},
        {3, {1.0, 1.0, 0.4375, 1.0, static_cast<float>(2.0 / 100 - 1.0 / 10000)}},
        {2, {1, 1, 1, 1, 1}},
        {4, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        cFitArrays.iModelType = c.type;
        double lambda = 0.0009, chi = 0.0;
        int16_t first = 1;
        CFIT_ITERATE(&lambda, &chi, &first);
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(cFitParams.StepWeight(i), c.w[i - 1]) << c.type << " " << i;
        EXPECT_EQ(cFitParams.StepWeight(6), 0.0);
        EXPECT_EQ(cFitParams.StepWeight(513), 0.0);
    }
}

// The column of zeros would put a 0 on the diagonal, by which the normalised matrix is divided. A
// floor of 1e-35 takes its place: the parameter gets no push and stays at 42, the other one is
// solved as if alone, and the error becomes the root of 1 / 1e-35.
TEST_F(MarquardtStep, ParameterWithoutEffectStaysAndGetsTheHugeError) {
    Use(SecondParamInert);
    for (int i = 1; i <= 20; ++i) {
        XDATA(i) = static_cast<float>(i);
        YDATA(i) = static_cast<float>(3.0 * i);
    }
    cFitArrays.iNumPoints = 20;
    cFitArrays.iNumFree = 2;
    cFitParams.FitParam(1) = 2.0;
    cFitParams.FitParam(2) = 42.0;
    double lambda = 0.0009, chi = 0.0;
    int16_t first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    EXPECT_DOUBLE_EQ(lambda, 0.00009);  // accepted at the first damping
    EXPECT_EQ(cFitParams.Alpha(2, 2), 1e-35);
    EXPECT_EQ(cFitParams.CurvArray(1, 2), 0.0);
    EXPECT_EQ(cFitParams.CurvArray(2, 1), 0.0);
    EXPECT_EQ(cFitParams.TrialParam(2), 42.0);
    EXPECT_EQ(cFitParams.FitParam(2), 42.0);
    // Its error is that of the undamped matrix, whatever damping the step was accepted at.
    EXPECT_NEAR(cFitParams.FitParamError(2) / std::sqrt(1e35), 1.0, 1e-12);
    EXPECT_GT(cFitParams.FitParam(1), 2.0);
}

// One accepted vector and five rejected trials make six calls. Both rule slots record into the
// same list, so the count also shows that only one of them runs for a vector of this model type.
TEST_F(MarquardtStep, RulesRunOnTheAcceptedAndEveryTrialVector) {
    // Static so that the lambdas can reach it without a capture. It outlives the test, hence the
    // clear before use.
    static std::vector<const double*> seen;
    seen.clear();
    SetFitRulesForTesting([](double* v) { seen.push_back(v); }, [](double* v) { seen.push_back(v); });
    Use(RisesWhenMoved);
    SetFlatData(8, 8.0f);
    cFitArrays.iNumFree = 1;
    cFitParams.FitParam(1) = 3.0;
    double lambda = 0.0009, chi = 0.0;
    int16_t first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], cFitParams.FitParam.v);
    for (size_t k = 1; k < 6; ++k) EXPECT_EQ(seen[k], cFitParams.TrialParam.v);
}

// With one free parameter the solver moves only entry 1 of the trial vector, yet the model may
// read the tied entries further up. They must be filled before the first trial: the G2 width from
// the G1 width in parameter 3, the four S-phase entries with 0.
TEST_F(MarquardtStep, TiedTrialEntriesArePrefilled) {
    Use(FlatBelowData);
    SetFlatData(8, 5.0f);
    cFitArrays.iNumFree = 1;
    auto& fa = cFitArrays;
    fa.iModelType = 1;
    fa.cModelLetter = 'T';
    fa.lgThirdCycle = 1;
    fa.ixG2SD = 10; fa.ixSQuad = 11; fa.ixSLin = 12; fa.ixAS1 = 13; fa.ixBS1 = 14;
    cFitParams.FitParam(3) = 4.5;
    for (int k = 10; k <= 14; ++k) cFitParams.TrialParam(k) = 99.0;
    double lambda = 0.0009, chi = 0.0;
    int16_t first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    EXPECT_EQ(cFitParams.TrialParam(10), 4.5);
    for (int k = 11; k <= 14; ++k) EXPECT_EQ(cFitParams.TrialParam(k), 0.0) << k;

    fa.iModelType = 4;
    fa.ixClumpAmp = 6; fa.ixClumpShift = 7;
    cFitParams.FitParam(6) = 0.25;
    cFitParams.FitParam(7) = -2.0;
    // Set back to 1 so that the call starts afresh for the new model type.
    first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    EXPECT_EQ(cFitParams.TrialParam(6), 0.25);
    EXPECT_EQ(cFitParams.TrialParam(7), -2.0);

    // A cycle with refitted background (type 3) takes both blocks: the tied cycle entries and the
    // aggregate entries, so no trial reads a stale aggregate shift.
    fa.iModelType = 3;
    for (int k : {6, 7, 10, 11, 12, 13, 14}) cFitParams.TrialParam(k) = 99.0;
    cFitParams.FitParam(6) = 0.5;
    cFitParams.FitParam(7) = 3.0;
    first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    EXPECT_EQ(cFitParams.TrialParam(10), 4.5);
    for (int k = 11; k <= 14; ++k) EXPECT_EQ(cFitParams.TrialParam(k), 0.0) << k;
    EXPECT_EQ(cFitParams.TrialParam(6), 0.5);
    EXPECT_EQ(cFitParams.TrialParam(7), 3.0);
}

// The flag reaches the model only during trial passes, and only when the nuclei are sliced and the
// type is not 1. The pass at the accepted vector always gets 0.
TEST_F(MarquardtStep, UpdateFlagOnlyForSlicedNucleiOutsideCycleOnlyModels) {
    Use(FlatBelowData);
    SetFlatData(4, 5.0f);
    cFitArrays.iNumFree = 1;
    struct Case { int16_t type; char sliced; int16_t flag; };
    for (const Case& c : {Case{1, 'Y', 0}, Case{3, 'Y', 1}, Case{2, 'Y', 1}, Case{3, 'N', 0}}) {
        gLog = ModelLog{};
        cFitArrays.iModelType = c.type;
        cFitArrays.cSlicedNuclei = c.sliced;
        double lambda = 0.0009, chi = 0.0;
        int16_t first = 1;
        CFIT_ITERATE(&lambda, &chi, &first);
        // Four points upward and four downward: this model's first trial is accepted, so there is
        // just one trial pass.
        ASSERT_EQ(gLog.flags.size(), 8u);
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(gLog.flags[k], 0);
        for (size_t k = 4; k < 8; ++k) EXPECT_EQ(gLog.flags[k], c.flag) << c.type << c.sliced;
    }
}

// The matrix has room for 25 by 25 = 625 entries, and a 26th parameter would be written past its
// rows. The 100 points leave enough degrees of freedom, so it is the parameter count alone that
// makes the call return early.
TEST_F(MarquardtStep, MoreThanTwentyFiveFreeParametersAreRefused) {
    Use(GaussPlusConstant);
    SetFlatData(100, 5.0f);
    cFitArrays.iNumFree = 26;
    for (int k = 1; k <= 28; ++k) cFitParams.FitParam(k) = k;
    double lambda = 0.0009, chi = 7.0;
    int16_t first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    EXPECT_EQ(chi, 0.0);
    EXPECT_EQ(lambda, 0.0009);
    EXPECT_TRUE(gLog.points.empty());
    for (int k = 1; k <= 28; ++k) EXPECT_EQ(cFitParams.FitParam(k), k);

    // The inversion leaves the matrix alone as well.
    for (int k = 0; k < 625; ++k) cFitParams.CurvArray.v[k] = 1.0 + k;
    CINVERT_MATRIX();
    for (int k = 0; k < 625; ++k) EXPECT_EQ(cFitParams.CurvArray.v[k], 1.0 + k);
}

// A comparison with a value that is not a number is false, so acceptance has to be asked as "not
// larger than before"; asking for a rise and accepting otherwise would let such a trial through.
// All five trials are used up and the parameter stays.
TEST_F(MarquardtStep, TrialThatIsNotANumberIsNeverAccepted) {
    Use(NanTrial);
    SetFlatData(8, 5.0f);
    cFitArrays.iNumFree = 1;
    cFitParams.FitParam(1) = 1.5;
    double lambda = 0.0009, chi = 0.0;
    int16_t first = 1;
    CFIT_ITERATE(&lambda, &chi, &first);
    EXPECT_EQ(lambda, 0.0);
    EXPECT_EQ(cFitParams.FitParam(1), 1.5);
    EXPECT_EQ(gLog.points.size(), 8u * 6u);
}

// Ten times zero is zero, and a value that is not a number stays one, so each further trial would
// repeat the first. The call gives up after a single trial pass, 8 + 8 = 16 model calls, with the
// usual damping of 0.
TEST_F(MarquardtStep, DampingThatCannotGrowGivesUpAtTheFirstRise) {
    Use(RisesWhenMoved);
    SetFlatData(8, 8.0f);
    cFitArrays.iNumFree = 1;
    cFitParams.FitParam(1) = 3.0;
    for (double start : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        gLog = ModelLog{};
        double lambda = start, chi = 0.0;
        int16_t first = 1;
        CFIT_ITERATE(&lambda, &chi, &first);
        EXPECT_EQ(lambda, 0.0);
        EXPECT_EQ(gLog.points.size(), 16u);  // accepted pass and one trial
        EXPECT_EQ(cFitParams.FitParam(1), 3.0);
    }
}

// Only the leading block of iNumFree rows and columns is inverted, in place. A block of zeros has
// no inverse and is left as zeros, and entry (4, 4), stored at index 3 * 25 + 3, lies outside the
// block of three and keeps its value.
TEST(MarquardtInversion, OneByOneAndZeroBlocks) {
    cFitArrays.iNumFree = 1;
    cFitParams.CurvArray(1, 1) = 4.0;
    cFitParams.CurvArray(2, 2) = 7.0;  // outside the block: untouched
    CINVERT_MATRIX();
    EXPECT_EQ(cFitParams.CurvArray(1, 1), 0.25);
    EXPECT_EQ(cFitParams.CurvArray(2, 2), 7.0);

    cFitArrays.iNumFree = 3;
    for (int k = 0; k < 625; ++k) cFitParams.CurvArray.v[k] = 0.0;
    cFitParams.CurvArray(4, 4) = 3.0;
    CINVERT_MATRIX();
    for (int k = 0; k < 625; ++k) EXPECT_EQ(cFitParams.CurvArray.v[k], k == 3 * 25 + 3 ? 3.0 : 0.0);
}

// The first diagonal entry is 0, so elimination without exchanging rows or columns would divide by
// zero at once. The exchanges must also be undone at the end, or the product below would come out
// as a permuted identity.
TEST(MarquardtInversion, GeneralBlockNeedingInterchangesIsInverted) {
    // Column-major storage: (row r, column c) is element (c - 1) * 25 + r.
    const double m[4][4] = {{0, 2, 1, 0}, {3, 0, 0, 1}, {1, 1, 5, 2}, {0, 4, 1, 6}};
    cFitArrays.iNumFree = 4;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) cFitParams.CurvArray(r, c) = m[r - 1][c - 1];
    EXPECT_EQ(&cFitParams.CurvArray(2, 1), &cFitParams.CurvArray.v[1]);
    EXPECT_EQ(&cFitParams.CurvArray(1, 2), &cFitParams.CurvArray.v[25]);
    CINVERT_MATRIX();
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            double s = 0.0;
            // Multiplies by the original m because the inverse has overwritten it in CurvArray.
            for (int k = 1; k <= 4; ++k) s += m[r - 1][k - 1] * cFitParams.CurvArray(k, c);
            EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
        }
    }
}

// Both sums run over iNumPoints squared residuals, here 1, 4 and 0, and differ in the weights
// used. The argument is only the divisor: 5 * 0.5 / 2 = 1.25 for the fit. Unlike the value
// CFIT_ITERATE returns, neither is halved. A divisor of zero or less, or a null pointer, gives 0.
TEST(MarquardtChiSquare, SumsWithTheirWeightsAndRefuseEmptyCounts) {
    cFitArrays.iNumPoints = 3;
    const float y[] = {10, 20, 30};
    const double f[] = {9, 22, 30};
    for (int i = 1; i <= 3; ++i) {
        YDATA(i) = y[i - 1];
        cFitMisc.FitCurveWork(i) = f[i - 1];
        cFitParams.StepWeight(i) = 0.5;
        cFitWeights.FitWeight(i) = 2.0;
    }
    YDATA(4) = 1000.0f;  // past the points: not summed
    EXPECT_DOUBLE_EQ(CCHISQ_FIT(2), (1 + 4) * 0.5 / 2);
    int16_t n = 5;
    EXPECT_DOUBLE_EQ(CCHISQ_DATA(&n), (1 + 4) * 2.0 / 5);
    EXPECT_EQ(CCHISQ_FIT(0), 0.0);
    EXPECT_EQ(CCHISQ_FIT(-3), 0.0);
    n = 0;
    EXPECT_EQ(CCHISQ_DATA(&n), 0.0);
    n = -1;
    EXPECT_EQ(CCHISQ_DATA(&n), 0.0);
    EXPECT_EQ(CCHISQ_DATA(nullptr), 0.0);
}

}  // namespace
