#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/modelfunc.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

namespace {

using Vec = std::array<double, 29>;  // element k is parameter k; element 0 unused

// Table value of exp(-z^2/2) by the model's own index rule.
double TableGauss(double z) { return ExpTable(static_cast<int>(z * z * 111.11111 + 1.5)); }

// One model configuration: the index layout and a vector. Indices are handed out like the
// start estimates do (free upward, tied downward) so that every row has its own place.
struct ModelCase {
    std::string name;
    Vec p{};
    std::map<int, double> step;  // path half-length per free parameter
    std::set<int> moving;        // means and SDs: their Gaussians move along the path
    std::vector<int> skipRows;   // rows whose analytic value deliberately ignores part of the model
    std::vector<double> xs;      // evaluation points
    // Fixed ratios of the ties (the model's derivative factors r*) at the base vector.
    double rG2 = 0, rOvl = 0, rA1 = 0, rA2 = 0, rB1 = 0, rB2 = 0;
};

struct Allocator {
    int f = 6, x = 28;
    ModelCase* c;
    void Free(int16_t& ix, double value, double step, bool moves = false) {
        ix = static_cast<int16_t>(f++);
        c->p[ix] = value;
        c->step[ix] = step;
        if (moves) c->moving.insert(ix);
    }
    void Tied(int16_t& ix, double value) {
        ix = static_cast<int16_t>(x--);
        c->p[ix] = value;
    }
    void Done() { cFitArrays.iNumFree = static_cast<int16_t>(f - 1); }
};

void AddPeakPoints(std::vector<double>& xs, double mean, double sd) {
    for (double k : {-2.7, -1.6, -0.7, 0.3, 1.1, 2.3}) {
        const double x = mean + k * sd;
        if (x >= 1 && x <= 512) xs.push_back(x);
    }
}

// Smooth aggregate, debris and sliced-nuclei shapes so that the background rows have
// something to differentiate.
void FillBackgroundShapes() {
    auto& ca = cCurveArrays;
    for (int j = 1; j <= 538; ++j) {
        const double u = j;
        ca.AggDoublet(j) = static_cast<float>(40.0 * std::exp(-0.5 * std::pow((u - 200.0) / 30.0, 2)) + 1.0);
        ca.AggTriplet(j) = static_cast<float>(15.0 * std::exp(-0.5 * std::pow((u - 300.0) / 40.0, 2)) + 0.5);
        ca.AggQuadA(j) = static_cast<float>(6.0 * std::exp(-0.5 * std::pow((u - 400.0) / 45.0, 2)) + 0.2);
        ca.AggQuadB(j) = static_cast<float>(5.0 * std::exp(-0.5 * std::pow((u - 380.0) / 50.0, 2)) + 0.1);
    }
    for (int j = 1; j <= kChannels; ++j) {
        ca.DebrisSum(j) = static_cast<float>(50.0 + 0.1 * j);
        ca.DebrisMeanCh(j) = static_cast<float>(30.0 + 0.05 * j);
        ca.SlicedFraction(j) = 0.3f;
        SlicedShape(j) = static_cast<float>(20.0 * std::exp(-j / 80.0));
    }
}

// Cycle parameters shared by the cases: diploid G1 at 60 (CV 4%), G2 at 117.
void DiploidPeaks(Allocator& a, ModelCase& c, bool g2SDFree, bool g2MeanFree, int sOrder) {
    auto& fa = cFitArrays;
    c.p[1] = 1000;
    c.step[1] = 100;
    c.p[2] = 60;
    c.step[2] = 1.2;
    c.p[3] = 2.4;
    c.step[3] = 0.48;
    c.moving = {2, 3};
    c.p[4] = 300;
    c.step[4] = 30;
    // The S level is kept tiny: the analytic G1/G2 rows leave out how the broadened S phase moves
    // with the peak means and SDs, and a small level keeps that part below the tolerance.
    c.p[5] = 1e-3;
    c.step[5] = 1e-4;
    if (sOrder >= 1) a.Free(fa.ixSLin, 1e-6, 1e-7); else a.Tied(fa.ixSLin, 0);
    if (sOrder == 2) a.Free(fa.ixSQuad, 1e-9, 1e-10); else a.Tied(fa.ixSQuad, 0);
    if (g2SDFree) a.Free(fa.ixG2SD, 4.5, 0.9, true); else a.Tied(fa.ixG2SD, 0);
    if (g2MeanFree) a.Free(fa.ixG2Mean, 117, 2.25, true); else a.Tied(fa.ixG2Mean, 117);
    c.rG2 = 117.0 / 60.0;
    if (!g2SDFree) c.p[fa.ixG2SD] = 2.4 * c.rG2;
    cDataVars.dblG2G1Ratio = 1.95;
    AddPeakPoints(c.xs, 60, 2.4);
    AddPeakPoints(c.xs, 117, c.p[fa.ixG2SD]);
    for (double x : {78.3, 91.7, 101.2}) c.xs.push_back(x);  // S phase
}

void AneuploidCycles(Allocator& a, ModelCase& c, bool a1SDFree, bool third) {
    auto& fa = cFitArrays;
    fa.cModelLetter = 'T';
    a.Free(fa.ixA1Height, 500, 50);
    a.Free(fa.ixA1Mean, 90, 1.8, true);
    a.Free(fa.ixA2Height, 150, 15);
    a.Free(fa.ixAS0, 1e-3, 1e-4);
    a.Free(fa.ixAS1, 1e-6, 1e-7);
    c.rA1 = 90.0 / 60.0;
    if (a1SDFree) a.Free(fa.ixA1SD, 3.3, 0.66, true); else a.Tied(fa.ixA1SD, 2.4 * c.rA1);
    a.Free(fa.ixA2Mean, 175.5, 3.5, true);
    c.rA2 = 175.5 / 90.0;
    AddPeakPoints(c.xs, 90, c.p[fa.ixA1SD]);
    AddPeakPoints(c.xs, 175.5, c.p[fa.ixA1SD] * c.rA2);
    fa.lgThirdCycle = third ? 1 : 0;
    if (third) {
        a.Free(fa.ixB1Height, 200, 20);
        a.Free(fa.ixB1Mean, 150, 3, true);
        a.Free(fa.ixB2Height, 60, 6);
        a.Free(fa.ixBS0, 1e-3, 1e-4);
        a.Free(fa.ixBS1, 1e-6, 1e-7);
        a.Free(fa.ixB2Mean, 292.5, 5, true);
        c.rB1 = 150.0 / 90.0;
        c.rB2 = 292.5 / 90.0;
        AddPeakPoints(c.xs, 150, c.p[fa.ixA1SD] * c.rB1);
        AddPeakPoints(c.xs, 292.5, c.p[fa.ixA1SD] * c.rB2);
    }
}

void BackgroundTerms(Allocator& a, ModelCase& c, bool sliced, bool shiftFree) {
    auto& fa = cFitArrays;
    FillBackgroundShapes();
    a.Free(fa.ixDebrisAmp, 2.0, 0.2);
    a.Free(fa.ixDebrisSlope, 1.5, 0.15, true);
    a.Free(fa.ixClumpAmp, 0.4, 0.04);
    if (sliced) {
        fa.cSlicedNuclei = 'Y';
        a.Free(fa.ixSlicedAmp, 3.0, 0.3);
    } else {
        fa.cSlicedNuclei = 'N';
        a.Tied(fa.ixSlicedAmp, 0);
    }
    if (shiftFree) a.Free(fa.ixClumpShift, 2.2, 0.0); else a.Tied(fa.ixClumpShift, 0.0);
    for (double x : {5.3, 22.4, 140.6, 230.2, 351.7}) c.xs.push_back(x);
}

void NoisePeak(Allocator& a, ModelCase& c) {
    auto& fa = cFitArrays;
    a.Free(fa.ixNoisePkHeight, 400, 40);
    a.Free(fa.ixNoisePkMean, 20, 0.6, true);
    a.Free(fa.ixNoisePkSD, 3, 0.6, true);
    AddPeakPoints(c.xs, 20, 3);
}

// The tied SDs, derived SDs, aggregate coefficients and derivative factors that the tie rules
// would leave for vector q, with the ratios r* held at their base values (the model treats
// them as constants within a pass).
void Prepare(const ModelCase& c, Vec& q) {
    auto& fa = cFitArrays;
    auto& f = gModelFactors;
    if (fa.ixG2SD > fa.iNumFree) q[fa.ixG2SD] = q[3] * c.rG2;
    if (fa.cModelLetter == 'O' && fa.ixOvlSD > fa.iNumFree) q[fa.ixOvlSD] = q[3] * c.rOvl;
    f = ModelFactors{};
    f.rG2 = c.rG2;
    f.rOvl = c.rOvl;
    f.rA1 = c.rA1;
    f.rA2 = c.rA2;
    f.rB1 = c.rB1;
    f.rB2 = c.rB2;
    f.kG1 = q[1] / q[3];
    if (fa.ixG2SD) f.kG2 = q[4] / q[fa.ixG2SD];
    if (fa.ixOvlSD) f.kOvl = q[fa.ixOvlHeight] / q[fa.ixOvlSD];
    if (fa.cModelLetter == 'T') {
        if (fa.ixA1SD > fa.iNumFree) q[fa.ixA1SD] = q[3] * c.rA1;
        fa.dblA2SD = q[fa.ixA1SD] * c.rA2;
        fa.dblB1SD = q[fa.ixA1SD] * c.rB1;
        fa.dblB2SD = q[fa.ixA1SD] * c.rB2;
        f.kA1 = q[fa.ixA1Height] / q[fa.ixA1SD];
        f.kA2 = q[fa.ixA2Height] / fa.dblA2SD;
        if (fa.lgThirdCycle) {
            f.kB1 = q[fa.ixB1Height] / fa.dblB1SD;
            f.kB2 = q[fa.ixB2Height] / fa.dblB2SD;
        }
    }
    if (fa.ixClumpAmp >= 1 && fa.ixClumpAmp <= fa.iNumFree) {
        const double a = q[fa.ixClumpAmp];
        auto& ca = cCurveArrays;
        ca.AggCoef(1) = static_cast<float>(1.66 * a * a);
        ca.AggCoef(2) = static_cast<float>(2.0 * a * ca.AggCoef(1));
        ca.AggCoef(3) = 1.1f * ca.AggCoef(2);
        ca.AggDCoef(1) = static_cast<float>(3.33 * a);
        ca.AggDCoef(2) = static_cast<float>(6.0 * ca.AggCoef(1));
        ca.AggDCoef(3) = 1.1f * ca.AggDCoef(2);
    }
}

// Model value and row k at x for vector p (ties applied through Prepare).
struct Eval {
    double value;
    double row;
};
Eval Evaluate(const ModelCase& c, Vec p, double x, int k) {
    Prepare(c, p);
    XDATA(7) = static_cast<float>(x);
    int16_t point = 7;
    std::array<double, 28> v;
    for (int i = 1; i <= 28; ++i) v[i - 1] = p[i];
    CFIT_MODEL(&point, v.data(), 0);
    return {cFitMisc.FitCurveWork(7), k ? cFitArrays.FitDeriv(k, 7) : 0.0};
}

// Checks row k at x: the change of the model along parameter k over [p - h, p + h] against the
// integral of the analytic row over the same path (Simpson, 8 panels). Integrating the row
// removes the truncation error of a plain difference quotient. Along a height, level or
// amplitude the table entries do not change, so the two must agree to rounding (the clumping
// amplitude to the 0.3 % by which 3.33 a differs from the derivative of 1.66 a^2). Along a mean
// or SD what remains is the table quantisation (about 0.23 % of a Gaussian's value at each end)
// and the small jumps where a component crosses its cut-off; the tolerance covers those.
void CheckRow(const ModelCase& c, int k, double x, double heightSum) {
    const double h = c.step.at(k);
    Vec lo = c.p, hi = c.p;
    lo[k] -= h;
    hi[k] += h;
    const Eval fl = Evaluate(c, lo, x, k), fh = Evaluate(c, hi, x, k);
    double integral = 0.0, absIntegral = 0.0;
    const int n = 8;
    for (int s = 0; s <= n; ++s) {
        Vec q = c.p;
        q[k] += -h + 2.0 * h * s / n;
        const double w = (s == 0 || s == n) ? 1.0 : (s % 2 ? 4.0 : 2.0);
        const double r = Evaluate(c, q, x, k).row;
        integral += w * r;
        absIntegral += w * std::fabs(r);
    }
    integral *= 2.0 * h / (3.0 * n);
    absIntegral *= 2.0 * h / (3.0 * n);
    const double change = fh.value - fl.value;
    double tol;
    if (c.moving.count(k))
        tol = 0.003 * (std::fabs(fh.value) + std::fabs(fl.value)) + 0.003 * absIntegral + 3e-4 * heightSum;
    else if (k == cFitArrays.ixClumpAmp)
        tol = 0.005 * absIntegral + 1e-9;
    else
        tol = 1e-6 * absIntegral + 1e-6 * (std::fabs(fh.value) + std::fabs(fl.value)) * 1e-6 + 1e-12;
    EXPECT_NEAR(change, integral, tol) << c.name << ": row " << k << " at x = " << x;
}

class ModelDerivatives : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { CINIT_COMPUTE(); }
};

