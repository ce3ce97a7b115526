// Model-slot statistics: the error estimates of the S and G2 percentages of one slot, and the
// confidence pass that refits the histogram with the models of slots 2 to 6, one Marquardt step
// per engine call, so that the spread of the S-phase figure over the models can be graded.
#include "engine/slotstats.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/fititer.h"
#include "engine/marquardt.h"
#include "engine/modelslots.h"
#include "engine/popstats.h"
#include "engine/startest.h"

SlotFitStepFn gSlotFitStep = &CITERATE_FIT;
SlotStartFn gSlotStartEstimates = &CSTART_ESTIMATES;

namespace {

// Kept between the engine calls of one pass: the chi-square handed to the fit step, and whether
// the background stayed fixed at the pass start (B.A.D. on, background not refitted).
double sSlotChiSquare = 0.0;
bool sKeepBackground = false;

void ResetSlotStats() {
    sSlotChiSquare = 0.0;
    sKeepBackground = false;
    gSlotFitStep = &CITERATE_FIT;
    gSlotStartEstimates = &CSTART_ESTIMATES;
}
EngineResetRegistration sReset(&ResetSlotStats);

// Parameter value and error by index short; an index no parameter was given reads 0.
constexpr auto P = FitParamOrZero;
double E(int ix) { return Arr1<double, 28>::has(ix) ? cFitParams.FitParamError(ix) : 0.0; }

// Fitted parameters have the indices 1..iNumFree; the others are fixed or tied.
bool Fitted(int ix) { return ix >= 1 && ix <= cFitArrays.iNumFree; }

double Quot(double a, double b) { return b != 0.0 ? a / b : 0.0; }

// Two standard errors in percent of the cycle's area.
double TwoSE(double err, double area) { return Quot(err * 200.0, area); }

constexpr double kInvSqrt2Pi = 0.3989422;

}  // namespace

void CPEAK_AREAS(int16_t slot) {
    if (slot < 1 || slot > 6) return;
    const auto& fa = cFitArrays;
    const auto& av = cAnalysisVars;
    auto& ms = cModelStats;

    // Diploid cycle. A G2 mean tied to the G1 mean carries twice the G1-mean error.
    {
        const double g2Mean = P(fa.ixG2Mean);
        const double g2SD = P(fa.ixG2SD);
        const double c = Fitted(fa.ixG2Mean) ? std::min(0.15 * g2Mean, E(fa.ixG2Mean)) : 2.0 * E(2);
        double q;
        if (Fitted(fa.ixG2SD)) {
            q = E(fa.ixG2SD) * P(4) + E(4) * g2SD;
        } else {
            q = 2.0 * E(3) * P(4) + E(4) * g2SD;
            q += Fitted(fa.ixG2Mean) ? Quot(c * P(4) * g2SD, g2Mean) : Quot(E(2) * P(4) * g2SD, P(2));
        }
        const double r =
            kInvSqrt2Pi * std::sqrt(P(5) * P(5) * (E(2) * E(2) + c * c) + (P(2) * P(2) + g2Mean * g2Mean) * E(5) * E(5));
        ms.SlotG2Err(0, slot) = TwoSE(q, av.dblDipArea);
        ms.SlotSErr(0, slot) = TwoSE(r, av.dblDipArea);
    }

    if (fa.cModelLetter != 'T') return;

    // Aneuploid #1.
    {
        const double m1 = P(fa.ixA1Mean), sd1 = P(fa.ixA1SD);
        const double h2 = P(fa.ixA2Height), m2 = P(fa.ixA2Mean), s0 = P(fa.ixAS0);
        const double c = Fitted(fa.ixA2Mean) ? std::min(0.15 * m2, E(fa.ixA2Mean)) : E(fa.ixA1Mean);
        const double g2Err = E(fa.ixA2Height) * sd1 + Quot(m2, m1) * h2 * E(fa.ixA1SD) + Quot(h2 * sd1 * c, m1);
        const double sErr = kInvSqrt2Pi * std::sqrt(s0 * s0 * (E(fa.ixA1Mean) * E(fa.ixA1Mean) + c * c) +
                                                    (m1 * m1 + m2 * m2) * E(fa.ixAS0) * E(fa.ixAS0));
        ms.SlotG2Err(1, slot) = TwoSE(g2Err, av.dblAn1Area);
        ms.SlotSErr(1, slot) = TwoSE(sErr, av.dblAn1Area);
    }

    if (!fa.lgThirdCycle) return;

    // Aneuploid #2: its G2 width follows the aneuploid #1 SD.
    {
        const double b1Mean = P(fa.ixB1Mean), b2Height = P(fa.ixB2Height), b2Mean = P(fa.ixB2Mean);
        const double bs0 = P(fa.ixBS0), a1SD = P(fa.ixA1SD), a1Mean = P(fa.ixA1Mean);
        const double c = Fitted(fa.ixB2Mean) ? std::min(0.15 * b2Mean, E(fa.ixB2Mean)) : E(fa.ixB1Mean);
        const double g2Err = Quot(b2Mean, a1Mean) * (b2Height * E(fa.ixA1SD) + E(fa.ixB2Height) * a1SD) +
                             Quot(b2Height * a1SD * c, a1Mean);
        const double sErr = kInvSqrt2Pi * std::sqrt(bs0 * bs0 * (E(fa.ixB1Mean) * E(fa.ixB1Mean) + c * c) +
                                                    (b1Mean * b1Mean + b2Mean * b2Mean) * E(fa.ixBS0) * E(fa.ixBS0));
        ms.SlotG2Err(2, slot) = TwoSE(g2Err, av.dblAn2Area);
        ms.SlotSErr(2, slot) = TwoSE(sErr, av.dblAn2Area);
    }
}

