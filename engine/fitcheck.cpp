#include "engine/fitcheck.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/popstats.h"
#include "engine/resultcheck.h"
#include "engine/unfittedpeak.h"

namespace {

double P(int16_t ix) { return (ix >= 1 && ix <= 28) ? cFitParams.FitParam(ix) : 0.0; }

// A fitted Gaussian peak: height (counts per channel at its centre), mean and SD in channel
// values.
struct Peak {
    double height, mean, sd;
    double Cells() const { return GaussianPeakCells(height, sd); }
};

// The channels the statistics cover, as channel values (element i holds channel i - 1).
struct Channels {
    double first, last;
};

Channels FittedChannels() {
    const auto& hs = cHistStats;
    const int lo = std::max<int>(1, hs.iStatsFirst), hi = std::min<int>(kChannels, hs.iStatsLast);
    // Before the statistics have a range the analysis range stands for it.
    if (hi < lo) return {std::fmax(0.0, cAnalysisRange.FirstChan - 1.0), cAnalysisRange.LastChan - 1.0};
    return {lo - 1.0, hi - 1.0};
}

// One cycle: its G1 and G2 peaks.
FitFault CheckCycle(const Peak& g1, const Peak& g2, const Channels& fitted) {
    if (!std::isfinite(g1.mean) || !std::isfinite(g1.sd) || !std::isfinite(g2.mean) || !std::isfinite(g2.sd) ||
        !std::isfinite(g1.height) || !std::isfinite(g2.height))
        return FitFault::NotFinite;
    // Element i holds channel i - 1: the analysis range in channel values, and a G1 below
    // channel 1 has no content to measure.
    const double first = std::fmax(1.0, cAnalysisRange.FirstChan - 1.0);
    const double last = cAnalysisRange.LastChan - 1.0;
    if (g1.mean < first || g1.mean > last) return FitFault::G1OutsideRange;
    if (!(g2.mean > g1.mean)) return FitFault::G2BelowG1;
    const double cv1 = std::fabs(g1.sd) * 100.0 / g1.mean, cv2 = std::fabs(g2.sd) * 100.0 / g2.mean;
    if (!(g1.sd > 0.0) || !(cv1 <= kMaxPeakCV) || !(cv2 <= kMaxPeakCV)) return FitFault::PeakTooWide;
    if (g1.sd < kMinPeakSD || std::fabs(g2.sd) < kMinPeakSD) return FitFault::PeakTooNarrow;
    if (!(g1.Cells() >= kMinPeakCells)) return FitFault::EmptyCycle;
    // A peak the data cannot show: cells put where no channel was fitted. A G2 beyond the
    // fitted channels that holds nothing (a population that does not cycle) claims nothing.
    for (const Peak* p : {&g1, &g2}) {
        if ((p->mean < fitted.first || p->mean > fitted.last) && p->Cells() >= kMinPeakCells)
            return FitFault::PeakOutsideFit;
    }
    return FitFault::None;
}

// A peak about as narrow as the G1 looked for: three of its SDs either side, the histogram falls
// below this share of its top (a Gaussian of that SD to 1 %, one half as wide again to 14 %); a
// debris plateau or a broad sub-G1 hump does not.
constexpr double kPeakFlank = 0.5;

// The level of the histogram at element e, averaged with its neighbours within `half` elements
// (inside lo..hi).
double Level(int e, int half, int lo, int hi) {
    double sum = 0.0;
    int n = 0;
    for (int k = std::max(lo, e - half); k <= std::min(hi, e + half); ++k, ++n) sum += RawHistogram(k);
    return n > 0 ? sum / n : 0.0;
}

// The element of the tallest level of the histogram in lo..hi; 0 when every level is 0.
int TallestElement(int half, int lo, int hi, double* best) {
    int top = 0;
    *best = 0.0;
    for (int e = lo; e <= hi; ++e) {
        const double v = Level(e, half, lo, hi);
        if (v > *best) {
            *best = v;
            top = e;
        }
    }
    return top;
}

// Whether a channel value lies under a fitted peak that holds cells (within three of its SDs).
bool UnderAFittedPeak(double x, const Peak* peaks, int count) {
    for (int k = 0; k < count; ++k) {
        const Peak& p = peaks[k];
        if (p.Cells() >= kMinPeakCells && std::fabs(x - p.mean) <= 3.0 * std::fabs(p.sd)) return true;
    }
    return false;
}

// The analysis range as elements, within the arrays.
int RangeLo() { return std::max<int>(1, cAnalysisRange.FirstChan); }
int RangeHi() { return std::min<int>(kChannels, cAnalysisRange.LastChan); }

// AutoFit's G1 placed on the G2 peak with the true G1 left unfitted: the fitted cycle's G2 holds
// next to no cells, and the histogram's tallest point in the analysis range, under no other
// fitted peak, is a peak about as narrow as this cycle's G1 would be if its G1 were the G2, where
// that G1 would lie (the G1 mean divided by the cycle's G2/G1 ratio). Every distance is in SDs of that peak, so the same data
// give the same verdict at any number of channels; an internal standard elsewhere, a broad sub-G1
// hump, a debris plateau, or any of them beside a cycle whose G2 holds cells, is no such fit.
bool G1OnG2(const Peak* peaks, int count, double* at = nullptr) {
    const Peak& g1 = peaks[0];
    const Peak& g2 = peaks[1];
    const double ratio = g2.mean / g1.mean;  // above 1: the G2 lies above its G1
    const double below = g1.mean / ratio;
    const double belowSD = std::fabs(g1.sd) / ratio;
    // The true G1 may lie below the channels fitted: the whole analysis range is looked at.
    const int lo = RangeLo(), hi = RangeHi();
    if (below < lo - 1.0 || below > hi - 1.0) return false;

    const auto& fa = cFitArrays;
    double syncArea = 0.0, syncMoment = 0.0, sMean = 0.0, sArea = 0.0;
    CSPHASE_INTEGRAL(g2.mean, g1.mean, std::fabs(g2.sd), std::fabs(g1.sd), P(5), P(fa.ixSLin), P(fa.ixSQuad), 0, 0.0,
                     0.0, 0.0, &syncArea, &syncMoment, &sMean, &sArea);
    const double g2Area = std::fmax(0.0, g2.height * std::fabs(g2.sd));
    const double total = std::fmax(0.0, g1.height * std::fabs(g1.sd)) + g2Area + std::fmax(0.0, sArea);
    if (!(total > 0.0) || !(g2Area < kG2ShareOfG1OnG2 * total)) return false;

    // The tallest point of the histogram, each channel averaged with its neighbours within half
    // the SD of the peak looked for.
    const int half = static_cast<int>(0.5 * belowSD);
    double best = 0.0;
    const int top = TallestElement(half, lo, hi, &best);
    if (top == 0) return false;
    const double x = top - 1.0;
    // A channel value is known to half a channel.
    const double sd = std::fmax(belowSD, 0.5);
    if (std::fabs(x - below) > 2.0 * sd) return false;
    const int flank = static_cast<int>(3.0 * sd + 0.5);
    if (top - flank < lo || top + flank > hi) return false;
    if (!(0.5 * (Level(top - flank, half, lo, hi) + Level(top + flank, half, lo, hi)) < kPeakFlank * best)) return false;
    if (UnderAFittedPeak(x, peaks + 1, count - 1)) return false;
    if (at != nullptr) *at = x;
    return true;
}

// A peak inside the fitted cycles that no fitted peak accounts for: the histogram's tallest point
// between the lowest fitted G1 and the highest fitted G2 is a peak of its own (three SDs to
// either side the histogram is below half its top, on each side), and lies under no fitted peak
// that holds cells. A standard or a second population counted as S phase is such a peak; the S
// phase itself, a plateau or a broad hump is not. Its SD is that of a peak of the fitted G1's CV
// at its place, so the same data give the same verdict at any number of channels. Leaves the
// peak's channel value in *at. The first 2 x `cycles` peaks are the cycles' G1 and G2 peaks.
bool PeakInsideCycles(const Peak* peaks, int count, int cycles, double* at) {
    const Peak& g1 = peaks[0];
    double first = g1.mean, last = peaks[1].mean;
    for (int c = 1; c < cycles; ++c) {
        if (peaks[2 * c].Cells() < kMinPeakCells) continue;
        first = std::fmin(first, peaks[2 * c].mean);
        last = std::fmax(last, peaks[2 * c + 1].mean);
    }
    const double cv = std::fabs(g1.sd) / g1.mean;
    const int lo = RangeLo(), hi = RangeHi();
    const int half = static_cast<int>(0.5 * std::fabs(g1.sd));
    // The tallest point between the lowest G1 and the highest G2 (element e holds channel e - 1):
    // a list-mode histogram's off-scale pile in its last channel and the debris rise at its low
    // end are taller than any peak of the cycles, and lie outside them.
    const int spanLo = std::max(lo, static_cast<int>(std::floor(first)) + 2);
    const int spanHi = std::min(hi, static_cast<int>(std::ceil(last)));
    if (spanHi < spanLo) return false;
    double best = 0.0;
    const int top = TallestElement(half, spanLo, spanHi, &best);
    if (top == 0) return false;
    const double x = top - 1.0;
    if (!(x > first && x < last)) return false;
    const double sd = std::fmax(cv * x, 0.5);
    const int flank = static_cast<int>(3.0 * sd + 0.5);
    if (top - flank < lo || top + flank > hi) return false;
    if (!(Level(top - flank, half, lo, hi) < kPeakFlank * best) || !(Level(top + flank, half, lo, hi) < kPeakFlank * best))
        return false;
    if (UnderAFittedPeak(x, peaks, count)) return false;
    *at = x;
    return true;
}

// The number of cycles of the current model.
int FittedCycles() {
    const auto& fa = cFitArrays;
    return fa.cModelLetter == 'T' ? (fa.lgThirdCycle ? 3 : 2) : 1;
}

// The fitted peaks of the current fit: the cycles' G1 and G2 peaks (diploid first), then an added
// or synchronous peak and the peak in the noise. Returns their number.
int FittedPeaks(Peak (&peaks)[8]) {
    const auto& fa = cFitArrays;
    int count = 0;
    peaks[count++] = {P(1), P(2), P(3)};
    peaks[count++] = {P(4), P(fa.ixG2Mean), P(fa.ixG2SD)};
    if (fa.cModelLetter == 'T') {
        peaks[count++] = {P(fa.ixA1Height), P(fa.ixA1Mean), P(fa.ixA1SD)};
        peaks[count++] = {P(fa.ixA2Height), P(fa.ixA2Mean), fa.dblA2SD};
        if (fa.lgThirdCycle) {
            peaks[count++] = {P(fa.ixB1Height), P(fa.ixB1Mean), fa.dblB1SD};
            peaks[count++] = {P(fa.ixB2Height), P(fa.ixB2Mean), fa.dblB2SD};
        }
    }
    if (fa.cModelLetter == 'O' || fa.cModelLetter == 'S') peaks[count++] = {P(fa.ixOvlHeight), P(fa.ixOvlMean), P(fa.ixOvlSD)};
    if (cHistStats.lgNoisePeak) peaks[count++] = {cFitParams.NoisePkHeight, cFitParams.NoisePkMean, cFitParams.NoisePkSD};
    return count;
}

}  // namespace