ModelCase BuildCase(int id) {
    auto& fa = cFitArrays;
    ModelCase c;
    Allocator a{6, 28, &c};
    switch (id) {
        case 0:  // one cycle, everything free, quadratic S phase
            c.name = "N free G2, S order 2";
            fa.iModelType = 1;
            fa.cModelLetter = 'N';
            DiploidPeaks(a, c, true, true, 2);
            break;
        case 1:  // G2 SD tied to the G1 CV: its derivative goes to the G1 SD row
            c.name = "N tied G2 SD and mean";
            fa.iModelType = 1;
            fa.cModelLetter = 'N';
            DiploidPeaks(a, c, false, false, 1);
            break;
        case 2:  // added peak with its SD tied to the G1 CV
            c.name = "O tied added SD";
            fa.iModelType = 1;
            fa.cModelLetter = 'O';
            DiploidPeaks(a, c, true, true, 1);
            a.Free(fa.ixOvlHeight, 250, 25);
            a.Free(fa.ixOvlMean, 85, 1.5, true);
            c.rOvl = 85.0 / 60.0;
            a.Tied(fa.ixOvlSD, 2.4 * c.rOvl);
            AddPeakPoints(c.xs, 85, 2.4 * c.rOvl);
            break;
        case 3:
            c.name = "O free added SD";
            fa.iModelType = 1;
            fa.cModelLetter = 'O';
            DiploidPeaks(a, c, true, true, 0);
            a.Free(fa.ixOvlHeight, 250, 25);
            a.Free(fa.ixOvlMean, 40, 1.5, true);
            a.Free(fa.ixOvlSD, 3.0, 0.6, true);
            AddPeakPoints(c.xs, 40, 3.0);
            break;
        case 4:  // synchronous S peak: lives inside the broadened S phase
            c.name = "S synchronous peak";
            fa.iModelType = 1;
            fa.cModelLetter = 'S';
            DiploidPeaks(a, c, true, true, 1);
            a.Free(fa.ixOvlHeight, 200, 20);
            a.Free(fa.ixOvlMean, 88, 1.5, true);
            a.Free(fa.ixOvlSD, 9.0, 1.5, true);
            AddPeakPoints(c.xs, 88, 9.0);
            // The synchronous peak is broadened with strips placed between the G1 and G2 means,
            // and its analytic rows leave that geometry out; only its own rows and the
            // linear ones are compared here (the plain letters cover the peak rows).
            c.skipRows = {2, 3, fa.ixG2Mean, fa.ixG2SD};
            break;
        case 5:
            c.name = "T two cycles, free A1 SD";
            fa.iModelType = 1;
            DiploidPeaks(a, c, true, true, 1);
            AneuploidCycles(a, c, true, false);
            break;
        case 6:
            c.name = "T three cycles, tied A1 SD";
            fa.iModelType = 1;
            DiploidPeaks(a, c, false, true, 1);
            AneuploidCycles(a, c, false, true);
            break;
        case 7:
            c.name = "N with background terms";
            fa.iModelType = 3;
            fa.cModelLetter = 'N';
            DiploidPeaks(a, c, true, true, 1);
            BackgroundTerms(a, c, true, false);
            break;
        case 8:  // sliced nuclei weighted by the aneuploid share
            c.name = "T three cycles with background, sliced factor";
            fa.iModelType = 3;
            DiploidPeaks(a, c, true, true, 1);
            AneuploidCycles(a, c, true, true);
            BackgroundTerms(a, c, true, false);
            cCurveArrays.SlicedFactor = 1.7f;
            break;
        case 9:
            c.name = "background only";
            a.f = 1;
            fa.iModelType = 2;
            BackgroundTerms(a, c, true, true);
            break;
        case 10:
            c.name = "background with the peak in the noise";
            a.f = 1;
            fa.iModelType = 4;
            BackgroundTerms(a, c, false, false);
            NoisePeak(a, c);
            break;
    }
    a.Done();
    return c;
}

