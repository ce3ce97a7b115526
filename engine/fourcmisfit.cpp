#include "engine/fourcmisfit.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"

namespace {

// The counts compared reach this many SDs of each peak either side of its fitted centre.
constexpr double kWindowSDs = 2.5;
// The model misses the G2 peak by this many SDs of the chi-square of those channels: a fit of a
// few thousand events that is off by chance stays well below.
constexpr double kMinZ = 5.0;
// A misfit of a peak's shape grows with the peak's height (its residuals with the counts, their
// variance with the counts alone): per unit of height, the G2 peak is missed this many times more
// than the G1 peak before a second peak is read into it.
constexpr double kShapeRatio = 3.0;
// And it misses the G2 peak's counts by this much, as the square of the misfit relative to the
// counts beyond what chance gives (0.004: some 6 % of the counts): with hundreds of thousands of
// events even the small mismatch of a model of aggregates is significant, and stays below.
constexpr double kMinRelativeMisfit = 0.004;
// A population tried there has a cycle of its own where its S phase and its G2 each hold at least
// this many percent of its cells (a clean diploid's G2 taken for it holds next to none in G2).
constexpr double kOwnCyclePct = 3.0;
// The population is tried this many SDs of the G2 peak off its fitted centre.
constexpr double kTrialSDs = 1.0;

double P(int ix) { return (ix >= 1 && ix <= 28) ? cFitParams.FitParam(ix) : 0.0; }

bool gTried = false;
void ForgetAll() { gTried = false; }
EngineResetRegistration gResetTried(&ForgetAll);

}  // namespace

double ModelMisfit::Z() const { return n > 0.0 ? (chi - n) / std::sqrt(2.0 * n) : 0.0; }

double ModelMisfit::PerHeight() const { return n > 0.0 && height > 0.0 ? (chi / n - 1.0) / height : 0.0; }

bool MeasureModelMisfit(double centre, double sd, double reach, ModelMisfit* w) {
    *w = ModelMisfit{};
    const int points = std::clamp<int>(cFitArrays.iNumPoints, 0, kChannels);
    for (int i = 1; i <= points; ++i) {
        const double x = XDATA(i);
        if (std::fabs(x - centre) > reach * sd) continue;
        const double model = cFitMisc.FitCurveWork(i);
        if (!std::isfinite(model)) return false;
        const double r = YDATA(i) - model;
        w->chi += r * r / std::fmax(model, 1.0);
        w->n += 1.0;
        w->height = std::fmax(w->height, model);
        if (x < centre - sd) w->below += r;
        if (x > centre + sd) w->above += r;
    }
    return w->n >= 5.0;
}

bool FourCPeakMissed(double* channel) {
    const auto& fa = cFitArrays;
    if (fa.cModelLetter != 'N') return false;
    const double g1 = P(2), sd1 = std::fabs(P(3)), g2 = P(fa.ixG2Mean), sd2 = std::fabs(P(fa.ixG2SD));
    if (!(g1 > 0.0) || !(sd1 > 0.0) || !(g2 > g1) || !(sd2 > 0.0)) return false;
    ModelMisfit w1, w2;
    if (!MeasureModelMisfit(g1, sd1, kWindowSDs, &w1) || !MeasureModelMisfit(g2, sd2, kWindowSDs, &w2)) return false;
    if (w2.Z() < kMinZ || w2.PerHeight() < kMinRelativeMisfit) return false;
    if (w2.PerHeight() < kShapeRatio * std::fmax(w1.PerHeight(), 0.0)) return false;
    // A 4C peak that holds more cells than the G1 (its height times its width) is a G2/M-rich
    // culture, or a tetraploid without cycling cells beside it: its misfit is that peak's own
    // shape, which one histogram cannot tell from a population.
    if (w2.height * sd2 >= w1.height * sd1) return false;
    if (channel != nullptr) *channel = g2 + (w2.above > w2.below ? kTrialSDs : -kTrialSDs) * sd2;
    return true;
}

void NoteFourCPopulationTried() { gTried = true; }

bool FourCPopulationWithoutCycle() {
    const auto& av = cAnalysisVars;
    const auto& pp = cPeakParams;
    if (!gTried || cFitArrays.cModelLetter != 'T' || cFitArrays.lgThirdCycle) return false;
    if (!(pp.dblAn1G1Mean > pp.dblDipG1Mean)) return false;
    return av.dblAn1PctS < kOwnCyclePct || av.dblAn1PctG2 < kOwnCyclePct;
}

void ForgetFourCPopulationTried() { gTried = false; }
