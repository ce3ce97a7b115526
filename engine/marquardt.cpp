// The damped least-squares step of every fit, the matrix inversion it solves with, and the two
// chi-square sums.
//
// The step differs from the textbook gradient-expansion method in ways the rest of the engine
// relies on: the chi-square it compares and returns is half the weighted reduced sum; after the
// first call it does not evaluate the accepted vector again but reuses the evaluation of the
// trial that was accepted last; trial vectors are evaluated from the last point down (the
// sliced-nuclei term carries a running value downward); and it gives up when the damping grows
// beyond 10, leaving the parameters as they were.
#include "engine/marquardt.h"

#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "engine/modelfunc.h"
#include "engine/ties.h"

namespace {

FitModelFn gModel = CFIT_MODEL;
FitRulesFn gAcceptedRules = CTIE_ACCEPTED_PARAMS;
FitRulesFn gTrialRules = CTIE_TRIAL_PARAMS;

void ResetFitHooks() {
    gModel = CFIT_MODEL;
    gAcceptedRules = CTIE_ACCEPTED_PARAMS;
    gTrialRules = CTIE_TRIAL_PARAMS;
}
EngineResetRegistration gResetHooks(&ResetFitHooks);

// Writes a tied entry of the trial vector when its index names a parameter.
void SetTrial(int16_t index, double value) {
    if (index >= 1 && index <= kFitParams) cFitParams.TrialParam(index) = value;
}
double Accepted(int16_t index) {
    return (index >= 1 && index <= kFitParams) ? cFitParams.FitParam(index) : 0.0;
}

// Number of fit points as an index bound: never past the channel arrays.
int PointCount() {
    const int n = cFitArrays.iNumPoints;
    if (n < 0) return 0;
    return n > kChannels ? kChannels : n;
}

// The diagonal of the inverse of the undamped normalised curvature matrix (elements 1..n of
// `out`), by a Cholesky factorisation; false where the matrix is not positive definite. The
// standard errors of the parameters come from it, not from the damped matrix the accepted step
// was solved with: the damping that step needed depends on the iterations' path (one more empty
// channel in the fitted range changed it a hundredfold and the error bars fourfold), not on the
// data.
bool UndampedVariances(int n, const double (*root)[kMaxFreeParams + 1], double* out) {
    const auto& fp = cFitParams;
    static double l[kMaxFreeParams + 1][kMaxFreeParams + 1];
    for (int j = 1; j <= n; ++j) {
        for (int k = 1; k <= j; ++k) {
            double sum = (j == k) ? 1.0 : fp.Alpha(j, k) / root[j][k];
            for (int m = 1; m < k; ++m) sum -= l[j][m] * l[k][m];
            if (j == k) {
                if (!(sum > 1e-12)) return false;
                l[j][j] = std::sqrt(sum);
            } else {
                l[j][k] = sum / l[k][k];
            }
        }
    }
    // Element c of the diagonal of (L L^T)^-1 is the squared norm of column c of L^-1.
    double col[kMaxFreeParams + 1];
    for (int c = 1; c <= n; ++c) {
        out[c] = 0.0;
        for (int j = 1; j <= n; ++j) {
            double sum = (j == c) ? 1.0 : 0.0;
            for (int m = 1; m < j; ++m) sum -= l[j][m] * col[m];
            col[j] = sum / l[j][j];
            out[c] += col[j] * col[j];
        }
    }
    for (int j = 1; j <= n; ++j)
        if (!std::isfinite(out[j])) return false;
    return true;
}

void EvaluateModel(int point, double* params, int16_t updateFlag) {
    int16_t p = static_cast<int16_t>(point);
    gModel(&p, params, updateFlag);
}

}  // namespace

// test seam: a model function of the test's own
void SetFitModelForTesting(FitModelFn fn) { gModel = fn ? fn : CFIT_MODEL; }

// test seam: acceptance rules of the test's own
void SetFitRulesForTesting(FitRulesFn accepted, FitRulesFn trial) {
    gAcceptedRules = accepted ? accepted : CTIE_ACCEPTED_PARAMS;
    gTrialRules = trial ? trial : CTIE_TRIAL_PARAMS;
}

double CCHISQ_FIT(int16_t n) {
    if (n <= 0) return 0.0;
    double sum = 0.0;
    const int points = PointCount();
    for (int i = 1; i <= points; ++i) {
        const double r = static_cast<double>(YDATA(i)) - cFitMisc.FitCurveWork(i);
        sum += r * r * cFitParams.StepWeight(i);
    }
    return sum / n;
}

double CCHISQ_DATA(int16_t* n) {
    if (n == nullptr || *n <= 0) return 0.0;
    double sum = 0.0;
    const int points = PointCount();
    for (int i = 1; i <= points; ++i) {
        const double r = static_cast<double>(YDATA(i)) - cFitMisc.FitCurveWork(i);
        sum += r * r * cFitWeights.FitWeight(i);
    }
    return sum / *n;
}