void CMODEL_SLOTS_FIT() {
    auto& ms = cModelSets;
    auto& st = cModelStats;
    auto& av = cAnalysisVars;
    bool fitSlot = true;

    if (states != 8002) {
        // A new slot: slots 2..6 follow the user's own fit in slot 1.
        sKeepBackground = cFitOptions.OptDebris == 'Y' && cFitOptions.OptBkgRefit != 'Y';
        av.lgSlotPass = 1;
        ms.iStatsSlot = static_cast<int16_t>(std::max<int>(ms.iStatsSlot, 0) + 1);
        if (ms.iStatsSlot > 6) {
            // A pass that finds no slot left (a block restored past the last slot) just ends.
            ms.iStatsSlot = 6;
            fitSlot = false;
        } else if (FitPassFlags(ms.iStatsSlot)) {
            fitSlot = false;  // fitted earlier in this pass
        } else {
            CLOAD_SLOT_OPTIONS(ms.iStatsSlot);
            gSlotStartEstimates();
        }
    } else if (ms.iStatsSlot < 1 || ms.iStatsSlot > 6) {
        ms.iStatsSlot = 6;
        fitSlot = false;
    }
    const int16_t slot = ms.iStatsSlot;

    if (fitSlot) {
        gSlotFitStep(&sSlotChiSquare);
        if (states == 8001 || states == 8002) {
            states = 8002;  // the slot's fit goes on with the next engine call
            return;
        }

        double g2CV = 0, sMean = 0, total = 0, syncMoment = 0, sArea = 0, minG1 = 0, maxG2 = 0;
        CSPHASE_AREAS(&g2CV, &sMean, &total, &syncMoment, &sArea, &minG1, &maxG2);
        CPEAK_AREAS(slot);
        // A model whose fit ran away has no phases: not computed, and left out of the ranges.
        if (CheckFittedCycles() != FitFault::None) {
            for (int p = 0; p < 3; ++p)
                st.SlotPctS(p, slot) = st.SlotPctG2(p, slot) = st.SlotSErr(p, slot) = st.SlotG2Err(p, slot) = -1.0;
        }
        const int points = std::clamp(static_cast<int>(cFitArrays.iNumPoints), 0, kChannels);
        for (int i = 1; i <= points; ++i) {
            cFitWeights.FitWeight(i) = 1.0 / std::max(1.0, static_cast<double>(YDATA(i)));
        }
        int16_t n = static_cast<int16_t>(cFitArrays.iNumPoints - cFitArrays.iNumFree);
        st.SlotChiSquare(slot) = CCHISQ_DATA(&n);
        CSAVE_MODEL_SLOT(slot);

        // A linear or quadratic S phase has no error estimate of its own: it reports slot 1's.
        if (ms.SlotSOrder(slot) != 0) {
            for (int p = 0; p < 3; ++p) st.SlotSErr(p, slot) = st.SlotSErr(p, 1);
        }
        FitPassFlags(slot) = 1;
    }

    if (slot < 6) {
        states = 8003;
        return;
    }

    // End of the pass.
    if (sKeepBackground || ms.SlotSOrder(1) != 0) {
        for (int p = 0; p < 3; ++p) st.SlotSErr(p, 1) = st.SlotSErr(p, 2);
    }
    if (sKeepBackground) {
        for (int p = 0; p < 3; ++p) st.SlotG2Err(p, 1) = st.SlotG2Err(p, 2);
    }
    CSLOT_MINMAX();
    CLOAD_SLOT_OPTIONS(1);
    cDataVars.dblG2G1Ratio = ms.dblDefaultG21;
    av.lgSlotPass = 0;
}
