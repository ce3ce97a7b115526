/*
 * Checks how the trial and accepted parameter blocks correct a parameter vector in place and
 * derive the model factors from it. Each test describes a model in the engine's globals, mainly
 * which slot holds which parameter and how many slots are free, then fills the vector, calls a
 * block and reads back the vector, the factors and the overlap flags. A slot numbered above
 * iNumFree is tied or fixed, so changing that one count turns a free parameter into a tied one.
 * The globals outlive a test, so the layout has to be written before a block is called.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/modelfunc.h"
#include "engine/ties.h"

namespace {

using Vec = std::array<double, 28>;

// A one-cycle layout: G2 mean and SD free, S linear and quadratic free.
class TieRules : public ::testing::Test {
protected:
    void SetUp() override {
        auto& fa = cFitArrays;
        fa.iModelType = 1;
        fa.cModelLetter = 'N';
        fa.ixSLin = 6;
        fa.ixSQuad = 7;
        fa.ixG2SD = 8;
        fa.ixG2Mean = 9;
        fa.ixOvlHeight = 28;
        fa.ixOvlMean = 27;
        fa.ixOvlSD = 26;
        fa.iNumFree = 9;
        fa.iNumPoints = 3;
        // The channel of the last fit point is the upper limit for a trial G1 mean, so 250 is kept
        // and 251 is rejected in the range test.
        XDATA(3) = 250.0f;
        cDataVars.dblG2G1Ratio = 1.95;
        cPeakParams.dblDipG1Mean = 98.0;
        cAnalysisVars.dblDipCV = 5.0;
        v.fill(0.0);
        V(1) = 1000;
        V(2) = 120;
        V(3) = 5;
        V(4) = 300;
        V(5) = 40;
        V(8) = 9;
        V(9) = 234;
    }
    // Slots count from 1, as the ix fields in cFitArrays do, so V(28) is v[27], the last element.
    double& V(int k) { return v[k - 1]; }
    Vec v{};
};

TEST_F(TieRules, TrialG2MeanOutsideTheBandIsResetOnTheBandKept) {
    // Both ends of the band belong to it: ratios of 1.7 and 2.3 stay, while 1.69 and 2.31 give way
    // to 1.95 x 120 = 234.
    struct Case {
        double factor;
        bool reset;
    } cases[] = {{2.31, true}, {1.69, true}, {2.5, true}, {2.3, false}, {1.7, false}, {2.0, false}};
    for (const auto& c : cases) {
        // The block rewrites the vector, so each case starts again from the full set of values.
        SetUp();
        const double g2 = c.factor * V(2);
        V(9) = g2;
        CTIE_TRIAL_PARAMS(v.data());
        EXPECT_DOUBLE_EQ(V(9), c.reset ? 1.95 * 120 : g2) << c.factor;
        // The ratio is taken after the correction: a trial factor of 2.31 leaves rG2 at 1.95.
        EXPECT_DOUBLE_EQ(gModelFactors.rG2, V(9) / 120) << c.factor;
    }
    // A free G2 mean of 300 with the G1 mean at 120 is back at 120 x ratio.
    SetUp();
    V(9) = 300;
    CTIE_TRIAL_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(V(9), 120 * 1.95);
}

TEST_F(TieRules, TrialG1MeanOutOfRangeFallsBackToTheDetectedPeak) {
    for (double g1 : {0.5, 251.0}) {
        SetUp();
        V(2) = g1;
        CTIE_TRIAL_PARAMS(v.data());
        EXPECT_DOUBLE_EQ(V(2), 98.0) << g1;
        // Replacing the mean also replaces the SD, rebuilt from the detected CV: 98 x 5 / 100 =
        // 4.9 instead of the 5 set before.
        EXPECT_DOUBLE_EQ(V(3), 98.0 * 5.0 / 100) << g1;
    }
    SetUp();
    V(2) = 250.0;  // the last channel in use is still in range
    CTIE_TRIAL_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(V(2), 250.0);
}

TEST_F(TieRules, TrialSignsAndFactors) {
    // Negative SDs lose their sign, whereas negative heights and S terms are cut off: the G1
    // height at 1e-7, so it never reaches zero, the others at 0.
    V(1) = -3;
    V(3) = -5;
    V(4) = -1;
    V(5) = -2;
    V(8) = -9;
    CTIE_TRIAL_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(V(1), 1e-7);
    EXPECT_DOUBLE_EQ(V(3), 5);
    EXPECT_DOUBLE_EQ(V(4), 0);
    EXPECT_DOUBLE_EQ(V(5), 0);
    EXPECT_DOUBLE_EQ(V(8), 9);
    EXPECT_DOUBLE_EQ(gModelFactors.kG1, 1e-7 / 5);
    EXPECT_DOUBLE_EQ(gModelFactors.kG2, 0.0 / (9 + 1e-8));
    // With a height of 0 the factor is 0 whatever the divisor. A height of 300 shows the 1e-8 that
    // the trial block adds to the G2 SD; the accepted block divides by the SD alone.
    V(4) = 300;
    CTIE_TRIAL_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(gModelFactors.kG2, 300 / (9 + 1e-8));
}

TEST_F(TieRules, AcceptedTiesAndTheG2SDLimit) {
    // A free G2 SD above 6 G1 SDs becomes 2 G1 SDs; 6 exactly stays.
    V(8) = 7 * 5;
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(V(8), 10);
    EXPECT_DOUBLE_EQ(gModelFactors.kG1, 1000.0 / 5);
    // The factor uses the corrected SD of 10, not the 35 that was passed in.
    EXPECT_DOUBLE_EQ(gModelFactors.kG2, 300.0 / 10);
    EXPECT_DOUBLE_EQ(gModelFactors.rG2, 234.0 / 120);
    V(8) = 30;
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(V(8), 30);
    // Tied mean and SD follow G1 and the ratio.
    cFitArrays.iNumFree = 7;
    // Slots 8 and 9 now lie beyond the free ones, so the stored 30 is overwritten: the mean
    // becomes 234 and the SD 5 x 234 / 120 = 9.75.
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(V(9), 120 * 1.95);
    EXPECT_DOUBLE_EQ(V(8), 5 * (120 * 1.95) / 120);
}

TEST_F(TieRules, AddedPeakSDTiedAndKeptPositiveInBothBlocks) {
    auto& fa = cFitArrays;
    fa.cModelLetter = 'O';
    fa.ixOvlHeight = 10;
    fa.ixOvlMean = 11;
    fa.ixOvlSD = 26;  // tied
    fa.iNumFree = 11;
    V(10) = -5;
    V(11) = 60;
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(V(10), 0);
    // The tied SD scales the G1 SD by the ratio of the means: 5 x 60 / 120 = 2.5. A mean of -60
    // would give -2.5, which the check for a negative SD turns into 1.
    EXPECT_DOUBLE_EQ(V(26), 5 * 60.0 / 120);
    EXPECT_DOUBLE_EQ(gModelFactors.rOvl, 0.5);
    V(11) = -60;  // a tied SD that comes out negative becomes 1
    CTIE_TRIAL_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(V(26), 1.0);
}

// ---- Two and three cycles: overlap transfers ------------------------------------------------

class OverlapRules : public ::testing::Test {
protected:
    void SetUp() override {
        auto& fa = cFitArrays;
        fa.iModelType = 1;
        fa.cModelLetter = 'T';
        fa.ixG2SD = 28;
        fa.ixSQuad = 27;
        fa.ixA1Height = 6;
        fa.ixA1Mean = 7;
        fa.ixA2Height = 8;
        fa.ixAS0 = 9;
        fa.ixAS1 = 10;
        fa.ixSLin = 11;
        fa.ixA1SD = 12;
        fa.ixG2Mean = 13;
        fa.ixA2Mean = 14;
        fa.iNumFree = 14;
        fa.iNumPoints = 1;
        // The only fit point is also the last one, so the channel range ends at 500, above all the
        // means used here.
        XDATA(1) = 500.0f;
        cDataVars.dblG2G1Ratio = 2.0;
        v.fill(0.0);
        V(1) = 1000;
        V(2) = 100;
        V(3) = 4;
        V(4) = 400;
        V(5) = 10;
        V(11) = 0.05;
        V(27) = 0.0001;
        V(13) = 200;
        V(28) = 8;  // G2 SD tied: 4 * 200 / 100
        V(6) = 300;
        V(7) = 205;  // A1 within 1.5 G2 SDs of the diploid G2
        V(12) = 8.2;
        V(8) = 100;
        V(14) = 410;
        V(9) = 5;
    }
    double& V(int k) { return v[k - 1]; }
    Vec v{};
};

double HalfS(double g, double G, double s0, double s1, double s2) {
    const double h = 0.5 * ((G - g) * s0 + (G * G - g * g) * s1 * 0.5 + (G * G * G - g * g * g) * s2 * 0.333);
    return h < 0 ? 0 : h;
}

TEST_F(OverlapRules, DiploidG2AreaMovesIntoTheAneuploidG1) {
    // 0.5 x (1000 + 750 + 233.1) = 991.55, against a G2 peak area of 8 x 400 x 2.5066 = 8021.12.
    // The G2 peak keeps the share h / aP, about 12 %, a height of about 49.4.
    const double h = HalfS(100, 200, 10, 0.05, 0.0001);
    const double aP = 8 * 400 * 2.5066;
    ASSERT_LT(h, aP);
    // The height that leaves the G2 is rescaled by the ratio of the SDs so that its area is
    // unchanged: about 350.6 at SD 8 becomes 342.0 at SD 8.2.
    const double t = (1 - h / aP) * (8 / 8.2) * 400;
    // The merged mean and SD are weighted by height, about 202.3 and 8.09. Only the incoming
    // height is then rescaled to the merged SD, which gives an A1 height near 646.5.
    const double mean = (t * 200 + 300 * 205) / (300 + t);
    const double s = (t * 8 + 300 * 8.2) / (300 + t);
    const double height = t * 8.2 / s + 300;
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_EQ(cAnalysisVars.lgOverlapG2, 1);
    EXPECT_DOUBLE_EQ(V(4), 400 * h / aP);
    EXPECT_DOUBLE_EQ(V(7), mean);
    EXPECT_DOUBLE_EQ(V(12), s);
    EXPECT_DOUBLE_EQ(V(6), height);
    // The constant of the cubic term is 0.333, not a third.
    const double hThird = 0.5 * (100 * 10 + (40000 - 10000) * 0.05 * 0.5 + (8e6 - 1e6) * 0.0001 / 3.0);
    // A true third would raise h by only about 0.12 and V(4) by about 0.006, far more than the
    // tolerance of the check above.
    EXPECT_NE(V(4), 400 * hThird / aP);
    // The factors of A1 were taken before the transfer.
    EXPECT_DOUBLE_EQ(gModelFactors.kA1, 300 / 8.2);
}

TEST_F(OverlapRules, NoTransferWhenTheSPhaseOutweighsTheG2PeakButTheFlagIsSet) {
    // h becomes about 50,492 against a peak area of 8,021, so 1 - h / aP is negative and nothing
    // can be moved. The flag reports that the peaks are close, not that a transfer took place.
    V(5) = 1000;  // half S area far above the G2 area
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_EQ(cAnalysisVars.lgOverlapG2, 1);
    EXPECT_DOUBLE_EQ(V(4), 400);
    EXPECT_DOUBLE_EQ(V(6), 300);
    EXPECT_DOUBLE_EQ(V(7), 205);
}

TEST_F(OverlapRules, SeparatedPeaksKeepTheirValues) {
    // A1 is now 50 channels from the G2 at 200, more than six of its SDs. The A2 has no SD slot of
    // its own; its SD goes to dblA2SD as the A1 SD times rA2.
    V(7) = 150;
    V(14) = 300;
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_EQ(cAnalysisVars.lgOverlapG2, 0);
    EXPECT_DOUBLE_EQ(V(4), 400);
    EXPECT_DOUBLE_EQ(gModelFactors.rA1, 1.5);
    EXPECT_DOUBLE_EQ(gModelFactors.rA2, 2.0);
    EXPECT_DOUBLE_EQ(cFitArrays.dblA2SD, 8.2 * 2.0);
    EXPECT_DOUBLE_EQ(gModelFactors.kA2, 100 / (8.2 * 2.0));
}

TEST_F(OverlapRules, TrialAneuploidLimits) {
    // The A1 mean is repaired first, with an SD of 150 x 4 / 100 = 6. The A2 ratio is then 360 /
    // 150 = 2.4, not 360 / 0.5, and the mean is reset to 2.0 x 150.
    V(7) = 0.5;  // A1 mean below 1
    cPeakParams.dblAn1G1Mean = 150;
    cAnalysisVars.dblDipCV = 4;
    V(14) = 150 * 2.4;  // outside the band
    V(6) = -1;
    V(8) = -1;
    V(9) = -1;
    CTIE_TRIAL_PARAMS(v.data());
    EXPECT_DOUBLE_EQ(V(7), 150);
    EXPECT_DOUBLE_EQ(V(12), 6);
    EXPECT_DOUBLE_EQ(V(14), 300);
    // rA2 and the A2 SD keep the values from before the band correction.
    EXPECT_DOUBLE_EQ(gModelFactors.rA2, 2.4);
    EXPECT_DOUBLE_EQ(cFitArrays.dblA2SD, 6 * 2.4);
    EXPECT_DOUBLE_EQ(V(6), 0);
    EXPECT_DOUBLE_EQ(V(8), 0);
    EXPECT_DOUBLE_EQ(V(9), 0);
}

TEST_F(OverlapRules, ThirdCycleHeightTransferFromA2IntoB1) {
    auto& fa = cFitArrays;
    fa.lgThirdCycle = 1;
    fa.ixB1Height = 15;
    fa.ixB1Mean = 16;
    fa.ixB2Height = 17;
    fa.ixBS0 = 18;
    fa.ixB2Mean = 19;
    fa.ixBS1 = 20;
    fa.iNumFree = 20;
    V(7) = 150;  // A1 clear of the diploid G2
    V(12) = 6;
    V(14) = 300;
    V(8) = 500;  // A2 heavy
    V(9) = 1;
    V(10) = 0;
    V(15) = 50;
    V(16) = 303;  // B1 on A2
    V(17) = 20;
    V(19) = 606;
    V(18) = 2;
    const double a2SD = 6 * 2.0;
    const double b1SD = 6 * 303.0 / 150;
    // A constant S of 1 over 150 channels gives h = 75, against an A2 area of 12 x 500 x 2.5066 =
    // 15,039.6. Nearly the whole A2 height moves: about 492.6 goes to B1 and 2.5 stays.
    const double h = HalfS(150, 300, 1, 0, 0);
    const double aP = a2SD * 500 * 2.5066;
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_EQ(cAnalysisVars.lgOverlapA2, 1);
    EXPECT_EQ(cAnalysisVars.lgOverlapB2, 0);
    EXPECT_DOUBLE_EQ(V(15), (1 - h / aP) * (a2SD / b1SD) * 500 + 50);
    EXPECT_DOUBLE_EQ(V(8), 500 * h / aP);
    EXPECT_DOUBLE_EQ(V(16), 303);  // heights only
    EXPECT_DOUBLE_EQ(cFitArrays.dblB1SD, b1SD);
    EXPECT_DOUBLE_EQ(cFitArrays.dblB2SD, 6 * 606.0 / 150);
    // Moving B1 away clears the flag at the next pass.
    V(16) = 240;
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_EQ(cAnalysisVars.lgOverlapA2, 0);
}

// ---- Background terms -----------------------------------------------------------------------

class BackgroundRules : public ::testing::Test {
protected:
    void SetUp() override {
        auto& fa = cFitArrays;
        fa.iModelType = 2;
        fa.ixDebrisAmp = 1;
        fa.ixDebrisSlope = 2;
        fa.ixClumpAmp = 3;
        fa.ixSlicedAmp = 4;
        fa.ixClumpShift = 5;
        fa.ixNoisePkHeight = 6;
        fa.ixNoisePkMean = 7;
        fa.ixNoisePkSD = 8;
        fa.iNumFree = 8;
        v.fill(0.0);
        V(1) = 2;
        V(2) = 1.5;
        V(3) = 0.4;
        V(4) = 3;
        auto& fp = cFitParams.FitParam;
        // These stand for the last accepted values. They differ from the trial values above, so a
        // result shows which of the two it came from.
        fp(1) = 2.5;
        fp(2) = 1.2;
        fp(3) = 0.3;
        fp(4) = 2.0;
    }
    double& V(int k) { return v[k - 1]; }
    Vec v{};
};

TEST_F(BackgroundRules, AggregateShiftBeyondSixIsPulledBackToFour) {
    // The limit is not symmetric: 6.0 is kept but -6.0 is already pulled back. The sign survives
    // the correction.
    struct Case {
        double in, out;
    } cases[] = {{5.2, 5.2}, {6.0, 6.0}, {6.1, 4.0}, {-5.9, -5.9}, {-6.0, -4.0}, {-6.1, -4.0}, {20, 4}, {-20, -4}};
    for (const auto& c : cases) {
        SetUp();
        V(5) = c.in;
        CTIE_TRIAL_PARAMS(v.data());
        EXPECT_DOUBLE_EQ(V(5), c.out) << c.in;
    }
}

TEST_F(BackgroundRules, TrialAmplitudesFallBackOnTheAcceptedValues) {
    V(1) = 0;
    V(2) = -1;
    V(3) = 0;
    V(4) = -2;
    cFitArrays.iModelType = 4;
    V(6) = -3;
    V(8) = -0.1;
    CTIE_TRIAL_PARAMS(v.data());
    // The debris amplitude gets a fixed floor and ignores its accepted value of 2.5. The next
    // three take a fraction of theirs: a fifth for the slope, a tenth for the other two.
    EXPECT_DOUBLE_EQ(V(1), 1e-7);
    EXPECT_DOUBLE_EQ(V(2), 1.2 / 5);
    EXPECT_DOUBLE_EQ(V(3), 0.3 / 10);
    EXPECT_DOUBLE_EQ(V(4), 2.0 / 10);
    EXPECT_DOUBLE_EQ(V(6), 1.0);
    EXPECT_DOUBLE_EQ(V(8), 0.5);
}

TEST_F(BackgroundRules, AcceptedAmplitudesStayPositive) {
    V(1) = -1;
    V(3) = 0;
    cFitArrays.iModelType = 4;
    V(6) = -3;
    CTIE_ACCEPTED_PARAMS(v.data());
    // The floor here is 1e-10, not the trial block's 1e-7, and a negative noise peak height
    // becomes 0 instead of 1.
    EXPECT_DOUBLE_EQ(V(1), 1e-10);
    EXPECT_DOUBLE_EQ(V(3), 1e-10);
    EXPECT_DOUBLE_EQ(V(6), 0.0);
}

TEST_F(BackgroundRules, AggregateCoefficientsInSinglePrecision) {
    V(3) = 0.4;
    CTIE_TRIAL_PARAMS(v.data());
    const auto& ca = cCurveArrays;
    // c2 is rounded to float before c3 and the derivative terms are built from it. The comparisons
    // are exact, so keeping it in double here could change the last bit.
    const float c2 = static_cast<float>(1.66 * 0.4 * 0.4);
    const float c3 = static_cast<float>(2 * 0.4 * c2);
    EXPECT_EQ(ca.AggCoef(1), c2);
    EXPECT_EQ(ca.AggCoef(2), c3);
    EXPECT_EQ(ca.AggCoef(3), 1.1f * c3);
    EXPECT_EQ(ca.AggDCoef(1), static_cast<float>(3.33 * 0.4));
    EXPECT_EQ(ca.AggDCoef(2), static_cast<float>(6 * c2));
    EXPECT_EQ(ca.AggDCoef(3), 1.1f * static_cast<float>(6 * c2));
    // A fixed amplitude leaves the coefficients alone.
    cFitArrays.iNumFree = 2;
    // If the amplitude were still free, 0.9 would give a first coefficient of 1.66 x 0.81 =
    // 1.3446.
    V(3) = 0.9;
    CTIE_TRIAL_PARAMS(v.data());
    EXPECT_EQ(ca.AggCoef(1), c2);
}

TEST(TieRulesDegenerate, ZeroDivisorsGiveZeroFactors) {
    auto& fa = cFitArrays;
    fa.iModelType = 1;
    fa.cModelLetter = 'N';
    fa.ixSLin = 6;
    fa.ixSQuad = 7;
    fa.ixG2SD = 28;
    fa.ixG2Mean = 27;
    fa.iNumFree = 7;
    // With every slot at 0, the G1 mean and both SDs are zero divisors. The G2 mean and SD are
    // tied here, so the finite check also covers the division by the G1 mean in the tied SD.
    Vec v{};
    CTIE_ACCEPTED_PARAMS(v.data());
    EXPECT_EQ(gModelFactors.kG1, 0.0);
    EXPECT_EQ(gModelFactors.kG2, 0.0);
    EXPECT_EQ(gModelFactors.rG2, 0.0);
    for (double x : v) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace
