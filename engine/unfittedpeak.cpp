#include "engine/unfittedpeak.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/fourcmisfit.h"
#include "engine/resultcheck.h"
#include "engine/verdict.h"

namespace {

// An excess holds at least this share of the cells (percent): peaks that are not quite Gaussian
// and the S phase of a culture leave runs of a percent or two above a good model.
constexpr double kMinPct = 4.0;
// The whole excess stands this many Poisson SDs of its channels above the model.
constexpr double kMinSignificance = 8.0;
// Its tallest channel stands this many Poisson SDs above the model.
constexpr double kMinChannelSDs = 4.0;
// A peak of a population is about as narrow as the G1 at its place: its run of channels spans at
// most this many SDs of such a peak (a broad mismatch of the S phase or the debris spans more).
constexpr double kMaxWidthSDs = 8.0;
// And its centre lies this many of its own spreads away from the fitted G1 and G2 (an excess at
// a fitted peak's centre is that peak's shape, not another population).
constexpr double kApartSpreads = 2.0;
// Populations are looked for from this D.I. up to the G2 peak's lower flank, and above the G2
// peak's upper flank (this many of its SDs: a right tail of the G2 peak reaches that far) up to
// this D.I. where the sample's own doublets do not
// make the peak (those of G1 with G2/M cells stand at 3C): a hyper-tetraploid population. Higher
// up lie the doublets of the G2/M cells (8C, which instruments put at D.I. 3.5 to 4): a G2/M-rich
// culture's hump there is no population.
constexpr double kLowestDI = 0.7;
// Further down, to this D.I., a run of excess that rises to a top inside it and falls again is a
// G1 peak the one cycle left out, however broad: the G1 of a second sample of broad peaks (a
// yeast, CV 12 to 18 %) below a culture of narrow ones, on whose G1 the one cycle then stands.
// It is tried as a population (the lower G1 the diploid, a hump without a cycle folded back as
// the apoptotic peak it is). Above D.I. 0.7, up to the G1, such a run is tried where it is too
// wide for a peak of the G1's CV: a second sample's broad G1 there (a BrdU sample's, CV 10 %,
// at D.I. 0.75 below a cell line's of 4 %) was judged as a narrow peak, failed that width and
// was never tried, and the page read "No abnormal DNA content is observed.".
constexpr double kLowestBroadDI = 0.4;
// Such a peak holds this share of the cells (in %) or more: a second sample's G1, not a ripple on
// heavy debris, which down there is tallest.
constexpr double kMinBroadPct = 8.0;
constexpr double kAboveG2SDs = 4.0;
constexpr double kHighestDI = 3.25;
// Above it, up to this D.I., a peak holding this share of the diploid G2 peak's cells or more is
// no doublet hump (the G2/M cells' doublets hold a few percent of that G2): it is the G2/M peak
// of a population whose G0/G1 is small (a G2/M-rich culture at D.I. 1.7 beside a cell line read
// "A DNA-tetraploid population cannot be excluded." with a fifth of its cells there left off the
// page). It is tried where the stretches below show no peak, or where it holds more cells than
// theirs and is not that peak's own G2/M (within this much of the default G2/G1 ratio times its
// place): the population tried there is moved to its G0/G1 below as every G1 found on a G2/M
// peak is.
constexpr double kHighestG2DI = 3.6;
constexpr double kHighPeakG2Share = 0.5;
constexpr double kOwnG2RatioReach = 0.15;
// The G1 peak of a population there spans this many of its SDs either side of its top; its base
// line is read this many SDs (and one more) away.
constexpr double kPeakHalfSDs = 2.5;
constexpr double kBaseSDs = 3.0;
// Two populations within about two CVs of each other make one broad G1 peak: within this many of
// its SDs the one cycle then misses the counts by this many SDs of the chi-square as a whole, and
// by this factor more per point than the fit does over all its points (a model that misses
// everywhere, as under heavy debris, is no sign of two peaks). The second population is tried
// `kTrialSDs` off the fitted G1, on the flank that holds more counts above the model.
constexpr double kMinWindowZ = 4.0;
constexpr double kMinWindowRatio = 1.5;

constexpr auto P = FitParamOrZero;

struct Excess {
    double cells = 0.0, centre = 0.0, spread = 0.0, significance = 0.0;
};

// The run of fit points first..last above the model: its cells, centre, spread and significance.
Excess Measure(int first, int last, const double* excess, const double* variance) {
    Excess e;
    double var = 0.0, moment = 0.0;
    for (int i = first; i <= last; ++i) {
        e.cells += excess[i];
        moment += excess[i] * XDATA(i);
        var += variance[i];
    }
    if (!(e.cells > 0.0)) return e;
    e.centre = moment / e.cells;
    double second = 0.0;
    for (int i = first; i <= last; ++i) second += excess[i] * (XDATA(i) - e.centre) * (XDATA(i) - e.centre);
    e.spread = std::sqrt(second / e.cells);
    e.significance = e.cells / std::sqrt(std::fmax(var, 1.0));
    return e;
}

// Above the diploid G2 the one cycle models next to nothing, so a population there stands above
// it with its whole cycle as one run of excess: its G1 peak is the run's tallest part (the
// excess smoothed over three points), measured above the straight line through the run's level
// three to four of that peak's SDs on either side (its S phase, the G2's flank, doublets).
Excess G1PeakOfRun(int first, int last, const double* excess, const double* variance, double cv) {
    const int top = first + TallestRunningMean(excess + first, last - first + 1, 3);
    const double at = XDATA(top), sd = std::fmax(cv * at, 0.5);
    const auto level = [&](double from, double to) {
        double sum = 0.0;
        int n = 0;
        for (int i = first; i <= last; ++i) {
            const double d = XDATA(i) - at;
            if (d >= from && d <= to) {
                sum += excess[i];
                ++n;
            }
        }
        return n > 0 ? sum / n : 0.0;
    };
    const double left = level(-(kBaseSDs + 1.0) * sd, -kBaseSDs * sd), right = level(kBaseSDs * sd, (kBaseSDs + 1.0) * sd);
    static double above[kChannels + 1];
    int lo = last + 1, hi = first - 1;
    for (int i = first; i <= last; ++i) {
        const double d = XDATA(i) - at;
        if (std::fabs(d) > kPeakHalfSDs * sd) continue;
        const double base = 0.5 * (left + right) + (right - left) * d / (2.0 * kBaseSDs * sd);
        above[i] = std::fmax(0.0, excess[i] - std::fmax(base, 0.0));
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    if (lo > hi) return Excess{};
    return Measure(lo, hi, above, variance);
}

// Whether the run of excess first..last rises to its top inside it and falls again: its tallest
// part (the excess smoothed over five points) lies a fifth of the run or more from either end. A
// mismatch of the debris, which falls from the lowest channels on, is tallest at the run's end.
bool TopInside(int first, int last, const double* excess) {
    if (last - first < 4) return false;
    const int top = first + TallestRunningMean(excess + first, last - first + 1, 5);
    const int margin = (last - first) / 5;
    return top - first >= margin && last - top >= margin;
}

// The largest peak-shaped excess of the counts over the current one-cycle model; false when none.
bool FindExcess(Excess* found) {
    const auto& fa = cFitArrays;
    const double g1 = P(2), sd1 = std::fabs(P(3)), g2 = P(fa.ixG2Mean), sd2 = std::fabs(P(fa.ixG2SD));
    const double cells = cHistStats.dblTotalArea;
    if (!(g1 > 0.0) || !(sd1 > 0.0) || !(g2 > g1) || !(cells > 0.0)) return false;
    const double cv = sd1 / g1;
    const int points = std::clamp<int>(fa.iNumPoints, 0, kChannels);
    static double excess[kChannels + 1], variance[kChannels + 1];
    const double g2Cells = GaussianPeakCells(std::fabs(P(4)), sd2);
    for (int i = 1; i <= points; ++i) {
        const double model = cFitMisc.FitCurveWork(i);
        const double y = YDATA(i);
        // Where the background was taken out before the fit, the counts' noise is still theirs.
        const int e = std::clamp(static_cast<int>(std::lround(XDATA(i))) + 1, 1, kChannels);
        const double background = std::fmax(0.0, static_cast<double>(RawHistogram(e)) - y);
        excess[i] = std::isfinite(model) ? y - model : 0.0;
        variance[i] = std::fmax(model + background, 1.0);
    }
    const double lo = kLowestDI * g1, hi = g2 - 2.0 * sd2, above = g2 + kAboveG2SDs * sd2;
    bool any = false, anyHigh = false;
    Excess foundHigh;
    for (int i = 1; i <= points;) {
        if (!(excess[i] > 0.0)) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 <= points && excess[j + 1] > 0.0 && XDATA(j + 1) - XDATA(j) < 1.5) ++j;
        Excess e = Measure(i, j, excess, variance);
        int from = i, to = j;
        if (XDATA(j) >= above && XDATA(j) - XDATA(i) + 1.0 > kMaxWidthSDs * std::fmax(cv * e.centre, 0.5)) {
            // A run too wide for one peak that reaches above the G2: the G1 peak of a population
            // there, looked for in the run's part above the G2's flank.
            while (from < j && XDATA(from) < above) ++from;
            e = G1PeakOfRun(from, j, excess, variance, cv);
            const double half = kPeakHalfSDs * std::fmax(cv * e.centre, 0.5);
            while (from < j && XDATA(from) < e.centre - half) ++from;
            to = from;
            while (to < j && XDATA(to + 1) <= e.centre + half) ++to;
        }
        double tallest = 0.0;
        for (int k = from; k <= to; ++k) tallest = std::fmax(tallest, excess[k] / std::sqrt(variance[k]));
        const double width = XDATA(to) - XDATA(from) + 1.0;
        const double localSD = std::fmax(cv * e.centre, 0.5);
        const double spread = std::fmax(e.spread, 0.5);
        const bool below = e.centre >= lo && e.centre <= hi;
        const bool high = e.centre >= above && e.centre > kHighestDI * g1 && e.centre <= kHighestG2DI * g1 &&
                          e.cells >= kHighPeakG2Share * g2Cells && VerdictRuleOn(VerdictRule::HighG2Peak);
        const bool aboveG2 = e.centre >= above && (e.centre <= kHighestDI * g1 || high);
        const bool narrow = width <= kMaxWidthSDs * localSD;
        const bool broadBelow = e.centre >= kLowestBroadDI * g1 && e.centre < g1 && TopInside(from, to, excess) &&
                                (e.centre < lo ? VerdictRuleOn(VerdictRule::BroadBelow)
                                               : !narrow && VerdictRuleOn(VerdictRule::BroadNearG1));
        // (The doublets are weighed last: they take a pass over every pair of channels.)
        const bool peak = (below || aboveG2 || broadBelow) &&
                          100.0 * e.cells / cells >= (broadBelow ? kMinBroadPct : kMinPct) &&
                          e.significance >= kMinSignificance && tallest >= kMinChannelSDs &&
                          (broadBelow || narrow) && std::fabs(e.centre - g1) >= kApartSpreads * spread &&
                          std::fabs(e.centre - g2) >= kApartSpreads * spread &&
                          (below || broadBelow || PeakBeyondOwnAggregates(e.centre, localSD));
        if (peak && high) {
            if (!anyHigh || e.cells > foundHigh.cells) foundHigh = e;
            anyHigh = true;
        } else if (peak && (!any || e.cells > found->cells)) {
            *found = e;
            any = true;
        }
        i = j + 1;
    }
    if (anyHigh && (!any || (foundHigh.cells > found->cells &&
                             std::fabs(foundHigh.centre / found->centre - DefaultG2G1Ratio()) > kOwnG2RatioReach))) {
        *found = foundHigh;
        any = true;
    }
    return any;
}

}  // namespace

