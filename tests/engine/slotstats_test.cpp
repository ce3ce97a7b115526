#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fititer.h"
#include "engine/slotstats.h"
#include "statsfixture.h"

namespace {

using namespace statsfix;

double& E(int ix) { return cFitParams.FitParamError(ix); }

// ---- error estimates of one slot ----

struct DiploidCase {
    const char* name;
    int16_t ixG2SD, ixG2Mean, numFree;
    double g2Err, sErr;  // before x 200 / area
};

class DiploidErrors : public ::testing::TestWithParam<DiploidCase> {};

TEST_P(DiploidErrors, FollowWhatWasFitted) {
    const auto& c = GetParam();
    auto& fa = cFitArrays;
    fa.cModelLetter = 'N';
    fa.ixG2SD = c.ixG2SD;
    fa.ixG2Mean = c.ixG2Mean;
    fa.iNumFree = c.numFree;
    P(2) = 61;
    P(4) = 200;
    P(5) = 20;
    P(fa.ixG2Mean) = 121;
    P(fa.ixG2SD) = 4.8;
    E(2) = 0.5;
    E(3) = 0.1;
    E(4) = 10;
    E(5) = 2;
    E(fa.ixG2Mean) = 0.3;
    E(fa.ixG2SD) = 0.2;
    cAnalysisVars.dblDipArea = 5000;

    CPEAK_AREAS(3);

    EXPECT_NEAR(cModelStats.SlotG2Err(0, 3), c.g2Err * 200 / 5000, 1e-12) << c.name;
    EXPECT_NEAR(cModelStats.SlotSErr(0, 3), c.sErr * 200 / 5000, 1e-12) << c.name;
}

const double kSqrtRest = (61.0 * 61 + 121.0 * 121) * 4;  // (P2^2 + G2 mean^2) x E5^2

INSTANTIATE_TEST_SUITE_P(
    Ties, DiploidErrors,
    ::testing::Values(
        // Both fitted: c = min(0.15 x 121, 0.3) = 0.3.
        DiploidCase{"fitted", 6, 7, 7, 0.2 * 200 + 10 * 4.8, 0.3989422 * std::sqrt(400 * (0.25 + 0.09) + kSqrtRest)},
        // G2 mean tied to the G1 mean: twice the G1-mean error, c = 1.0.
        DiploidCase{"tied", 6, 7, 5, 2 * 0.1 * 200 + 10 * 4.8 + 0.5 * 200 * 4.8 / 61,
                    0.3989422 * std::sqrt(400 * (0.25 + 1.0) + kSqrtRest)},
        // Only the G2 SD tied: the fitted mean's error enters through c.
        DiploidCase{"sd tied", 20, 7, 7, 2 * 0.1 * 200 + 10 * 4.8 + 0.3 * 200 * 4.8 / 121,
                    0.3989422 * std::sqrt(400 * (0.25 + 0.09) + kSqrtRest)}));

TEST(SlotErrors, AneuploidUsesThePlainG1MeanErrorWhenItsG2IsTied) {
    auto& fa = cFitArrays;
    fa.cModelLetter = 'T';
    fa.lgThirdCycle = 0;
    fa.ixG2SD = 28;
    fa.ixG2Mean = 11;
    fa.ixA1Height = 6;
    fa.ixA1Mean = 7;
    fa.ixA2Height = 8;
    fa.ixAS0 = 9;
    fa.ixA1SD = 10;
    fa.ixA2Mean = 12;
    P(2) = 61;
    P(11) = 121;
    P(7) = 91;
    P(10) = 3.64;
    P(8) = 100;
    P(12) = 181;
    P(9) = 10;
    E(8) = 5;
    E(10) = 0.1;
    E(12) = 0.4;
    E(7) = 0.3;
    E(9) = 1;
    cAnalysisVars.dblDipArea = 5000;
    cAnalysisVars.dblAn1Area = 4000;
    for (int s = 1; s <= 6; ++s) cModelStats.SlotSErr(2, s) = 77;

    auto expectFor = [](double c) {
        const double g2 = 5 * 3.64 + (181.0 / 91) * 100 * 0.1 + 100 * 3.64 * c / 91;
        const double s = 0.3989422 * std::sqrt(100 * (0.09 + c * c) + (91.0 * 91 + 181.0 * 181) * 1);
        EXPECT_NEAR(cModelStats.SlotG2Err(1, 2), g2 * 200 / 4000, 1e-12) << c;
        EXPECT_NEAR(cModelStats.SlotSErr(1, 2), s * 200 / 4000, 1e-12) << c;
    };
    fa.iNumFree = 12;  // A2 mean fitted: c = min(0.15 x 181, 0.4)
    CPEAK_AREAS(2);
    expectFor(0.4);
    fa.iNumFree = 11;  // A2 mean tied: c = the A1-mean error, not doubled
    CPEAK_AREAS(2);
    expectFor(0.3);
    // No third cycle: its columns stay as they were.
    EXPECT_DOUBLE_EQ(cModelStats.SlotSErr(2, 2), 77.0);
}

TEST(SlotErrors, OneCycleLeavesTheAneuploidColumnsAndBadSlotsAlone) {
    PrepareEngine();
    SetOneCycle(Cycle{.g1Mean = 61, .g1SD = 2.4, .g2Mean = 121, .g2SD = 4.8, .h1 = 1000, .h2 = 200, .s0 = 20});
    for (int p = 1; p < 3; ++p) {
        cModelStats.SlotSErr(p, 4) = 55;
        cModelStats.SlotG2Err(p, 4) = 66;
    }
    E(2) = 0.5;
    cAnalysisVars.dblDipArea = 1000;
    CPEAK_AREAS(4);
    EXPECT_GT(cModelStats.SlotSErr(0, 4), 0.0);
    for (int p = 1; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(cModelStats.SlotSErr(p, 4), 55.0);
        EXPECT_DOUBLE_EQ(cModelStats.SlotG2Err(p, 4), 66.0);
    }
    CPEAK_AREAS(0);  // no such slot: nothing is written anywhere
    CPEAK_AREAS(7);
}

// ---- the slot-by-slot pass ----

// Stands in for the fit iteration: every slot converges on its second step. The errors it
// leaves differ by slot so that the substitutions can be told apart.
std::vector<int> gSteppedSlots;
void TwoStepFit(double* chiSquare) {
    const int slot = cModelSets.iStatsSlot;
    gSteppedSlots.push_back(slot);
    *chiSquare = 1.0;
    E(2) = 0.1 * slot;
    E(4) = slot;
    E(5) = slot;
    if (states == 8002) states = 1585;  // converged: the next state the iteration leaves
}

class SlotPass : public ::testing::Test {
protected:
    void SetUp() override {
        gSteppedSlots.clear();
        PrepareEngine();
        SetOneCycle(Cycle{.g1Mean = 61, .g1SD = 2.4, .g2Mean = 121, .g2SD = 4.8, .h1 = 1000, .h2 = 200, .s0 = 20});
        gSlotFitStep = &TwoStepFit;
        gSlotStartEstimates = [] {};  // the points and parameters set here stay
        cModelSets.dblDefaultG21 = 1.97;
        cDataVars.dblG2G1Ratio = 2.1;
        for (int p = 0; p < 3; ++p) {
            cModelStats.SlotSErr(p, 1) = 42;
            cModelStats.SlotG2Err(p, 1) = 43;
        }
        cFitArrays.iNumPoints = 3;
        YDATA(1) = 0.5f;
        YDATA(2) = 4.0f;
        YDATA(3) = 10.0f;
    }