TEST_P(ModelDerivatives, EveryAnalyticRowMatchesTheChangeOfTheModel) {
    const ModelCase c = BuildCase(GetParam());
    auto& fa = cFitArrays;
    double heightSum = 0;
    for (int k : {1, 4}) heightSum += std::fabs(c.p[k]);
    for (int16_t ix : {fa.ixOvlHeight, fa.ixA1Height, fa.ixA2Height, fa.ixB1Height, fa.ixB2Height, fa.ixNoisePkHeight})
        if (ix) heightSum += std::fabs(c.p[ix]);
    ASSERT_FALSE(c.xs.empty());
    int checked = 0;
    for (int k = 1; k <= fa.iNumFree; ++k) {
        if (std::find(c.skipRows.begin(), c.skipRows.end(), k) != c.skipRows.end()) continue;
        if (k == fa.ixClumpShift && fa.iModelType >= 2) continue;  // a difference row, checked below
        for (double x : c.xs) {
            CheckRow(c, k, x, heightSum);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(AllModelTypesAndLetters, ModelDerivatives, ::testing::Range(0, 11),
                         [](const ::testing::TestParamInfo<int>& info) { return "case" + std::to_string(info.param); });

TEST(ModelAggregateShift, RowIsATenthOfTheChangeForOneMoreChannel) {
    CINIT_COMPUTE();
    const ModelCase c = BuildCase(9);
    const auto& fa = cFitArrays;
    for (double x : {40.2, 150.6, 260.1}) {
        const double base = Evaluate(c, c.p, x, fa.ixClumpShift).value;
        const double row = Evaluate(c, c.p, x, fa.ixClumpShift).row;
        Vec up = c.p;
        up[fa.ixClumpShift] += 1.0;
        const double next = Evaluate(c, up, x, 0).value;
        EXPECT_NEAR(row, 0.1 * (next - base), 1e-5 * std::fabs(next) + 1e-6) << x;
    }
}

// ---- Values of single components -----------------------------------------------------------

class ModelValues : public ::testing::Test {
protected:
    void SetUp() override {
        CINIT_COMPUTE();
        auto& fa = cFitArrays;
        fa.iModelType = 1;
        fa.cModelLetter = 'N';
        fa.ixSLin = 6;
        fa.ixSQuad = 7;
        fa.ixG2SD = 8;
        fa.ixG2Mean = 9;
        fa.ixOvlHeight = 10;
        fa.ixOvlMean = 11;
        fa.ixOvlSD = 12;
        fa.iNumFree = 12;
        cDataVars.dblG2G1Ratio = 1.95;
        p.fill(0.0);
        p[0] = 1000;   // G1 height
        p[1] = 100;    // G1 mean
        p[2] = 4;      // G1 SD
        p[3] = 300;    // G2 height
        p[4] = 50;     // S0
        p[7] = 7.8;    // G2 SD
        p[8] = 195;    // G2 mean
        p[11] = 1;
        gModelFactors = ModelFactors{};
    }
    double Value(double x, int16_t point = 1) {
        XDATA(point) = static_cast<float>(x);
        int16_t pt = point;
        CFIT_MODEL(&pt, p.data(), 0);
        return cFitMisc.FitCurveWork(pt);
    }
    std::array<double, 28> p{};
};

TEST_F(ModelValues, PeaksAndPlainSPhaseFollowTheTable) {
    p[4] = 0;  // no S phase: the peaks alone
    EXPECT_DOUBLE_EQ(Value(100), 1000.0);
    EXPECT_DOUBLE_EQ(Value(105.5), 1000.0 * TableGauss(5.5 / 4));
    EXPECT_DOUBLE_EQ(Value(190), 300.0 * TableGauss(-5 / 7.8));
    // Plain S zone (between 4 SDs of the peaks): the polynomial itself.
    p[4] = 50;
    p[5] = 0.1;
    p[6] = 0.001;
    const double x = 150;
    EXPECT_NEAR(Value(x), 50 + 0.1 * x + 0.001 * x * x, 1e-9);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(5, 1), 1.0);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(6, 1), x);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(7, 1), x * x);
}

TEST_F(ModelValues, BroadenedEdgeJoinsThePlainSPhase) {
    // Well inside the S phase the broadening of a flat level returns the level; at the border of
    // the edge zone the two evaluations must meet closely.
    p[0] = 0;
    p[3] = 0;
    const double inside = Value(100 + 4 * 4 - 0.01);  // edge zone
    const double outside = Value(100 + 4 * 4 + 0.01);  // plain zone
    EXPECT_NEAR(inside, 50.0, 0.03 * 50);
    EXPECT_DOUBLE_EQ(outside, 50.0);
    // Half the level at the G1 mean, where the S phase starts.
    EXPECT_NEAR(Value(100), 25.0, 0.05 * 25);
    // Zero zone beyond 4 SDs outside the peaks.
    EXPECT_DOUBLE_EQ(Value(100 - 16.5), 0.0);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(5, 1), 0.0);
}

// No double z has z * z exactly 18, so the "below 18" and "up to 18" cut-offs cannot be told
// apart there; what matters is that each component stops at its own cut-off.
TEST_F(ModelValues, EachComponentStopsAtItsCutOff) {
    p[4] = 0;
    p[3] = 0;
    auto sdFor = [](double q) { return 12.0 / std::sqrt(q); };  // x is 12 channels from the mean
    p[2] = sdFor(17.99);
    EXPECT_GT(Value(112), 0.0);
    p[2] = sdFor(18.01);
    EXPECT_DOUBLE_EQ(Value(112), 0.0);

    cFitArrays.cModelLetter = 'O';
    p[0] = 0;
    p[2] = 4;
    p[9] = 500;
    p[10] = 300;
    p[11] = sdFor(17.99);
    EXPECT_GT(Value(312), 0.0);
    p[11] = sdFor(18.01);
    EXPECT_DOUBLE_EQ(Value(312), 0.0);

    // Aneuploid peaks stop above 16.
    auto& fa = cFitArrays;
    fa.cModelLetter = 'T';
    fa.ixA1Height = 13;
    fa.ixA1Mean = 14;
    fa.ixA1SD = 15;
    fa.ixA2Height = 16;
    fa.ixA2Mean = 17;
    fa.ixAS0 = 18;
    fa.ixAS1 = 19;
    fa.iNumFree = 19;
    fa.dblA2SD = 1;
    p[12] = 400;
    p[13] = 300;
    p[16] = 500;  // A2 far away
    p[14] = sdFor(15.99);
    EXPECT_GT(Value(312), 0.0);
    p[14] = sdFor(16.01);
    EXPECT_DOUBLE_EQ(Value(312), 0.0);
}

