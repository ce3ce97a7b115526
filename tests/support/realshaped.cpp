#include "support/realshaped.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "support/dnahistfiles.h"

namespace testsupport {
namespace {

// Where a person found each source's G0/G1 peak, as a fraction of its channels (so one window
// serves a source at every channel count): the peak is the tallest channel inside.
struct SourceFile {
    const char* file;        // under the shared data folder
    const char* parameter;   // the DNA parameter of a list-mode file; nullptr for a count file
    double g1From, g1To;     // the window, fractions of the channels
    bool g2mRich;
};

// rpe-13h: G1 at channel 41.7 of 256, G2/M near 80. rpe-6h: a small G1 near 40 of 256 below a
// tall G2/M near 78. The yeast and DNA/BrdU files: their G1 is the tallest peak of the lower half.
constexpr SourceFile kSources[] = {
    {"hist/rpe-13h.256.txt", nullptr, 0.12, 0.22, false},
    {"hist/rpe-13h.1024.txt", nullptr, 0.12, 0.22, false},
    {"hist/rpe-6h.256.txt", nullptr, 0.12, 0.22, true},
    {"hist/rpe-6h.1024.txt", nullptr, 0.12, 0.22, true},
    {"fcs/dna/A01-A01", "FITC-A", 0.0, 0.5, false},
    {"fcs/dna/A01-A02", "FITC-A", 0.0, 0.5, false},
    {"fcs/dna/brdu-Data.001", "FL3-A", 0.0, 0.5, false},
};

std::vector<double> ReadCountFile(const std::string& path) {
    std::vector<double> counts;
    std::ifstream in(path);
    double v = 0.0;
    while (in >> v) counts.push_back(v);
    return counts;
}

// The G0/G1 peak: the tallest channel of the window (the lowest channels left out, where debris
// piles up).
void FindG1(RealSource& s, double from, double to) {
    const int n = static_cast<int>(s.counts.size());
    const int first = std::max(static_cast<int>(from * n), n / 32), last = std::min(static_cast<int>(to * n), n - 1);
    int top = first;
    for (int c = first; c <= last; ++c)
        if (s.counts[static_cast<std::size_t>(c)] > s.counts[static_cast<std::size_t>(top)]) top = c;
    s.g1 = top + 0.5;
    s.g1Sd = PeakSd(s.counts, top);
}

}  // namespace

double PeakSd(const std::vector<double>& counts, int top) {
    const int n = static_cast<int>(counts.size());
    if (top < 0 || top >= n) return 0.0;
    // Smoothed over five channels, since single channels are noisy at the finest resolutions.
    const auto at = [&](int c) {
        double sum = 0.0;
        int k = 0;
        for (int d = -2; d <= 2; ++d)
            if (c + d >= 0 && c + d < n) sum += counts[static_cast<std::size_t>(c + d)], ++k;
        return sum / k;
    };
    const double half = at(top) / 2.0;
    int c = top;
    while (c > 0 && at(c) > half) --c;
    return std::max((top - c) / 1.1774, 0.5);
}

std::vector<RealSource> ReadRealSources(const std::string& sharedDataDir) {
    std::vector<RealSource> sources;
    for (const SourceFile& f : kSources) {
        RealSource s;
        const std::string path = sharedDataDir + "/" + f.file;
        s.name = std::string(f.file).substr(std::string(f.file).find_last_of('/') + 1);
        if (f.parameter == nullptr) {
            s.counts = ReadCountFile(path);
            if (s.name.size() > 4 && s.name.compare(s.name.size() - 4, 4, ".txt") == 0) s.name.resize(s.name.size() - 4);
        } else {
            for (uint32_t v : DnaHistogramCounts(path, f.parameter)) s.counts.push_back(v);
            s.name += "." + std::to_string(s.counts.size());
        }
        s.g2mRich = f.g2mRich;
        if (!s.counts.empty()) FindG1(s, f.g1From, f.g1To);
        sources.push_back(std::move(s));
    }
    return sources;
}

std::vector<double> Rebin(const std::vector<double>& counts, double gain, int channels) {
    std::vector<double> out(static_cast<std::size_t>(std::max(channels, 0)), 0.0);
    if (!(gain > 0.0) || counts.empty() || out.empty()) return out;
    // The last channel holds the events off the instrument's scale: off scale at every gain.
    out.back() += counts.back();
    for (std::size_t c = 0; c + 1 < counts.size(); ++c) {
        const double v = counts[c];
        if (v == 0.0) continue;
        const double lo = gain * static_cast<double>(c), hi = gain * static_cast<double>(c + 1);
        for (int k = static_cast<int>(std::floor(lo)); k < channels && k < hi; ++k) {
            const double overlap = std::min(hi, k + 1.0) - std::max(lo, static_cast<double>(k));
            if (overlap > 0.0) out[static_cast<std::size_t>(k)] += v * overlap / gain;
        }
    }
    return out;
}

std::vector<double> RealShapedExpected(const RealSource& source, const RealShapedRecipe& recipe) {
    const int channels = static_cast<int>(source.counts.size());
    std::vector<double> out = Rebin(source.counts, recipe.gain, channels);
    if (!(recipe.di > 0.0) || !(recipe.share > 0.0)) return out;
    // Both parts as shares of the source's events, so `share` is the copy's share of the events
    // the two hold before any are lost past the last channel.
    const std::vector<double> copy = Rebin(source.counts, recipe.gain * recipe.di, channels);
    for (std::size_t c = 0; c < out.size(); ++c) out[c] = (1.0 - recipe.share) * out[c] + recipe.share * copy[c];
    return out;
}

std::vector<double> DrawEvents(const std::vector<double>& expected, int events, uint32_t seed) {
    std::vector<double> cumulative(expected.size());
    double total = 0.0;
    for (std::size_t c = 0; c < expected.size(); ++c) cumulative[c] = total += std::max(expected[c], 0.0);
    std::vector<double> out(expected.size(), 0.0);
    if (!(total > 0.0)) return out;
    // The generator's own output (fixed by the standard), not a library distribution, so the same
    // seed draws the same events with every standard library.
    std::mt19937 rng(seed);
    for (int e = 0; e < events; ++e) {
        const double u = (static_cast<double>(rng()) + 0.5) / 4294967296.0 * total;
        const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin();
        out[static_cast<std::size_t>(std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(out.size()) - 1))] += 1.0;
    }
    return out;
}

std::vector<double> MakeRealShaped(const RealSource& source, const RealShapedRecipe& recipe) {
    return DrawEvents(RealShapedExpected(source, recipe), recipe.events, recipe.seed);
}

void WriteCountFile(const std::vector<double>& counts, const std::string& path) {
    std::string text;
    for (double v : counts) text += std::to_string(std::lround(v)) + "\r\n";
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace testsupport