int TallestRunningMean(const double* v, int n, int width, std::vector<double>* means) {
    const int half = width / 2;
    int top = 0;
    double best = -INFINITY;
    if (means != nullptr) means->assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        int used = 0;
        for (int k = std::max(0, i - half); k <= std::min(n - 1, i + half); ++k, ++used) sum += v[k];
        const double mean = sum / used;
        if (means != nullptr) (*means)[static_cast<std::size_t>(i)] = mean;
        if (mean > best) {
            best = mean;
            top = i;
        }
    }
    return top;
}

bool G1OfTwoPopulations(double* channel) {
    const auto& fa = cFitArrays;
    if (!cModelSelect.lgAutomatic || fa.cModelLetter != 'N') return false;
    const double g1 = P(2), sd1 = std::fabs(P(3));
    if (!(g1 > 0.0) || !(sd1 > 0.0) || !(dblChiSquare > 0.0)) return false;
    ModelMisfit w;
    if (!MeasureModelMisfit(g1, sd1, kMisfitWindowSDs, &w)) return false;
    if (w.Z() < kMinWindowZ || w.chi / w.n < kMinWindowRatio * dblChiSquare) return false;
    const double side = w.above >= w.below ? 1.0 : -1.0;
    *channel = g1 + side * kTrialSDs * sd1;
    return true;
}