TEST_F(ModelValues, PointIndexBelowOneIsPointOne) {
    XDATA(1) = 100.0f;
    int16_t pt = 0;
    CFIT_MODEL(&pt, p.data(), 0);
    EXPECT_EQ(pt, 1);
    EXPECT_GT(cFitMisc.FitCurveWork(1), 900.0);
}

TEST_F(ModelValues, SmallSDIsFlooredForThePeakOnly) {
    p[2] = 0.05;
    p[4] = 0;
    gModelFactors.kG1 = p[0] / p[2];
    const double z = (static_cast<double>(100.05f) - 100.0) / 0.1;
    EXPECT_DOUBLE_EQ(Value(100.05), 1000 * TableGauss(z));
    // The row uses the factor as the step computed it from the stored SD.
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(2, 1), (1000 / 0.05) * TableGauss(z) * z);
}

TEST_F(ModelValues, G2MeanNotAboveG1IsMovedByTheRatioAndWrittenBack) {
    p[8] = 95;
    Value(195);
    EXPECT_DOUBLE_EQ(p[8], 100 * 1.95);
}

TEST_F(ModelValues, ZeroDistanceStopsThePointWithAMessage) {
    p[8] = 95;
    cDataVars.dblG2G1Ratio = 1.0;  // the correction leaves G2 on G1
    const double v = Value(101);
    EXPECT_STREQ(cResultBlock.FitMessageText, "Distance from G1 to G2 <=0?!");
    EXPECT_STREQ(cResultBlock.FitMessageTitle, " ");
    EXPECT_DOUBLE_EQ(v, 1000 * TableGauss(0.25) + 300 * TableGauss(1 / 7.8));
    EXPECT_DOUBLE_EQ(p[8], 95.0);  // the correction is not written back
}

TEST_F(ModelValues, ZeroPolynomialInThePlainZoneKeepsTheRows) {
    p[4] = -150 * 0.1;
    p[5] = 0.1;  // S(150) = 0 exactly
    EXPECT_DOUBLE_EQ(Value(150), 0.0);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(5, 1), 1.0);
    p[4] = -16;  // below 0: zero zone
    EXPECT_DOUBLE_EQ(Value(150), 0.0);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(5, 1), 0.0);
}

TEST_F(ModelValues, NegativeDensityInTheEdgeZoneGivesNothing) {
    p[0] = p[3] = 0;
    p[4] = -5;
    EXPECT_DOUBLE_EQ(Value(101), 0.0);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(5, 1), 0.0);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(6, 1), 0.0);
}

TEST_F(ModelValues, SynchronousPeakFarAwayLeavesTheSPhaseAlone) {
    cFitArrays.cModelLetter = 'S';
    p[9] = 200;
    p[10] = 400;
    p[11] = 5;
    EXPECT_DOUBLE_EQ(Value(150), 50.0);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(10, 1), 0.0);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(11, 1), 0.0);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(12, 1), 0.0);
}

// ---- Background ----------------------------------------------------------------------------

