#include "engine/modelmisfit.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/curves.h"

namespace {

// The channels of a peak reach this many of its SDs either side of its fitted centre: its top and
// flanks, where a peak drawn beside, below or above the data's shows, and little of the S phase.
constexpr double kWindowSDs = 2.5;
// Fewer channels than this judge nothing: a peak a few channels wide has no shape to miss.
constexpr double kMinPoints = 5.0;
// The chi-square of the peak's channels lies this many of its SDs above chance: a model off by
// chance stays well below, whatever the number of channels.
constexpr double kMinZ = 5.0;
// And it is at least this many times the counts' own noise per channel: a peak whose model runs
// within its counts' noise (a chi-square per point of 1.4 is such a fit) is not missed, however
// many channels add up to make that significant.
constexpr double kMinPerPoint = 2.0;
// And the misfit per unit of the peak's height (about the square of the misfit relative to the
// counts) reaches this: about a fifth of the counts there, a peak drawn well below or above the
// data's, not a small mismatch of shape that many events make significant.
constexpr double kClearRelativeMisfit = 0.05;
constexpr auto P = FitParamOrZero;

}  // namespace

double PeakWindowFit::Z() const { return n > 0.0 ? (chi - n) / std::sqrt(2.0 * n) : 0.0; }

double PeakWindowFit::PerPoint() const { return n > 0.0 ? chi / n : 0.0; }

double PeakWindowFit::PerHeight() const { return n > 0.0 && height > 0.0 ? (chi / n - 1.0) / height : 0.0; }

GradeMisfit JudgeGradeMisfit(const std::vector<double>& x, const std::vector<double>& counts,
                             const std::function<double(double)>& model, const std::vector<JudgedPeak>& peaks,
                             int goodLimit) {
    // The channels of each peak: those it lies fewest of its own SDs from, within the window.
    std::vector<std::vector<std::size_t>> own(peaks.size());
    const std::size_t points = std::min(x.size(), counts.size());
    for (std::size_t i = 0; i < points; ++i) {
        std::size_t owner = peaks.size();
        double nearest = kWindowSDs;
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            const double z = std::fabs(x[i] - peaks[k].centre) / peaks[k].sd;
            if (z <= nearest) {
                nearest = z;
                owner = k;
            }
        }
        if (owner < peaks.size()) own[owner].push_back(i);
    }
    // The counts of a peak's channels against the model; false where the model is not a number
    // there.
    const auto measure = [&](const std::vector<std::size_t>& channels, PeakWindowFit* w) {
        *w = PeakWindowFit{};
        for (std::size_t i : channels) {
            const double m = model(x[i]);
            if (!std::isfinite(m) || !std::isfinite(counts[i])) return false;
            const double r = counts[i] - m;
            w->chi += r * r / std::fmax(m, 1.0);
            w->n += 1.0;
            w->height = std::fmax(w->height, m);
        }
        return true;
    };

    GradeMisfit verdict;
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        const JudgedPeak& peak = peaks[k];
        PeakWindowFit w;
        if (!measure(own[k], &w)) continue;
        if (w.n < kMinPoints) continue;
        if (w.Z() < kMinZ || w.PerPoint() < kMinPerPoint || w.PerHeight() < kClearRelativeMisfit) continue;
        ++verdict.peaksMissed;
        if (verdict.peak == MissedPeak::None || w.PerPoint() > verdict.worst.PerPoint()) {
            verdict.peak = peak.kind;
            verdict.worst = w;
        }
    }
    if (verdict.peak != MissedPeak::None) verdict.scoreTerm = std::max(goodLimit, 1);
    return verdict;
}

GradeMisfit GradeMisfitOfModelShown() {
    const FitArrays& fa = cFitArrays;
    std::vector<JudgedPeak> peaks;
    const auto add = [&](double centre, double sd, MissedPeak kind) {
        sd = std::fabs(sd);
        if (std::isfinite(centre) && std::isfinite(sd) && centre > 0.0 && sd > 0.0) peaks.push_back({centre, sd, kind});
    };
    add(P(2), P(3), MissedPeak::G1);
    add(P(fa.ixG2Mean), P(fa.ixG2SD), MissedPeak::G2);
    if (fa.cModelLetter == 'T') {
        add(P(fa.ixA1Mean), P(fa.ixA1SD), MissedPeak::G1);
        add(P(fa.ixA2Mean), fa.dblA2SD, MissedPeak::G2);
    }

    // The peaks' channels the model was fitted over, less those the user excluded and those near
    // the peak in the noise (the curve drawn there depends on the step it is read at).
    const ExcludeRegions& ex = cExcludeRegions;
    const int listCount = ex.iUsedChannels > 0 ? std::min<int>(ex.iUsedChannels, kChannels) : 0;
    const FitParams& fp = cFitParams;
    const bool noisePeak = cHistStats.lgNoisePeak && fp.NoisePkSD != 0.0;
    const int first = std::max<int>(1, cAnalysisRange.FirstChan), last = std::min<int>(kChannels, cAnalysisRange.LastChan);
    std::vector<double> x, counts;
    int k = 1;
    for (int e = first; e <= last; ++e) {
        if (listCount > 0) {
            while (k <= listCount && ex.UsedChannels(k) < e) ++k;
            if (k > listCount || ex.UsedChannels(k) != e) continue;
        }
        const double ch = e - 1.0;  // the channel element e holds
        if (std::none_of(peaks.begin(), peaks.end(), [&](const JudgedPeak& p) { return std::fabs(ch - p.centre) <= kWindowSDs * p.sd; }))
            continue;
        if (noisePeak && std::fabs(ch - fp.NoisePkMean) <= 3.0 * std::fabs(fp.NoisePkSD)) continue;
        x.push_back(ch);
        counts.push_back(RawHistogram(e));
    }
    const std::vector<CycleShape> cycles = CyclesShown();

    // Each line that shows the grade asks for it (the panel's and the interpretation's, a cycle
    // each, the statistics row): the model is drawn over the peaks' channels once for the same
    // model on the same counts. Everything the verdict reads is in the key.
    std::vector<double> key = x;
    key.insert(key.end(), counts.begin(), counts.end());
    for (const CycleShape& c : cycles)
        key.insert(key.end(), {c.g1Height, c.g1Mean, c.g1SD, c.g2Height, c.g2Mean, c.g2SD, c.s0, c.s1, c.s2,
                               c.syncHeight, c.syncMean, c.syncSD});
    for (const JudgedPeak& p : peaks) key.insert(key.end(), {p.centre, p.sd, static_cast<double>(p.kind)});
    key.insert(key.end(), {static_cast<double>(fa.cModelLetter), P(fa.ixOvlHeight), P(fa.ixOvlMean), P(fa.ixOvlSD),
                           static_cast<double>(cConfidenceLogic.THRESH1)});
    for (const double ch : x) key.push_back(BadShownAt(ch));
    static std::vector<double> lastKey;
    static GradeMisfit lastVerdict;
    if (key == lastKey) return lastVerdict;
    lastVerdict = JudgeGradeMisfit(x, counts, [&](double at) { return ModelShownAt(at, cycles); }, peaks,
                                   cConfidenceLogic.THRESH1);
    lastKey = std::move(key);
    return lastVerdict;
}
