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
// The counts at the 4C peak show two peaks where, fitted with the population tried there, the
// diploid G2 keeps at least this share of the two peaks' cells (below it the diploid G2 holds no
// cells of its own: the population took the one G2 peak there is).
constexpr double kTwoPeaksShare = 0.1;
// A population tried there has a cycle of its own where its S phase and its G2 each hold at least
// this many percent of its cells (a clean diploid's G2 taken for it holds next to none in G2).
constexpr double kOwnCyclePct = 3.0;
// A model misses a peak of its own clearly, whatever else the page says, where the chi-square
// within the peak is this far above chance and the misfit per unit of the peak's height (about
// the square of the misfit relative to the counts) reaches this: a peak drawn well beside or
// below the data's, not a small mismatch of shape that many events make significant.
constexpr double kClearRelativeMisfit = 0.05;
// The population is tried this many SDs of the G2 peak off its fitted centre.
constexpr double kTrialSDs = 1.0;

double P(int ix) { return (ix >= 1 && ix <= 28) ? cFitParams.FitParam(ix) : 0.0; }

bool gMissed = false;
MissedPeak gClear = MissedPeak::None;
bool gTried = false;
bool gTwoPeaks = false;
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
void ForgetAll() {
    Forget();
    gTried = false;
    gTwoPeaks = false;
}
EngineResetRegistration gResetMissed(&ForgetAll);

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
    if (gMissed && gTried && gTwoPeaks) return MissedPeak::G2;
    return gClear;
}

void NoteFourCPopulationTried() { gTried = true; }

void NoteFourCFold(int population) {
    if (!gTried || (population != 1 && population != 2)) return;
    const auto& av = cAnalysisVars;
    const double dipG2 = av.dblDipPctG2 * av.dblDipPctTotal;
    const double popG1 = population == 1 ? av.dblAn1PctG1 * av.dblAn1PctTotal : av.dblAn2PctG1 * av.dblAn2PctTotal;
    const double both = std::fmax(dipG2, 0.0) + std::fmax(popG1, 0.0);
    gTwoPeaks = both > 0.0 && dipG2 / both >= kTwoPeaksShare;
}

bool FourCPopulationWithoutCycle() {
    const auto& av = cAnalysisVars;
    const auto& pp = cPeakParams;
    if (!gTried || cFitArrays.cModelLetter != 'T' || cFitArrays.lgThirdCycle) return false;
    if (!(pp.dblAn1G1Mean > pp.dblDipG1Mean)) return false;
    return av.dblAn1PctS < kOwnCyclePct || av.dblAn1PctG2 < kOwnCyclePct;
}

void ForgetFourCPopulationTried() {
    gTried = false;
    gTwoPeaks = false;
}