class ModelBackground : public ::testing::Test {
protected:
    void SetUp() override {
        CINIT_COMPUTE();
        FillBackgroundShapes();
        auto& fa = cFitArrays;
        fa.iModelType = 2;
        fa.ixDebrisAmp = 1;
        fa.ixDebrisSlope = 2;
        fa.ixClumpAmp = 3;
        fa.ixClumpShift = 4;
        fa.ixSlicedAmp = 5;
        fa.ixNoisePkHeight = 6;
        fa.ixNoisePkMean = 7;
        fa.ixNoisePkSD = 8;
        fa.iNumFree = 8;
        fa.cSlicedNuclei = 'N';
        p.fill(0.0);
        p[0] = 2;
        p[1] = 1.5;
        p[2] = 0.4;
        p[3] = 0;
        for (int k = 1; k <= 3; ++k) {
            cCurveArrays.AggCoef(k) = 0.1f * k;
            cCurveArrays.AggDCoef(k) = 0.2f * k;
        }
    }
    double Value(double x, int16_t point = 3, int16_t update = 0) {
        XDATA(point) = static_cast<float>(x);
        int16_t pt = point;
        CFIT_MODEL(&pt, p.data(), update);
        return cFitMisc.FitCurveWork(point);
    }
    std::array<double, 28> p{};
};

TEST_F(ModelBackground, BackgroundOnlyLeavesTheCycleRowsUntouched) {
    for (int k = 9; k <= 28; ++k) cFitArrays.FitDeriv(k, 3) = 123.0;
    Value(50);
    for (int k = 9; k <= 28; ++k) EXPECT_EQ(cFitArrays.FitDeriv(k, 3), 123.0) << k;
}

TEST_F(ModelBackground, ShiftBelowTheFirstChannelReadsElementOne) {
    cFitOptions.OptAggregates = 'S';
    p[3] = -7.6;  // m = trunc(-7.1) = -7
    const double x = 9;  // channel 9, held by element 10
    const int j = 10;
    Value(x);
    const auto& ca = cCurveArrays;
    const float expect = static_cast<float>(ca.AggDoublet(j - 7) * 0.4 + ca.AggTriplet(1) * ca.AggCoef(1) +
                                            ca.AggQuadA(1) * ca.AggCoef(2) + ca.AggQuadB(1) * ca.AggCoef(3));
    EXPECT_FLOAT_EQ(ca.AggCurve(j), expect);
}

TEST_F(ModelBackground, FixedClumpAmplitudeMeansNoAggregates) {
    cFitArrays.iNumFree = 2;  // amplitude at 3 is fixed
    p[2] = 5.0;
    const double withFixed = Value(200);
    cFitArrays.iNumFree = 8;
    const double withFree = Value(200);
    EXPECT_GT(withFree, withFixed);
    cFitArrays.iNumFree = 2;
    EXPECT_DOUBLE_EQ(withFixed, Value(200));
}

TEST_F(ModelBackground, SlicedFractionIsNeitherReadNorUpdatedAtFactorOne) {
    cFitArrays.cSlicedNuclei = 'Y';
    p[4] = 3;
    cCurveArrays.SlicedFactor = 1.0f;
    cCurveArrays.SlicedFraction(3) = 0.77f;
    cCurveArrays.SlicedFraction(2) = 0.11f;
    Value(50, 3, 1);
    EXPECT_FLOAT_EQ(cCurveArrays.SlicedFraction(3), 0.77f);
    EXPECT_FLOAT_EQ(cCurveArrays.SlicedFraction(2), 0.11f);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(5, 3), SlicedShape(3));
}

TEST_F(ModelBackground, SlicedFractionRunsDownwardWhenUpdated) {
    cFitArrays.cSlicedNuclei = 'Y';
    p[4] = 3;
    cCurveArrays.SlicedFactor = 2.0f;
    SlicedShape(3) = 0.0f;
    cCurveArrays.SlicedFraction(3) = 0.5f;
    Value(50, 3, 1);  // shape 0 and cycle value 0
    EXPECT_FLOAT_EQ(cCurveArrays.SlicedFraction(3), 0.0f);
    EXPECT_FLOAT_EQ(cCurveArrays.SlicedFraction(2), 0.0f);
    // Without the update flag the fraction is read, not written.
    SlicedShape(3) = 10.0f;
    cCurveArrays.SlicedFraction(3) = 0.25f;
    Value(50, 3, 0);
    EXPECT_FLOAT_EQ(cCurveArrays.SlicedFraction(3), 0.25f);
    EXPECT_DOUBLE_EQ(cFitArrays.FitDeriv(5, 3), (0.75 + 0.25 * 2.0) * 10.0);
}

// Degenerate inputs never read outside the table; the component evaluates as 0.
TEST_F(ModelBackground, DegenerateValuesEvaluateAsZero) {
    cFitArrays.iModelType = 4;
    cFitArrays.iNumFree = 2;  // no aggregates
    p[0] = 0;                 // no debris
    p[5] = 100;
    p[6] = 20;
    for (double sd : {0.0, -0.0, std::nan("")}) {
        p[7] = sd;
        EXPECT_DOUBLE_EQ(Value(20), 0.0) << sd;
        EXPECT_DOUBLE_EQ(Value(25), 0.0) << sd;
    }
    p[7] = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isfinite(Value(25)));
    p[7] = 3;
    p[6] = std::nan("");
    EXPECT_DOUBLE_EQ(Value(20), 0.0);
    // Debris divisor 0 and a runaway shift.
    p[6] = 20;
    p[0] = 2;
    cCurveArrays.DebrisMeanCh(20) = 0.0f;
    EXPECT_TRUE(std::isfinite(Value(20)));
    cFitArrays.iNumFree = 8;
    cFitOptions.OptAggregates = 'S';
    p[2] = 0.4;
    for (double shift : {1e9, -1e9, std::nan("")}) {
        p[3] = shift;
        EXPECT_TRUE(std::isfinite(Value(300))) << shift;
    }
}