void CINVERT_MATRIX() {
    const int n = cFitArrays.iNumFree;
    if (n > kMaxFreeParams) return;  // the matrix holds no such block
    auto& A = cFitParams.CurvArray;
    int IK[kMaxFreeParams + 1] = {};
    int JK[kMaxFreeParams + 1] = {};

    for (int K = 1; K <= n; ++K) {
        // Full pivot search; ties go to the element met last.
        double amax = 0.0;
        for (int I = K; I <= n; ++I) {
            for (int J = K; J <= n; ++J) {
                if (std::fabs(amax) <= std::fabs(A(I, J))) {
                    amax = A(I, J);
                    IK[K] = I;
                    JK[K] = J;
                }
            }
        }
        // A zero pivot: the block is singular. The step goes on with the partly reduced block and
        // judges the trial it yields by its chi-square like any other.
        if (amax == 0.0) return;

        int I = IK[K];
        if (I > K) {
            for (int J = 1; J <= n; ++J) {
                const double save = A(K, J);
                A(K, J) = A(I, J);
                A(I, J) = -save;
            }
        }
        int J = JK[K];
        if (J > K) {
            for (int II = 1; II <= n; ++II) {
                const double save = A(II, K);
                A(II, K) = A(II, J);
                A(II, J) = -save;
            }
        }
        for (int II = 1; II <= n; ++II)
            if (II != K) A(II, K) = -A(II, K) / amax;
        for (int II = 1; II <= n; ++II) {
            if (II == K) continue;
            for (int JJ = 1; JJ <= n; ++JJ)
                if (JJ != K) A(II, JJ) = A(II, JJ) + A(II, K) * A(K, JJ);
        }
        for (int JJ = 1; JJ <= n; ++JJ)
            if (JJ != K) A(K, JJ) = A(K, JJ) / amax;
        A(K, K) = 1.0 / amax;
    }

    // Undo the interchanges in reverse order.
    for (int L = 1; L <= n; ++L) {
        const int K = n - L + 1;
        const int J = IK[K];
        if (J > K) {
            for (int I = 1; I <= n; ++I) {
                const double save = A(I, K);
                A(I, K) = -A(I, J);
                A(I, J) = save;
            }
        }
        const int I = JK[K];
        if (I > K) {
            for (int JJ = 1; JJ <= n; ++JJ) {
                const double save = A(K, JJ);
                A(K, JJ) = -A(I, JJ);
                A(I, JJ) = save;
            }
        }
    }
}

