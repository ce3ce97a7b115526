/*
 * Builds the histogram as expected counts, one component at a time, on a channel axis wider than
 * the result, so that events past the last channel still take part in the convolutions. The single
 * cells come first, since the aggregates are convolutions of them alone; debris and the added peak
 * go on top. The areas are summed before any noise; only then are the counts cut to length and,
 * given a seed, replaced by Poisson draws.
 */
#include "support/synthhist.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/blocks.h"

namespace testsupport {
namespace {

// erfc keeps the small values of the lower tail, which 0.5 * (1 + erf) would lose to rounding.
double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Expected share of a Gaussian (mean, sd) that falls in channel c.
double GaussBin(double mean, double sd, int c) {
    // Without a width the whole peak goes to one channel; a mean of 100.5 falls in 101, as a
    // channel includes its lower edge.
    if (sd <= 0) return (std::floor(mean + 0.5) == c) ? 1.0 : 0.0;
    return NormalCdf((c + 0.5 - mean) / sd) - NormalCdf((c - 0.5 - mean) / sd);
}

// Adds `area` events of a Gaussian to v (over a wide range so that the convolutions below see
// the parts outside the histogram too).
void AddGauss(std::vector<double>& v, double mean, double sd, double area) {
    const int n = static_cast<int>(v.size());
    // Eight SDs each way, plus one channel for the truncating cast: mean 100 and SD 4 give
    // 67..133. What falls outside v is dropped, not gathered at its edge.
    const int lo = std::max(0, static_cast<int>(mean - 8 * sd) - 1);
    const int hi = std::min(n - 1, static_cast<int>(mean + 8 * sd) + 1);
    for (int c = lo; c <= hi; ++c) v[c] += area * GaussBin(mean, sd, c);
}

// Adds `area` events of a G1 or G2 peak of the population's shape (Gaussian or right-tailed)
// centred, as a Gaussian, on `mean`.
void AddPeak(std::vector<double>& v, const Population& p, double mean, double sd, double area) {
    if (!(p.tail > 0.0)) {
        AddGauss(v, mean, sd, area);
        return;
    }
    // The exponential tail in steps of a tenth of its scale, out to eight scales.
    const double scale = p.tail * sd;
    // Dividing by wsum keeps the full area though the tail is cut off. With SD 4 and tail 0.5 the
    // scale is 2, and the Gaussians sit 0.1 to 15.9 channels above the mean.
    const int steps = 80;
    double wsum = 0.0;
    for (int k = 0; k < steps; ++k) wsum += std::exp(-(k + 0.5) / 10.0);
    for (int k = 0; k < steps; ++k) AddGauss(v, mean + (k + 0.5) * scale / 10.0, sd, area * std::exp(-(k + 0.5) / 10.0) / wsum);
}

// Sums 400 Gaussians at the midpoints of equal steps from G1 to G2. A slope of 0.5 weights them
// from about 1.0 up to 1.5; below -1 the weights near G2 would turn negative.
void AddSPhase(std::vector<double>& v, const Population& p, double area) {
    const double g2Mean = p.g1Mean * p.g2g1;
    const double sd1 = p.g1Mean * p.cv / 100.0;
    const double sd2 = g2Mean * (p.g2cv > 0 ? p.g2cv : p.cv) / 100.0;
    const int steps = 400;
    double wsum = 0;
    for (int k = 0; k < steps; ++k) wsum += 1.0 + p.sSlope * (k + 0.5) / steps;
    for (int k = 0; k < steps; ++k) {
        const double t = (k + 0.5) / steps;
        const double pos = p.g1Mean + t * (g2Mean - p.g1Mean);
        const double sd = sd1 + t * (sd2 - sd1);
        AddGauss(v, pos, sd, area * (1.0 + p.sSlope * t) / wsum);
    }
}

double SumRange(const std::vector<double>& v, int channels) {
    double s = 0;
    for (int c = 0; c < channels && c < static_cast<int>(v.size()); ++c) s += v[c];
    return s;
}

// Events in channels i and j add up to channel i + j, so two G1 cells at 100 make a doublet at
// 200. Sums past the end of a are dropped; b must be at least as long as a.
std::vector<double> Convolve(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out(a.size(), 0.0);
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == 0) continue;
        for (size_t j = 0; i + j < out.size(); ++j) out[i + j] += a[i] * b[j];
    }
    return out;
}

}  // namespace