TEST(ModelCycleDegenerate, ZeroOrNonFiniteCycleParametersStayInTheTable) {
    CINIT_COMPUTE();
    auto& fa = cFitArrays;
    fa.iModelType = 1;
    fa.cModelLetter = 'T';
    fa.lgThirdCycle = 1;
    fa.ixG2Mean = 6;
    fa.ixG2SD = 7;
    fa.ixSLin = 8;
    fa.ixSQuad = 9;
    fa.ixA1Height = 10;
    fa.ixA1Mean = 11;
    fa.ixA1SD = 12;
    fa.ixA2Height = 13;
    fa.ixA2Mean = 14;
    fa.ixAS0 = 15;
    fa.ixAS1 = 16;
    fa.ixB1Height = 17;
    fa.ixB1Mean = 18;
    fa.ixB2Height = 19;
    fa.ixB2Mean = 20;
    fa.ixBS0 = 21;
    fa.ixBS1 = 22;
    fa.iNumFree = 22;
    cDataVars.dblG2G1Ratio = 1.95;
    fa.dblA2SD = 0;
    fa.dblB1SD = 0;
    fa.dblB2SD = 0;  // a derived SD of exactly 0
    std::array<double, 28> p{};
    p[0] = 100;
    p[1] = 50;
    p[2] = 2;
    p[4] = 5;
    p[5] = 100;
    p[9] = 50;
    p[10] = 80;
    p[11] = 0;
    p[12] = 30;
    p[13] = 80;  // A2 on A1: zero distance in the aneuploid S phase
    p[14] = 5;
    p[16] = 20;
    p[17] = 120;
    p[19] = 120;
    p[20] = 5;
    // A peak of SD 0 is evaluated at the 0.1 floor: its full height at its mean and nothing a
    // channel away. A cycle whose G1 and G2 coincide has an S phase of no width, which adds
    // nothing. So: the diploid S plateau alone at 70; at 80 that plateau and the A1 and A2
    // heights, which lie on each other; at 120 the B1 height; nothing at 160.
    const std::pair<double, double> expected[] = {{70.0, 5.0}, {80.0, 5.0 + 50.0 + 30.0}, {120.0, 20.0}, {160.0, 0.0}};
    for (const auto& [x, value] : expected) {
        XDATA(1) = static_cast<float>(x);
        int16_t pt = 1;
        CFIT_MODEL(&pt, p.data(), 0);
        EXPECT_DOUBLE_EQ(cFitMisc.FitCurveWork(1), value) << x;
    }
    p[1] = std::nan("");
    XDATA(1) = 60.0f;
    int16_t pt = 1;
    CFIT_MODEL(&pt, p.data(), 0);  // must not read outside the table (the sanitizer checks)
}

// ---- Exact values over many vectors and whole fits ----------------------------------------
//
// The model's figures are pinned bit for bit: a fit must give the same numbers whatever is done
// to make the model cheaper. Each digest was recorded from the plain evaluation (every strip
// worked out again at every point); a change of one bit anywhere changes it. The whole fits' digests
// also follow the fit's own rules (detection, refits): where those change, record them again from the
// plain evaluation.

using namespace testsupport;

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
    }
    void Add(double v) { Bytes(&v, sizeof v); }
    void Add(float v) { Bytes(&v, sizeof v); }
    void Add(int v) { Bytes(&v, sizeof v); }
};

// Uniform numbers in [0, 1) from a fixed sequence, the same with every standard library.
struct Uniform {
    uint64_t s;
    double Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * 0x1.0p-53;
    }
};

// One pass over every point as the step makes it: ascending without the sliced-fraction update,
// or descending with it. Every value, every derivative row and the vector handed back go into d.
void Pass(const Vec& q, bool descending, Digest& d) {
    auto& fa = cFitArrays;
    const int n = fa.iNumPoints;
    for (int s = 0; s < n; ++s) {
        const int i = descending ? n - s : s + 1;
        int16_t point = static_cast<int16_t>(i);
        std::array<double, 28> v;
        for (int k = 1; k <= 28; ++k) v[k - 1] = q[k];
        CFIT_MODEL(&point, v.data(), descending ? 1 : 0);
        d.Add(static_cast<int>(point));
        d.Add(cFitMisc.FitCurveWork(i));
        for (int k = 1; k <= 28; ++k) d.Add(cFitArrays.FitDeriv(k, i));
        for (double x : v) d.Add(x);
        d.Add(cCurveArrays.SlicedFraction(i));
    }
}

