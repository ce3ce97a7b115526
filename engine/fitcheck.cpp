#include "engine/fitcheck.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"

namespace {

double P(int16_t ix) { return (ix >= 1 && ix <= 28) ? cFitParams.FitParam(ix) : 0.0; }

// A fitted Gaussian peak: height (counts per channel at its centre), mean and SD in channel
// values.
struct Peak {
    double height, mean, sd;
    double Cells() const { return height * sd * 2.5066282746310002; }  // sqrt(2 pi)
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

// The histogram's tallest peak within the fitted channels must lie under a fitted peak. The
// tallest point is taken on a 5-channel running sum; one at either end of the channels is the
// rise of debris or of the top channel, not a peak.
bool TallestPeakFitted(const Peak* peaks, int count, const Channels& fitted) {
    const int lo = static_cast<int>(fitted.first) + 1, hi = static_cast<int>(fitted.last) + 1;
    if (hi - lo < 10) return true;
    auto sum5 = [](int e) {
        double s = 0.0;
        for (int k = e - 2; k <= e + 2; ++k) s += RawHistogram(k);
        return s;
    };
    int top = 0;
    double best = 0.0;
    for (int e = lo + 2; e <= hi - 2; ++e) {
        const double s = sum5(e);
        if (s > best) {
            best = s;
            top = e;
        }
    }
    if (top == 0 || top - lo < 4 || hi - top < 4) return true;
    const double x = top - 1.0;
    for (int k = 0; k < count; ++k) {
        const Peak& p = peaks[k];
        if (std::fabs(x - p.mean) <= 3.0 * std::fmax(1.0, std::fabs(p.sd))) return true;
    }
    return false;
}

}  // namespace

FitFault CheckFittedCycles() {
    const auto& fa = cFitArrays;
    if (fa.iModelType == 2 || fa.iModelType == 4) return FitFault::None;
    const int n = fa.iNumFree < 0 ? 0 : (fa.iNumFree > 28 ? 28 : fa.iNumFree);
    for (int k = 1; k <= n; ++k)
        if (!std::isfinite(cFitParams.FitParam(k))) return FitFault::NotFinite;

    const Channels fitted = FittedChannels();
    Peak peaks[8];
    int count = 0;
    peaks[count++] = {P(1), P(2), P(3)};
    peaks[count++] = {P(4), P(fa.ixG2Mean), P(fa.ixG2SD)};
    FitFault f = CheckCycle(peaks[0], peaks[1], fitted);
    if (f == FitFault::None && fa.cModelLetter == 'T') {
        peaks[count++] = {P(fa.ixA1Height), P(fa.ixA1Mean), P(fa.ixA1SD)};
        peaks[count++] = {P(fa.ixA2Height), P(fa.ixA2Mean), fa.dblA2SD};
        f = CheckCycle(peaks[2], peaks[3], fitted);
        if (f == FitFault::None && fa.lgThirdCycle) {
            peaks[count++] = {P(fa.ixB1Height), P(fa.ixB1Mean), fa.dblB1SD};
            peaks[count++] = {P(fa.ixB2Height), P(fa.ixB2Mean), fa.dblB2SD};
            f = CheckCycle(peaks[4], peaks[5], fitted);
        }
    }
    if (f != FitFault::None) return f;

    // Peaks that are not cycles still account for the histogram's tallest peak.
    if (fa.cModelLetter == 'O' || fa.cModelLetter == 'S') peaks[count++] = {P(fa.ixOvlHeight), P(fa.ixOvlMean), P(fa.ixOvlSD)};
    if (cHistStats.lgNoisePeak)
        peaks[count++] = {cFitParams.NoisePkHeight, cFitParams.NoisePkMean, cFitParams.NoisePkSD};
    if (!TallestPeakFitted(peaks, count, fitted)) return FitFault::TallestUnfitted;
    return FitFault::None;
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
    }
    return "";
}