SyntheticHistogram MakeHistogram(const HistogramSpec& shape) {
    // The cap keeps channels below wide (2052), which the copies out of agg and deb rely on.
    const int channels = std::clamp(shape.channels, 1, 1024);
    const int wide = 4 * 513;  // room for aggregates beyond the histogram
    SyntheticHistogram out;

    const double cellFraction =
        std::max(0.0, 1.0 - shape.debrisFraction - shape.aggregateFraction - shape.added.fraction);
    const double cells = shape.totalEvents * cellFraction;
    double shareSum = 0;
    for (const auto& p : shape.populations) shareSum += p.share;

    std::vector<double> singles(wide, 0.0);
    const double refG1 = shape.populations.empty() ? 1.0 : shape.populations.front().g1Mean;
    for (const auto& p : shape.populations) {
        // Shares are relative: 1 and 3 give a quarter and three quarters of the cells.
        const double popCells = shareSum > 0 ? cells * p.share / shareSum : 0.0;
        const double phaseSum = p.pctG1 + p.pctS + p.pctG2;
        const double g2Mean = p.g1Mean * p.g2g1;
        std::vector<double> g1(wide, 0.0), s(wide, 0.0), g2(wide, 0.0);
        AddPeak(g1, p, p.g1Mean, p.g1Mean * p.cv / 100.0, popCells * p.pctG1 / phaseSum);
        AddSPhase(s, p, popCells * p.pctS / phaseSum);
        AddPeak(g2, p, g2Mean, g2Mean * (p.g2cv > 0 ? p.g2cv : p.cv) / 100.0, popCells * p.pctG2 / phaseSum);
        PopulationTruth t;
        // With 256 channels and a G1 at 150, a G2 at 300 leaves almost nothing in areaG2, so pctG2
        // drops towards 0.
        t.areaG1 = SumRange(g1, channels);
        t.areaS = SumRange(s, channels);
        t.areaG2 = SumRange(g2, channels);
        const double cyc = t.areaG1 + t.areaS + t.areaG2;
        if (cyc > 0) {
            t.pctG1 = 100.0 * t.areaG1 / cyc;
            t.pctS = 100.0 * t.areaS / cyc;
            t.pctG2 = 100.0 * t.areaG2 / cyc;
        }
        t.g1Mean = p.g1Mean;
        t.g2Mean = g2Mean;
        t.cv = p.cv;
        t.dnaIndex = p.g1Mean / refG1;
        out.populations.push_back(t);
        for (int c = 0; c < wide; ++c) singles[c] += g1[c] + s[c] + g2[c];
    }

    std::vector<double> counts(wide, 0.0);
    for (int c = 0; c < wide; ++c) counts[c] = singles[c];

    if (shape.aggregateFraction > 0) {
        const double total = SumRange(singles, wide);
        std::vector<double> unit(wide, 0.0);
        // Scaled to a sum of 1, so that the convolutions are distributions too and aggEvents sets
        // the number of aggregates.
        if (total > 0)
            for (int c = 0; c < wide; ++c) unit[c] = singles[c] / total;
        const std::vector<double> doublets = Convolve(unit, unit);
        const std::vector<double> triplets = Convolve(doublets, unit);
        const double aggEvents = shape.totalEvents * shape.aggregateFraction;
        std::vector<double> agg(wide, 0.0);
        for (int c = 0; c < wide; ++c)
            agg[c] = aggEvents * ((1.0 - shape.tripletShare) * doublets[c] + shape.tripletShare * triplets[c]);
        out.aggregateArea = SumRange(agg, channels);
        out.aggregates.assign(agg.begin(), agg.begin() + channels);
        for (int c = 0; c < wide; ++c) counts[c] += agg[c];
    }

    if (shape.debrisFraction > 0 && shape.debrisDecay > 0) {
        const double events = shape.totalEvents * shape.debrisFraction;
        std::vector<double> deb(wide, 0.0);
        // Exponential density from channel 0, normalised over the wide range.
        double norm = 0;
        for (int c = 0; c < wide; ++c) norm += std::exp(-c / shape.debrisDecay);
        for (int c = 0; c < wide; ++c) deb[c] = events * std::exp(-c / shape.debrisDecay) / norm;
        out.debrisArea = SumRange(deb, channels);
        out.debris.assign(deb.begin(), deb.begin() + channels);
        for (int c = 0; c < wide; ++c) counts[c] += deb[c];
    }

    if (shape.added.mean > 0 && shape.added.fraction > 0) {
        std::vector<double> add(wide, 0.0);
        AddGauss(add, shape.added.mean, shape.added.mean * shape.added.cv / 100.0,
                 shape.totalEvents * shape.added.fraction);
        out.addedArea = SumRange(add, channels);
        for (int c = 0; c < wide; ++c) counts[c] += add[c];
    }

    counts.resize(channels);
    if (shape.seed != 0) {
        std::mt19937 rng(shape.seed);
        for (double& c : counts) {
            // A Poisson distribution needs a mean above 0, so empty channels stay as they are.
            if (c <= 0) continue;
            std::poisson_distribution<long> pd(c);
            c = static_cast<double>(pd(rng));
        }
    }
    out.counts = counts;
    out.total = SumRange(counts, channels);
    return out;
}

double SharePercent(const SyntheticHistogram& h, const std::vector<double>& component, int first, int last) {
    double part = 0.0, all = 0.0;
    // The smaller size becomes an int before 1 is taken off, so an empty component gives -1, no
    // loop and a share of 0.
    const int end = std::min<int>(last, static_cast<int>(std::min(h.counts.size(), component.size())) - 1);
    for (int c = std::max(first, 0); c <= end; ++c) {
        part += component[c];
        all += h.counts[c];
    }
    return all > 0.0 ? 100.0 * part / all : 0.0;
}

void PlaceInEngine(const SyntheticHistogram& h) {
    const int n = std::min<int>(static_cast<int>(h.counts.size()), 512);
    for (int i = 1; i <= kChannels; ++i) {
        // Elements past n are zeroed, so that nothing of a longer histogram placed earlier
        // remains.
        const float v = (i <= n) ? static_cast<float>(h.counts[i - 1]) : 0.0f;
        RawHistogram(i) = v;
        cHistData.InputHistogram(i) = v;
    }
    cHistData.NumChannels = static_cast<int16_t>(n);
    cHistData.NumChannelsUsed = static_cast<int16_t>(n);
    cHistData.TotalEvents = static_cast<int32_t>(std::lround(h.total));
    cHistData.HistTotal = cHistData.TotalEvents;
}

}  // namespace testsupport