namespace {
bool gFitCheckOn = true;
void ResetFitCheck() { gFitCheckOn = true; }
EngineResetRegistration gResetFitCheck(&ResetFitCheck);
}  // namespace

// test seam: with the check off every fit passes, which shows what the program gives without it.
void SetFitCheckEnabled(bool on) { gFitCheckOn = on; }

FitFault CheckFittedCycles() {
    if (!gFitCheckOn) return FitFault::None;
    const auto& fa = cFitArrays;
    if (fa.iModelType == 2 || fa.iModelType == 4) return FitFault::None;
    const int n = fa.iNumFree < 0 ? 0 : (fa.iNumFree > 28 ? 28 : fa.iNumFree);
    for (int k = 1; k <= n; ++k)
        if (!std::isfinite(cFitParams.FitParam(k))) return FitFault::NotFinite;

    const Channels fitted = FittedChannels();
    Peak peaks[8];
    const int count = FittedPeaks(peaks);
    const int cycles = FittedCycles();
    for (int c = 0; c < cycles; ++c) {
        const FitFault f = CheckCycle(peaks[2 * c], peaks[2 * c + 1], fitted);
        if (f != FitFault::None) return f;
    }

    // Peaks that are not cycles may account for the peak below the G1 or inside the cycles.
    double at = 0.0;
    if (G1OnG2(peaks, count) || PeakInsideCycles(peaks, count, cycles, &at)) return FitFault::TallestUnfitted;
    if (UnfittedPeakKept()) return FitFault::PeakUnfitted;
    return FitFault::None;
}

