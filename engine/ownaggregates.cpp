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
// Between the two peaks the doublets are held to the counts of each of this many parts that
// holds at least this share of the doublets there.
constexpr int kParts = 3;
constexpr double kLeastShare = 0.1;
// The cells paired start this many of the diploid G1 peak's SDs below it.
constexpr double kCellsFromSDs = 3.0;

// The doublets of every two events of the histogram (elements 1..last), in the shape that holds
// one event per event, read at channel value c when a doublet of `base` lands at `at`.
struct Doublets {
    std::vector<double> h, pairs;
    double stretch = 1.0;
    bool any = false;

    // The events paired are those from channel `firstCell` on (all of them from 0). The doublets
    // are read up to channel `readTo` with a stretch of at most `widest`: pairs beyond are not
    // worked out (a pass over every pair of channels is the cost of this curve).
    Doublets(int last, double base, double at, int firstCell, int readTo, double widest)
        : h(static_cast<size_t>(last), 0.0), pairs(2 * static_cast<size_t>(last), 0.0) {
        double events = 0.0;
        for (int c = 0; c < last; ++c) {
            h[c] = std::max(0.0, static_cast<double>(RawHistogram(c + 1)));
            if (c >= firstCell) events += h[c];
        }
        if (!(events > 0.0) || !(at > 0.0)) return;
        any = true;
        const int highest = std::clamp(static_cast<int>(readTo * widest) + 1, 0, 2 * last - 2);
        for (int i = std::max(firstCell, 0); i < last; ++i) {
            if (h[i] == 0.0) continue;
            const double share = h[i] / events;
            for (int k = std::max(firstCell, 0); k < last && i + k <= highest; ++k) pairs[i + k] += share * h[k];
        }
        stretch = 2.0 * base / at;
    }
    double operator()(int c) const {
        const double x = c * stretch;
        const int i = static_cast<int>(x);
        if (i < 0 || i + 1 >= static_cast<int>(pairs.size())) return 0.0;
        const double f = x - i;
        return (pairs[i] * (1.0 - f) + pairs[i + 1] * f) * stretch;
    }
    // The doublets' scale that fits the counts of channel values from..to best (each channel
    // weighted by its Poisson variance).
    double Amplitude(int from, int to) const {
        double num = 0.0, den = 0.0;
        for (int c = from; c <= to; ++c) {
            const double d = (*this)(c), w = 1.0 / (h[c] + 1.0);
            num += w * h[c] * d;
            den += w * d * d;
        }
        return den > 0.0 ? num / den : 0.0;
    }
    // The share of the counts on a peak (mean +- kPeakSDs SDs, within from..to) beyond the
    // doublets at that scale and a margin for chance.
    double ShareBeyond(double amplitude, double mean, double sd, int from, int to) const {
        double onPeak = 0.0, expected = 0.0;
        const int lo = std::max(from, static_cast<int>(std::ceil(mean - kPeakSDs * sd)));
        const int hi = std::min(to, static_cast<int>(mean + kPeakSDs * sd));
        for (int c = lo; c <= hi; ++c) {
            onPeak += h[c];
            expected += amplitude * (*this)(c);
        }
        if (!(onPeak > 0.0)) return 0.0;
        return std::clamp((onPeak - expected - kChanceSDs * std::sqrt(onPeak)) / onPeak, 0.0, 1.0);
    }
};

int LastElement() { return std::clamp<int>(cPeakParams.iLastChannel, 1, kChannels); }

}  // namespace

BeyondOwnAggregates MeasureBeyondOwnAggregates(double g1, double sd1, double g2, double sd2, double cellsFrom) {
    const int last = LastElement();
    if (!(g1 > 0.0) || !(g2 > g1) || !(sd1 > 0.0) || !(sd2 > 0.0) || g2 - kPeakSDs * sd2 > last - 1) return {};
    // A doublet of the G1 peak's contents lands on the population's G2 (instruments put a doublet
    // a little below twice its single).
    const int from = std::max(0, static_cast<int>(std::ceil(g1 + kAboveG1SDs * sd1)));
    const int to = std::min(last - 1, static_cast<int>(g2 + kBeyondG2SDs * sd2));
    const Doublets doublets(last, g1, g2, static_cast<int>(std::clamp(cellsFrom, 0.0, static_cast<double>(last))), to,
                            2.0 * g1 / g2);
    if (!doublets.any) return {};
    // The doublets hold as many events as the counts allow: nowhere between the two peaks, nor on
    // the G2 peak, do they put more than is there (a population's own S phase lies between, so
    // the doublets are never taken as more than the counts of the part of it they fit least).
    const int peakFrom = std::max(from, static_cast<int>(std::ceil(g2 - kPeakSDs * sd2)));
    double amplitude = -1.0, predicted = 0.0;
    for (int c = from; c < peakFrom; ++c) predicted += doublets(c);
    const auto bound = [&](int lo, int hi, double least) {
        double counts = 0.0, pairs = 0.0;
        for (int c = lo; c <= hi; ++c) {
            counts += doublets.h[c];
            pairs += doublets(c);
        }
        if (pairs > 0.0 && pairs >= least && (amplitude < 0.0 || counts / pairs < amplitude)) amplitude = counts / pairs;
    };
    const int third = std::max(1, (peakFrom - from) / kParts);
    for (int lo = from; lo + third <= peakFrom; lo += third) bound(lo, lo + third - 1, kLeastShare * predicted);
    bound(peakFrom, to, 0.0);
    amplitude = std::max(amplitude, 0.0);
    BeyondOwnAggregates beyond;
    beyond.onG2 = doublets.ShareBeyond(amplitude, g2, sd2, from, to);
    // The S phase between the peaks at the level of its median channel.
    double counts = 0.0;
    std::vector<double> level;
    for (int c = from; c < peakFrom; ++c) {
        counts += doublets.h[c];
        level.push_back(doublets.h[c] - amplitude * doublets(c));
    }
    if (counts > 0.0 && !level.empty()) {
        std::nth_element(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(level.size() / 2), level.end());
        const double plateau = level[level.size() / 2] * static_cast<double>(level.size());
        beyond.between = std::clamp((plateau - kChanceSDs * std::sqrt(counts)) / counts, 0.0, 1.0);
    } else {
        beyond.between = 0.0;
    }
    return beyond;
}

