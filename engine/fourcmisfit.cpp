#include "engine/fourcmisfit.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/verdict.h"

namespace {

// The counts compared reach this many SDs of each peak either side of its fitted centre.
constexpr double kWindowSDs = 2.5;
// A model misses a peak of its own clearly, whatever else the page says, where the chi-square
// within the peak is this many SDs above chance (a fit of a few thousand events that is off by
// chance stays well below) and the misfit per unit of the peak's height (about the square of the
// misfit relative to the counts) reaches this: a peak drawn well beside or below the data's, not
// a small mismatch of shape that many events make significant.
constexpr double kMinZ = 5.0;
constexpr double kClearRelativeMisfit = 0.05;
double P(int ix) { return (ix >= 1 && ix <= 28) ? cFitParams.FitParam(ix) : 0.0; }

bool gMissed = false;
MissedPeak gClear = MissedPeak::None;
// The model judged: its slot, and the analysis it belongs to (its histogram's total and the G1
// fitted), so that another document's statistics never take this one's verdict.
int gSlotJudged = 0;
double gAreaJudged = 0.0, gG1Judged = 0.0;
void Forget() {
    gMissed = false;
    gClear = MissedPeak::None;
    gSlotJudged = 0;
    gAreaJudged = gG1Judged = 0.0;
}
EngineResetRegistration gResetMissed(&Forget);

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

namespace {

// Of the model's G1 and G2 peaks (the diploid's and a second cycle's), the one it misses worst
// where it misses any clearly.
MissedPeak ClearlyMissedPeak() {
    const auto& fa = cFitArrays;
    struct Peak {
        double centre, sd;
        MissedPeak kind;
    };
    Peak peaks[4];
    int count = 0;
    const auto add = [&](double centre, double sd, MissedPeak kind) {
        if (centre > 0.0 && std::fabs(sd) > 0.0) peaks[count++] = {centre, std::fabs(sd), kind};
    };
    add(P(2), P(3), MissedPeak::G1);
    add(P(fa.ixG2Mean), P(fa.ixG2SD), MissedPeak::G2);
    if (fa.cModelLetter == 'T') {
        add(P(fa.ixA1Mean), P(fa.ixA1SD), MissedPeak::G1);
        add(P(fa.ixA2Mean), fa.dblA2SD, MissedPeak::G2);
    }
    MissedPeak worst = MissedPeak::None;
    double worstMisfit = 0.0;
    for (int k = 0; k < count; ++k) {
        ModelMisfit w;
        if (!MeasureModelMisfit(peaks[k].centre, peaks[k].sd, kWindowSDs, &w)) continue;
        if (w.Z() >= kMinZ && w.PerHeight() >= kClearRelativeMisfit && w.PerHeight() > worstMisfit) {
            worst = peaks[k].kind;
            worstMisfit = w.PerHeight();
        }
    }
    return worst;
}

}  // namespace

void NoteFourCMisfit() {
    // The model curve at the fit points is the fit's own only right after a fit (the first one, or
    // the model an automatic run shows after its confidence models); statistics worked out again
    // later keep the verdict on the same model and drop it for another.
    const int slot = cModelSets.iStatsSlot;
    const double area = cHistStats.dblTotalArea, g1 = P(2);
    const bool fresh = cModelSets.lgConfidenceDue || (cModelSelect.lgAutomatic && !cAnalysisVars.lgSlotPass);
    if (fresh) {
        gMissed = FourCPeakMissed();
        gClear = ClearlyMissedPeak();
        gSlotJudged = slot;
        gAreaJudged = area;
        gG1Judged = g1;
    } else if (slot != gSlotJudged || area != gAreaJudged || g1 != gG1Judged) {
        Forget();
    }
}

MissedPeak MissedPeakNoted() {
    if (gMissed && cFitVerdict.fourCTried && cFitVerdict.fourCTwoPeaks) return MissedPeak::G2;
    return gClear;
}