namespace {
// The fitted peaks of the current fit, for the automatic verdict's questions; -1 where the check
// is off or the fit has no G1 to ask about.
int PeaksToAskAbout(Peak (&peaks)[8]) {
    if (!gFitCheckOn || !std::isfinite(P(2)) || !std::isfinite(P(3)) || !(P(2) > 0.0)) return -1;
    return FittedPeaks(peaks);
}
}  // namespace

bool TrueG1BelowFittedG1(double* channel) {
    Peak peaks[8];
    const int count = PeaksToAskAbout(peaks);
    return count >= 0 && FittedCycles() == 1 && G1OnG2(peaks, count, channel);
}

bool G1BelowFirstPeakSearch(double* channel) {
    if (!gFitCheckOn) return false;
    const int lo = RangeLo(), hi = RangeHi(), start = iSearchStart, main = cPeakParams.iMainPeak;
    if (!(start > lo) || !(main > start) || main > hi) return false;
    // The width of the peak the search took: its half width at half its height, on the narrower
    // side (an S phase or a shoulder widens the other).
    const double top = RawHistogram(main);
    if (!(top > 0.0)) return false;
    int left = main, right = main;
    while (left > lo && RawHistogram(left) > 0.5 * top) --left;
    while (right < hi && RawHistogram(right) > 0.5 * top) ++right;
    const double sd = std::fmax(std::min(main - left, right - main), 1) / std::sqrt(2.0 * std::log(2.0));
    // Where that peak's G1 stands if it is a G2 peak, and that G1's SD (the same CV).
    const double ratio = DefaultG2G1Ratio();
    const double below = (main - 1.0) / ratio, belowSD = std::fmax(sd / ratio, 0.5);
    const int half = static_cast<int>(0.5 * belowSD);
    double best = 0.0;
    const int at = TallestElement(half, lo, std::min(hi, start + 1), &best);
    // The search never looked at it: its top lies below where the search started.
    if (at == 0 || at > start) return false;
    const double x = at - 1.0;
    if (std::fabs(x - below) > 2.0 * belowSD) return false;
    // A peak (its flanks fall below half its top), taller than the one the search took.
    const int flank = static_cast<int>(3.0 * belowSD + 0.5);
    if (at - flank < lo || at + flank > hi) return false;
    if (!(0.5 * (Level(at - flank, half, lo, hi) + Level(at + flank, half, lo, hi)) < kPeakFlank * best)) return false;
    if (!(best > Level(main, half, lo, hi))) return false;
    *channel = x;
    return true;
}

const char* FitFaultText(FitFault fault) {
    switch (fault) {
    case FitFault::None: return "";
    case FitFault::NotFinite: return "values not finite";
    case FitFault::G1OutsideRange: return "G1 mean outside the range";
    case FitFault::PeakTooWide: return "peak wider than 25% CV";
    case FitFault::G2BelowG1: return "G2 mean below its G1";
    case FitFault::PeakTooNarrow: return "peak narrower than a channel";
    case FitFault::PeakOutsideFit: return "peak outside the fitted channels";
    case FitFault::EmptyCycle: return "a cycle holds no cells";
    case FitFault::TallestUnfitted: return "tallest peak not fitted";
    case FitFault::PeakUnfitted: return "a second peak not fitted";
    }
    return "";
}