TEST(ModelExactness, ValuesAndRowsOverManyVectorsAreThoseOfThePlainEvaluation) {
    // Per model case: 40 vectors scattered around the case's own (heights, means, SDs and
    // polynomial terms from 0.4 to 1.6 times theirs; some with the G2 mean below the G1 mean,
    // some with SDs under the floor), each evaluated at 512 points in both orders, and every
    // fifth vector followed by its predecessor again.
    const uint64_t expected[11] = {
        4145696418673401692ull,
        7685241676839818880ull,
        4417967927124069984ull,
        7091457471157314708ull,
        14800194624257349853ull,
        2928341425738445772ull,
        18239112621856012798ull,
        14954471081385108719ull,
        295603329182076088ull,
        2310311851485227005ull,
        17950844178833781181ull};
    for (int id = 0; id < 11; ++id) {
        ResetEngineGlobals();
        CINIT_COMPUTE();
        const ModelCase c = BuildCase(id);
        auto& fa = cFitArrays;
        fa.iNumPoints = 512;
        for (int i = 1; i <= 512; ++i) XDATA(i) = static_cast<float>(i - 1 + 0.25 * (i % 4));
        Uniform u{static_cast<uint64_t>(id) * 7919u + 1u};
        Digest d;
        Vec previous = c.p;
        for (int v = 0; v < 40; ++v) {
            Vec q = c.p;
            for (int k = 1; k <= 28; ++k) q[k] *= 0.4 + 1.2 * u.Next();
            // S-phase terms of the size a fitted histogram gives them (the case's own are tiny).
            q[5] = 60.0 * u.Next();
            if (fa.ixSLin) q[fa.ixSLin] = u.Next() - 0.5;
            if (fa.ixSQuad) q[fa.ixSQuad] = 0.01 * (u.Next() - 0.5);
            for (int16_t ix : {fa.ixAS0, fa.ixBS0})
                if (ix) q[ix] = 40.0 * u.Next();
            for (int16_t ix : {fa.ixAS1, fa.ixBS1})
                if (ix) q[ix] = 0.6 * (u.Next() - 0.5);
            if (v % 7 == 3 && fa.ixG2Mean) q[fa.ixG2Mean] = q[2] * 0.9;
            if (v % 9 == 4) q[3] = 0.05;
            if (v % 13 == 6 && fa.ixA1SD) q[fa.ixA1SD] = 0.0;
            Prepare(c, q);
            Pass(q, false, d);
            Pass(q, true, d);
            if (v % 5 == 4) {
                Prepare(c, previous);
                Pass(previous, false, d);
            }
            previous = q;
        }
        EXPECT_EQ(d.h, expected[id]) << c.name;
    }
}

struct FitRoadCase {
    const char* name;
    HistogramSpec shape;
};

std::vector<FitRoadCase> FitRoadHistograms() {
    std::vector<FitRoadCase> out;
    const double means[] = {38, 55, 72, 96, 118};
    const double cvs[] = {2.6, 4.0, 6.5};
    uint32_t seed = 3;
    for (double m : means) {
        for (double cv : cvs) {
            HistogramSpec s;
            s.channels = (seed % 2) ? 256 : 512;
            s.totalEvents = 8000 + 2500 * (seed % 5);
            s.populations = {Population{.g1Mean = m, .cv = cv, .pctG1 = 55, .pctS = 30, .pctG2 = 15,
                                        .sSlope = (seed % 3) * 0.3 - 0.3}};
            s.debrisFraction = 0.04 * (seed % 4);
            s.aggregateFraction = 0.02 * (seed % 3);
            s.seed = seed++;
            out.push_back({"one cycle", s});
        }
    }
    for (double ratio : {1.3, 1.55, 1.8}) {
        HistogramSpec s;
        s.populations = {Population{.g1Mean = 50, .cv = 3.5, .share = 0.6},
                         Population{.g1Mean = 50 * ratio, .cv = 3.5, .pctG1 = 50, .pctS = 35, .pctG2 = 15, .share = 0.4}};
        s.debrisFraction = 0.05;
        s.seed = seed++;
        out.push_back({"aneuploid", s});
    }
    {
        HistogramSpec s;
        s.populations = {Population{.g1Mean = 40, .cv = 3.0, .share = 0.5}, Population{.g1Mean = 62, .cv = 3.0, .share = 0.3},
                         Population{.g1Mean = 90, .cv = 3.0, .share = 0.2}};
        s.seed = seed++;
        out.push_back({"three cycles", s});
    }
    {
        HistogramSpec s;
        s.populations = {Population{.g1Mean = 60, .cv = 4.0}};
        s.added = AddedPeak{.mean = 85, .cv = 3.0, .fraction = 0.08};
        s.seed = seed++;
        out.push_back({"added peak", s});
    }
    return out;
}

TEST(ModelExactness, WholeFitsGiveThePlainEvaluationsFigures) {
    // Each histogram fitted on every road a user takes: AutoFit, and 1, 2 or 3 cycles and the
    // synchronous S phase from the Analyze menu. The vector, its errors, the fitted curve and the
    // steps taken go into one digest per road.
    struct Road {
        const char* name;
        int16_t choice;  // 0: AutoFit
        uint64_t expected;
    };
    // (AutoFit's digest changed when the one-cycle histogram of G1 38 of 512 channels, 19 of the
    // 256 analysed, below the first peak search, came to be fitted from its G1 instead of with
    // its G1 on the G2 peak, and again when that refit came to set the background windows and fit
    // the background again from the moved G1, whose channels the first fit's windows left out.)
    const Road roads[] = {{"AutoFit", 0, 11379336915009550375ull},
                          {"1 cycle", 1, 12668722838396461641ull},
                          {"2 cycles", 2, 13255049783960101918ull},
                          {"3 cycles", 3, 11872305085760872305ull},
                          {"synchronous S", 5, 3095099531541461714ull}};
    const std::vector<FitRoadCase> cases = FitRoadHistograms();
    for (const Road& road : roads) {
        Digest d;
        for (const FitRoadCase& c : cases) {
            StartEngineWithDefaultSettings();
            const SyntheticHistogram h = MakeHistogram(c.shape);
            ASSERT_EQ(HandOverHistogram(h), 639) << c.name;
            const FitRun run = road.choice ? FitModel(road.choice) : AutoFit();
            d.Add(static_cast<int>(run.finalState));
            d.Add(run.steps);
            for (int k = 1; k <= 28; ++k) {
                d.Add(cFitParams.FitParam(k));
                d.Add(cFitParams.FitParamError(k));
            }
            for (int i = 1; i <= cFitArrays.iNumPoints; ++i) d.Add(cFitMisc.FitCurveWork(i));
        }
        EXPECT_EQ(d.h, road.expected) << road.name;
    }
}

}  // namespace
