// Histograms of real shape with known truth, for verdict tables and benchmarks: a real
// one-population DNA histogram (its peaks as an instrument and a stain really make them: tails,
// skew, debris, the sample's own doublets) re-binned at another gain, optionally mixed with a copy
// of itself stretched on the channel axis by a D.I. (a second population of the same shape), and
// then sampled event by event. The truth is exact by construction: one population, or two whose
// G0/G1 peaks stand in the ratio of the stretch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A real one-population histogram and where its G0/G1 peak lies.
struct RealSource {
    std::string name;             // the file it was read from, with its channel count for the count files
    std::vector<double> counts;   // channel 0 first
    double g1 = 0.0;              // the G0/G1 peak's channel (its highest channel in the window a person chose)
    double g1Sd = 0.0;            // its SD in channels, from the peak's lower half width at half height
    bool g2mRich = false;         // most of its cells are in G2/M (the tallest peak is not the G0/G1)
};

// The real one-population histograms of the shared collection, read as the program reads them:
// the RPE cultures' count files (13 h and 6 h after release, 256 and 1024 channels) and the DNA
// parameter of the yeast and DNA/BrdU list-mode files through the input engine, as the analysis
// of those files starts from them. Works on the engines' global blocks (the list-mode files are
// read through them). A source whose file could not be read has no counts.
std::vector<RealSource> ReadRealSources(const std::string& sharedDataDir);

// The SD in channels of the peak whose highest channel is `top`, from its half width at half
// height on its lower side, which a right tail does not widen.
double PeakSd(const std::vector<double>& counts, int top);

// The counts re-binned at `gain` over `channels` channels: source channel c holds the values
// [c, c + 1), which land on [gain c, gain (c + 1)); each new channel takes the counts of every
// source channel in proportion to their overlap, so counts are conserved except those moved
// past the last channel, which are lost as past an instrument's range. The last source channel
// holds the events off the instrument's scale: they stay in the last channel.
std::vector<double> Rebin(const std::vector<double>& counts, double gain, int channels);

// How a real-shaped histogram is made from its source.
struct RealShapedRecipe {
    double gain = 1.0;      // of the whole histogram
    double di = 0.0;        // the stretched copy's D.I.; 0: one population
    double share = 0.0;     // of the events in the stretched copy
    int events = 20000;     // drawn
    uint32_t seed = 1;
};

// The expected counts of a real-shaped histogram (the source's channel count): the source at the
// gain, and for a mixture (1 - share) of it plus `share` of the copy at gain x D.I.
std::vector<double> RealShapedExpected(const RealSource& source, const RealShapedRecipe& recipe);

// `events` events drawn from the expected counts (a multinomial sample, from a fixed seed).
std::vector<double> DrawEvents(const std::vector<double>& expected, int events, uint32_t seed);

// The two together: a real-shaped histogram as counts.
std::vector<double> MakeRealShaped(const RealSource& source, const RealShapedRecipe& recipe);

// A histogram as a count file, one count a line: what File, Open (type ASCII) reads.
void WriteCountFile(const std::vector<double>& counts, const std::string& path);

}  // namespace testsupport
