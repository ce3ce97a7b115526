// Fit iteration control. A cell-cycle fit runs one least-squares step per engine call, so the
// caller regains control between steps to plot the chi-square and repaint; this file decides
// when a fit starts, when it has converged or reached its step limit, and what is kept when it
// ends. It also holds the pause and choice labels that follow the background fit.
#include "engine/fititer.h"

#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/marquardt.h"
#include "engine/modelslots.h"

Arr1<double, 18> SlotFitIndex;

namespace {

void ResetFitIterStatics() {
    for (int k = 1; k <= 18; ++k) SlotFitIndex(k) = 0.0;
}
EngineResetRegistration gReset(&ResetFitIterStatics);

constexpr double kStartLambda = 0.0009;

// |ref - chi| relative to chi; a vanishing divisor counts as no convergence.
double RelativeChange(double ref, double chi) {
    const double den = chi + 1e-6;
    if (den == 0.0) return HUGE_VAL;
    return std::fabs(ref - chi) / den;
}

void Disable(int code) {
    const int idx = PermissionIndex(code);
    if (idx >= 0) cMenuPermission.Enable[idx] = 0;
}

void StopAt(int16_t label) {
    states = label;
    lgContinue = 0;
}

}  // namespace

void CITERATE_FIT(double* chiSquare) {
    double localChi = 0.0;
    double* chi = chiSquare ? chiSquare : &localChi;
    double flam = dblLambda;
    Disable(202);
    Disable(203);
    cMenuPermission.FitStarted = 1;

    bool step = false;
    if (states == 1583 || states == 8001 || states == 8002) {
        if (iIteration <= 0) {
            // The first call of a fit: start values of the control.
            flam = kStartLambda;
            iMaxIteration = 20;
            dblChiTolerance = 0.004;
            for (int k = 1; k <= 4; ++k) dblChiHistory(k) = 1e6;
            iFitRetry = 1;
            for (int k = 1; k <= 18; ++k) SlotFitIndex(k) = k;
            lgFirstStep = 1;
            cCurveArrays.lgChiReset = 1;
            step = true;
        } else {
            if (iIteration == 1) dblChiChange = RelativeChange(dblChiHistory(1), *chi);
            // Three-cycle fits are not tested for convergence on their first two steps.
            const bool test = !(cFitArrays.lgThirdCycle && iIteration < 3);
            if (test) {
                if (dblChiTolerance > dblChiChange) {
                    StopAt(1585);
                    dblLambda = flam;
                    return;
                }
                dblChiChange = RelativeChange(dblChiHistory(4), *chi);
                if (dblChiChange < 0.07) {
                    StopAt(1585);
                    dblLambda = flam;
                    return;
                }
            }
            dblChiHistory(4) = dblChiHistory(3);
            dblChiHistory(3) = dblChiHistory(2);
            dblChiHistory(2) = dblChiHistory(1);
            dblChiHistory(1) = *chi;
            step = true;
        }
    } else if (states == 1585) {
        states = 1584;
        lgContinue = 1;
    } else if (states == 1582) {
        if (iChoice == 1)
            step = true;
        else
            StopAt(1585);
    }

    if (step) {
        if (iIteration > iMaxIteration) {
            if (lgSeriesActive || cAnalysisVars.lgSlotPass) {
                // Series and slot runs count the limit hits; the limit holds on every test, so
                // the count climbs past 2 and the fit ends.
                if (iFitRetry < 2)
                    iFitRetry = 3;
                else if (iFitRetry < INT16_MAX)
                    ++iFitRetry;
                StopAt(1585);
            } else {
                StopAt(1584);
            }
        } else {
            flam = kStartLambda;
            CFIT_ITERATE(&flam, chi, &lgFirstStep);
            ++iIteration;
            lgContinue = 0;  // one step per engine call; `states` is left as it is
        }
    }
    dblLambda = flam;
}

void CFIT_FINISH() {
    cModelSets.lgConfidenceDue = 1;
    CSTORE_MODEL_OPTIONS();

    auto& fa = cFitArrays;
    int points = fa.iNumPoints;
    if (points > kChannels) points = kChannels;
    for (int i = 1; i <= points; ++i) {
        const float y = YDATA(i);
        cFitWeights.FitWeight(i) = 1.0f / (y > 1.0f ? y : 1.0f);
    }
    int16_t n = static_cast<int16_t>(fa.iNumPoints - fa.iNumFree);
    cModelStats.SlotChiSquare(1) = CCHISQ_DATA(&n);

    // The background kept from its own fit goes back into the parameters when the cycle fit did
    // not refit it (the aggregate amplitude stays as fitted).
    if (cFitOptions.OptDebris == 'Y' && cFitOptions.OptBkgRefit != 'Y') {
        auto put = [](int16_t ix, double value) {
            if (ix >= 1 && ix <= 28) cFitParams.FitParam(ix) = value;
        };
        put(fa.ixDebrisAmp, cFitParams.dblBkgDebrisAmp);
        put(fa.ixDebrisSlope, cFitParams.dblBkgDebrisSlope);
        put(fa.ixSlicedAmp, cFitParams.dblBkgSlicedAmp);
        put(fa.ixClumpShift, cFitParams.dblBkgClumpShift);
    }

    cModelSets.iStatsSlot = 1;
    CSAVE_MODEL_SLOT(1);
    states = 8151;
    lgContinue = 1;
}

void CFIT_PAUSE() {
    states = 2850;
    if (cModelSelect.lgAutomatic || cPeakMarks.lgRepeatFit) {
        iChoice = 2;
        cPeakMarks.lgRepeatFit = 0;
        lgContinue = 1;
    } else {
        // A wait for the user's choice: accept the background fit or repeat it.
        cRunControl[6] = 1;
        cRunControl[7] = 1;
        lgContinue = 0;
    }
}

void CFIT_CHOICE() {
    if (iChoice == 1) {
        cBkgParams.lgBkgPending = 1;
        StopAt(1900);
    } else {
        states = 2900;
        lgContinue = 1;
    }
}