    // Runs the pass the way the confidence step and its caller do: 8003 is answered with 8001.
    std::vector<int> RunPass() {
        std::vector<int> seen;
        states = 8001;
        cModelSets.iStatsSlot = 1;
        for (int n = 0; n < 100; ++n) {
            CMODEL_SLOTS_FIT();
            seen.push_back(states);
            if (states == 8003) {
                states = 8001;
            } else if (states != 8002) {
                break;
            }
        }
        return seen;
    }
};

TEST_F(SlotPass, FitsSlotsTwoToSixOneStepPerCallAndSkipsFittedOnes) {
    FitPassFlags(4) = 1;  // fitted earlier in this pass

    const auto seen = RunPass();

    EXPECT_EQ(seen, (std::vector<int>{8002, 8003, 8002, 8003, 8003, 8002, 8003, 8002, 1585}));
    EXPECT_EQ(gSteppedSlots, (std::vector<int>{2, 2, 3, 3, 5, 5, 6, 6}));
    for (int s = 2; s <= 6; ++s) EXPECT_EQ(FitPassFlags(s), 1) << s;
    EXPECT_EQ(FitPassFlags(1), 0);
    EXPECT_EQ(cModelSets.iStatsSlot, 6);
    EXPECT_EQ(cAnalysisVars.lgSlotPass, 0);
    EXPECT_DOUBLE_EQ(cDataVars.dblG2G1Ratio, 1.97);
    EXPECT_DOUBLE_EQ(cFitWeights.FitWeight(1), 1.0);
    EXPECT_DOUBLE_EQ(cFitWeights.FitWeight(2), 0.25);
    EXPECT_DOUBLE_EQ(cFitWeights.FitWeight(3), 0.1);
    // Every fitted slot got its own figures; the skipped one kept nothing new.
    EXPECT_DOUBLE_EQ(cModelStats.SlotPctS(0, 5), cAnalysisVars.dblDipPctS);
    EXPECT_GT(cModelStats.SlotSErr(0, 6), cModelStats.SlotSErr(0, 5));
    EXPECT_DOUBLE_EQ(cModelStats.SlotSErr(0, 4), 0.0);
}

TEST_F(SlotPass, StateWhileASlotIsFittedStaysAt8002) {
    states = 8001;
    cModelSets.iStatsSlot = 1;
    CMODEL_SLOTS_FIT();
    EXPECT_EQ(states, 8002);
    EXPECT_EQ(cModelSets.iStatsSlot, 2);
    EXPECT_EQ(cAnalysisVars.lgSlotPass, 1);
    EXPECT_EQ(FitPassFlags(2), 0);
    CMODEL_SLOTS_FIT();  // the same slot goes on, it does not advance
    EXPECT_EQ(states, 8003);
    EXPECT_EQ(cModelSets.iStatsSlot, 2);
    EXPECT_EQ(FitPassFlags(2), 1);
}

// The end-of-pass substitutions: which slot-1 errors come from slot 2.
struct SubstCase {
    char debris, refit;
    int16_t order1;
    bool sFromSlot2, g2FromSlot2;
};

class SlotSubstitution : public SlotPass, public ::testing::WithParamInterface<SubstCase> {};

TEST_P(SlotSubstitution, FollowsTheBackgroundAndTheSOrder) {
    const auto& c = GetParam();
    cFitOptions.OptDebris = c.debris;
    cFitOptions.OptBkgRefit = c.refit;
    // Each slot loads its own options when its fit starts.
    for (int slot = 1; slot <= 6; ++slot) cModelSets.SlotOption(kSlotOptBkgRefit, slot) = c.refit;
    cModelSets.SlotSOrder(1) = c.order1;
    cModelSets.SlotSOrder(3) = 1;  // a linear S phase reports slot 1's S errors

    RunPass();

    auto& ms = cModelStats;
    const double slot2S = ms.SlotSErr(0, 2), slot2G2 = ms.SlotG2Err(0, 2);
    ASSERT_NE(slot2S, 42.0);
    ASSERT_NE(slot2G2, 43.0);
    EXPECT_DOUBLE_EQ(ms.SlotSErr(0, 1), c.sFromSlot2 ? slot2S : 42.0);
    EXPECT_DOUBLE_EQ(ms.SlotG2Err(0, 1), c.g2FromSlot2 ? slot2G2 : 43.0);
    // Slot 3 took slot 1's S errors as they were when slot 3 ended; its G2 errors are its own.
    for (int p = 0; p < 3; ++p) EXPECT_DOUBLE_EQ(ms.SlotSErr(p, 3), 42.0) << p;
    EXPECT_NE(ms.SlotG2Err(0, 3), 43.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlotSubstitution,
                         ::testing::Values(SubstCase{'N', 'N', 0, false, false},
                                           SubstCase{'Y', 'N', 0, true, true},   // background kept
                                           SubstCase{'Y', 'Y', 0, false, false},  // refitted with the cycle
                                           SubstCase{'N', 'N', 2, true, false}));

TEST_F(SlotPass, APassFromARestoredLastSlotEndsAtOnce) {
    states = 8001;
    cModelSets.iStatsSlot = 6;
    CMODEL_SLOTS_FIT();
    EXPECT_TRUE(gSteppedSlots.empty());
    EXPECT_EQ(cModelSets.iStatsSlot, 6);
    EXPECT_EQ(cAnalysisVars.lgSlotPass, 0);
    EXPECT_NE(states, 8002);
    EXPECT_NE(states, 8003);
}

TEST(SlotPassHook, EngineResetRestoresTheRealIteration) {
    gSlotFitStep = &TwoStepFit;
    ResetEngineGlobals();
    EXPECT_EQ(gSlotFitStep, &CITERATE_FIT);
}

}  // namespace