namespace {
// The first channel of the cells paired into the sample's own aggregates: the diploid G1 peak's
// lower flank (its SD there from the G2's CV).
int FirstCell(double dipG1, double dipG2, double dipSD2) {
    return static_cast<int>(std::max(0.0, dipG1 - kCellsFromSDs * dipSD2 * dipG1 / dipG2));
}
}  // namespace

std::vector<double> OwnTripletsAt(const std::vector<double>& doublets, double dipG1, double dipG2, double dipSD2,
                                  const std::vector<double>& at) {
    std::vector<double> triplets(at.size(), 0.0);
    const int size = static_cast<int>(doublets.size());
    if (size == 0 || !(dipG2 > dipG1) || !(dipG1 > 0.0) || !(dipSD2 > 0.0)) return triplets;
    const int first = FirstCell(dipG1, dipG2, dipSD2);
    std::vector<double> cells(static_cast<std::size_t>(size), 0.0);
    double events = 0.0;
    for (int c = first; c < size; ++c) events += cells[c] = std::max(0.0, static_cast<double>(RawHistogram(c + 1)));
    if (!(events > 0.0)) return triplets;
    // Only the channels asked for are worked out: a pass over the cells for each.
    for (std::size_t i = 0; i < at.size(); ++i) {
        const int x = static_cast<int>(at[i]);
        double sum = 0.0;
        for (int c = std::max(first, x - size + 1); c <= std::min(x, size - 1); ++c) sum += doublets[x - c] * cells[c];
        triplets[i] = sum / events;
    }
    return triplets;
}

std::vector<double> OwnDoubletCurve(double dipG1, double dipG2, double dipSD2) {
    const int last = LastElement();
    if (!(dipG2 > dipG1) || !(dipG1 > 0.0) || !(dipSD2 > 0.0)) return {};
    const int from = std::max(0, static_cast<int>(std::ceil(dipG2 + kAboveG1SDs * dipSD2)));
    if (from >= last - 1) return {};
    // The cells' own doublets: debris below the diploid G1 peak (a third or half of the events of
    // some samples) is left out, or its pairs with the cells fill the channels above the G2 and
    // the doublets fitted there fall short of the hump at 3C.
    const int firstCell = FirstCell(dipG1, dipG2, dipSD2);
    // Doublets land at the sum of their two contents as the instrument shows it: at twice a
    // single, or where the diploid's own G2/G1 ratio puts a doubled content (an instrument that
    // is not quite linear), or between. The placing that fits the counts best is taken.
    const double dipRatio = dipG2 / dipG1;
    const int to = last - 1;
    Doublets doublets(last, dipG1, dipG2, firstCell, to, 2.0 / std::min(dipRatio, 2.0));
    if (!doublets.any) return {};
    double best = -1.0, stretch = 1.0;
    for (const double ratio : {dipRatio, 0.5 * (dipRatio + 2.0), 2.0}) {
        doublets.stretch = 2.0 / ratio;
        const double a = doublets.Amplitude(from, to);
        double misfit = 0.0;
        for (int c = from; c <= to; ++c) {
            const double r = doublets.h[c] - a * doublets(c);
            misfit += r * r / (doublets.h[c] + 1.0);
        }
        if (best < 0.0 || misfit < best) {
            best = misfit;
            stretch = doublets.stretch;
        }
    }
    doublets.stretch = stretch;
    std::vector<double> curve(static_cast<size_t>(last), 0.0);
    for (int c = 0; c < last; ++c) curve[static_cast<size_t>(c)] = doublets(c);
    return curve;
}