void ForgetUnfittedPeak() {
    cHistStats.UnfittedPeakDI = 0.0f;
    cHistStats.UnfittedPeakPct = 0.0f;
}

bool NoteUnfittedPeak() {
    ForgetUnfittedPeak();
    if (!cModelSelect.lgAutomatic || cFitArrays.cModelLetter != 'N') return false;
    Excess e;
    // An excess beside the G1 that one G1 peak with a tail or heavier flanks fits as well is the
    // peak's shape, not a population; an excess well below the G1 is tried all the same (a hump
    // there is fitted as the apoptotic peak it is, a tail as the G1's shape).
    if (!FindExcess(&e) || !VerdictRuleOn(VerdictRule::LeftOutFault)) return false;
    if (!ExcessStandsBelowG1(e.centre, P(2), std::fabs(P(3))) && ExcessIsG1PeakShape(e.centre) &&
        VerdictRuleOn(VerdictRule::ExcessShape))
        return false;
    cHistStats.UnfittedPeakDI = static_cast<float>(e.centre / P(2));
    // Its share of the histogram's cells (the "Cell No." of the panel), whose counts it is part
    // of. (Not of the cycles' areas that the search above weighs it against: those count a peak
    // by its height times its SD, short of its cells by a factor of 2.5, so that a peak beside a
    // failed fit read as more than all the cells.)
    const double cellCount = cCycleStats.TotalCells;
    cHistStats.UnfittedPeakPct =
        static_cast<float>(cellCount > 0.0 ? std::fmin(100.0, 100.0 * e.cells / cellCount) : 0.0);
    return true;
}

bool UnfittedPeakKept(double* channel) {
    const double di = cHistStats.UnfittedPeakDI;
    if (!(di > 0.0)) return false;
    if (channel != nullptr) *channel = di * P(2);
    return true;
}

const char* UnfittedPeakLine() {
    static char line[64];
    std::snprintf(line, sizeof line, "The D.I. %.2f peak (%.1f%% of cells) is not fitted.",
                  static_cast<double>(cHistStats.UnfittedPeakDI), static_cast<double>(cHistStats.UnfittedPeakPct));
    return line;
}