void CFIT_ITERATE(double* lambdaArg, double* chiArg, int16_t* firstArg) {
    double lambda = lambdaArg ? *lambdaArg : 0.0;
    int16_t first = firstArg ? *firstArg : 0;
    const double chiIn = chiArg ? *chiArg : 0.0;

    auto finish = [&](double lam, double chi) {
        if (lambdaArg) *lambdaArg = lam;
        if (chiArg) *chiArg = chi;
        if (firstArg) *firstArg = first;
    };

    auto& fa = cFitArrays;
    auto& fp = cFitParams;
    const int nFree = fa.iNumFree;

    // The matrices are 25 x 25 and the points 513: a larger request is refused, never run past
    // the arrays.
    if (nFree > kMaxFreeParams || fa.iNumPoints > kChannels || fa.iNumPoints < 0) {
        TextFormat(MessageText, "least-squares step refused: %i free parameters, %i points",
                   static_cast<int>(nFree), static_cast<int>(fa.iNumPoints));
        EngineTrace(MessageText);
        finish(lambda, 0.0);
        return;
    }
    cCurveArrays.lgChiReset = 0;

    // Tied entries of the trial vector keep these values unless the rules recompute them.
    const int16_t type = fa.iModelType;
    if (type == 1 || type == 3) {
        SetTrial(fa.ixG2SD, fp.FitParam(3));
        SetTrial(fa.ixSQuad, 0.0);
        SetTrial(fa.ixSLin, 0.0);
        if (fa.cModelLetter == 'T') SetTrial(fa.ixAS1, 0.0);
        if (fa.lgThirdCycle) SetTrial(fa.ixBS1, 0.0);
    }
    // A cycle with refitted background (type 3) takes both blocks: its aggregate entries must
    // start from the accepted values too, or a tied shift would be read stale.
    if (type >= 2 && type <= 4) {
        SetTrial(fa.ixClumpAmp, Accepted(fa.ixClumpAmp));
        SetTrial(fa.ixClumpShift, Accepted(fa.ixClumpShift));
    }

    const int nPoints = fa.iNumPoints;
    const int16_t nfree = static_cast<int16_t>(nPoints - nFree);

    if (first) {
        if (nfree < 1) {
            finish(lambda, 0.0);
            return;
        }
        for (int i = 1; i <= nPoints; ++i) {
            if (type == 2 || type == 4) {
                fp.StepWeight(i) = 1.0;
            } else {
                const double y = YDATA(i);
                fp.StepWeight(i) = y > 1.0 ? static_cast<double>(static_cast<float>(2.0 / y - 1.0 / (y * y))) : 1.0;
            }
        }
        for (int i = nPoints + 1; i <= kChannels; ++i) fp.StepWeight(i) = 0.0;
    }

    gAcceptedRules(fp.FitParam.v);

    // Curvature and gradient. After the first call the model is not evaluated here: the values
    // and derivative rows of the last trial evaluated are those of the vector just accepted.
    // The sums are kept in local arrays, a point's derivatives read once into a row of their own:
    // the matrix in the parameter block is written once at the end. Each sum takes the same terms
    // in the same order as one kept in the block would, so every figure is the same to the bit.
    double alpha[kMaxFreeParams + 1][kMaxFreeParams + 1];
    double beta[kMaxFreeParams + 1] = {};
    for (int j = 1; j <= nFree; ++j)
        for (int k = 1; k <= j; ++k) alpha[j][k] = 0.0;
    double d[kMaxFreeParams + 1];
    for (int i = 1; i <= nPoints; ++i) {
        if (first) EvaluateModel(i, fp.FitParam.v, 0);
        const double r = static_cast<double>(YDATA(i)) - cFitMisc.FitCurveWork(i);
        const double w = fp.StepWeight(i);
        for (int j = 1; j <= nFree; ++j) d[j] = fa.FitDeriv(j, i);
        const double rw = r * w;
        for (int j = 1; j <= nFree; ++j) {
            const double wd = w * d[j];
            beta[j] += rw * d[j];
            double* row = alpha[j];
            for (int k = 1; k <= j; ++k) row[k] += wd * d[k];
        }
    }
    for (int j = 1; j <= nFree; ++j) {
        fp.Beta(j) = beta[j];
        for (int k = 1; k <= j; ++k) fp.Alpha(j, k) = alpha[j][k];
    }

    const double chi1 = first ? 0.5 * CCHISQ_FIT(nfree) : chiIn;

    for (int j = 1; j <= nFree; ++j) {
        for (int k = 1; k < j; ++k) fp.Alpha(k, j) = fp.Alpha(j, k);
        if (fp.Alpha(j, j) == 0.0) fp.Alpha(j, j) = 1e-35;
    }

    // Normalisation roots, the same in every solve of this step.
    double root[kMaxFreeParams + 1][kMaxFreeParams + 1];
    for (int j = 1; j <= nFree; ++j) {
        for (int k = 1; k <= nFree; ++k) {
            double p = fp.Alpha(j, j) * fp.Alpha(k, k);
            if (p <= 1e-35) p = 1.0;
            root[j][k] = std::sqrt(p);
        }
    }

    const int16_t update = (fa.cSlicedNuclei == 'Y' && type != 1) ? 1 : 0;
    double chi = 0.0;
    for (;;) {
        for (int j = 1; j <= nFree; ++j) {
            for (int k = 1; k <= nFree; ++k) fp.CurvArray(j, k) = fp.Alpha(j, k) / root[j][k];
            fp.CurvArray(j, j) = 1.0 + lambda;
        }
        CINVERT_MATRIX();
        for (int j = 1; j <= nFree; ++j) {
            fp.TrialParam(j) = fp.FitParam(j);
            for (int k = 1; k <= nFree; ++k)
                fp.TrialParam(j) = fp.TrialParam(j) + fp.Beta(k) * fp.CurvArray(j, k) / root[j][k];
        }
        gTrialRules(fp.TrialParam.v);

        for (int i = nPoints; i >= 1; --i) EvaluateModel(i, fp.TrialParam.v, update);
        first = 0;
        chi = 0.5 * CCHISQ_FIT(nfree);

        // A trial that is not a number never replaces the accepted vector; one that is a number
        // replaces an accepted vector whose chi-square is not.
        const bool accept = chi <= chi1 || (std::isnan(chi1) && !std::isnan(chi));
        if (accept) break;

        lambda = 10.0 * lambda;
        // A damping that cannot grow (zero, negative or not a number) would never pass 10: such
        // a step gives up at its first rise.
        if (!(lambda > 0.0) || lambda > 10.0) {
            finish(0.0, chi);
            return;
        }
    }

    double undamped[kMaxFreeParams + 1];
    const bool covariance = UndampedVariances(nFree, root, undamped);
    for (int j = 1; j <= nFree; ++j) {
        double q = (covariance ? undamped[j] : fp.CurvArray(j, j)) / fp.Alpha(j, j);
        if (q <= 1e-35) q = 1.0;
        fp.FitParamError(j) = std::sqrt(q);
        fp.FitParam(j) = fp.TrialParam(j);
    }
    finish(lambda / 10.0, chi);
}
