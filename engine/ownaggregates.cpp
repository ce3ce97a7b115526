#include "engine/ownaggregates.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/blocks.h"

namespace {

// The fit region starts this many of the G1 peak's SDs above it and ends this many of the G2
// peak's SDs above that; the G2 peak's counts are those within kPeakSDs of its mean.
constexpr double kAboveG1SDs = 2.5;
constexpr double kBeyondG2SDs = 3.0;
constexpr double kPeakSDs = 2.0;
// Counts on the G2 peak beyond the doublets by less than this many Poisson SDs are chance.
constexpr double kChanceSDs = 2.0;

}  // namespace

double ShareBeyondOwnAggregates(double g1, double sd1, double g2, double sd2) {
    const int last = std::clamp<int>(cPeakParams.iLastChannel, 1, kChannels);  // elements 1..last
    if (!(g1 > 0.0) || !(g2 > g1) || !(sd1 > 0.0) || !(sd2 > 0.0) || g2 - kPeakSDs * sd2 > last - 1) return 1.0;
    // h[c]: the counts of channel value c; pairs[c]: the doublets of every two events there,
    // in the shape that holds one event per event of the histogram.
    std::vector<double> h(static_cast<size_t>(last), 0.0);
    double events = 0.0;
    for (int c = 0; c < last; ++c) {
        h[c] = std::max(0.0, static_cast<double>(RawHistogram(c + 1)));
        events += h[c];
    }
    if (!(events > 0.0)) return 1.0;
    std::vector<double> pairs(2 * static_cast<size_t>(last), 0.0);
    for (int i = 0; i < last; ++i) {
        if (h[i] == 0.0) continue;
        for (int k = 0; k < last; ++k) pairs[i + k] += h[i] * h[k] / events;
    }
    // A doublet of the G1 peak's contents lands on the population's G2: the doublet curve is
    // read at x * 2 g1 / g2 (and scaled so that it holds as many events).
    const double stretch = 2.0 * g1 / g2;
    const auto doublets = [&](int c) {
        const double x = c * stretch;
        const int i = static_cast<int>(x);
        if (i < 0 || i + 1 >= static_cast<int>(pairs.size())) return 0.0;
        const double f = x - i;
        return (pairs[i] * (1.0 - f) + pairs[i + 1] * f) * stretch;
    };
    const int from = std::max(0, static_cast<int>(std::ceil(g1 + kAboveG1SDs * sd1)));
    const int to = std::min(last - 1, static_cast<int>(g2 + kBeyondG2SDs * sd2));
    double num = 0.0, den = 0.0;
    for (int c = from; c <= to; ++c) {
        const double d = doublets(c), w = 1.0 / (h[c] + 1.0);
        num += w * h[c] * d;
        den += w * d * d;
    }
    const double amplitude = den > 0.0 ? num / den : 0.0;
    double onPeak = 0.0, expected = 0.0;
    for (int c = std::max(from, static_cast<int>(std::ceil(g2 - kPeakSDs * sd2))); c <= std::min(to, static_cast<int>(g2 + kPeakSDs * sd2)); ++c) {
        onPeak += h[c];
        expected += amplitude * doublets(c);
    }
    if (!(onPeak > 0.0)) return 0.0;
    return std::clamp((onPeak - expected - kChanceSDs * std::sqrt(onPeak)) / onPeak, 0.0, 1.0);
}
