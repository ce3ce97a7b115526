// Synthetic DNA histograms with known truth, for tests and benchmarks.
//
// A histogram is built from expected counts per channel (channel c covers [c - 0.5, c + 0.5)):
// one to three cycling populations (G0/G1 and G2/M Gaussians at a CV, optionally right-tailed,
// an S phase as a flat or sloped band between them whose width grows from the G1 to the G2 SD),
// exponential debris, doublet and triplet aggregates (self-convolutions of the single-cell
// distribution), an added peak, and optional Poisson noise from a fixed seed. The truth carries
// the expected areas of every component inside the channel range, so fitted results can be
// compared with it.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

struct Population {
    double g1Mean = 100.0;    // channel of the G0/G1 peak
    double cv = 4.0;          // CV of the G1 peak, percent
    double g2cv = -1.0;       // CV of the G2 peak, percent (-1: same as cv)
    double g2g1 = 2.0;        // G2 mean / G1 mean
    double pctG1 = 60.0;      // phase percentages of the cycle (need not sum to 100; they are normalised)
    double pctS = 25.0;
    double pctG2 = 15.0;
    double sSlope = 0.0;      // S-phase density at the G2 end relative to the G1 end, minus 1
    double share = 1.0;       // weight of this population among the populations
    // A right tail of the G1 and G2 peaks (real peaks are rarely Gaussian): each Gaussian
    // convolved with an exponential of this many of its SDs (0: none).
    double tail = 0.0;
};

struct AddedPeak {
    double mean = 0.0;        // 0: none
    double cv = 3.0;
    double fraction = 0.0;    // of all events
};

struct HistogramSpec {
    int channels = 256;                 // 1..1024
    double totalEvents = 20000.0;       // expected sum of all components before noise
    // One default population, made in place: a braced list would copy it from a temporary array
    // that gcc's optimiser, inlining this initialiser, takes for uninitialised.
    std::vector<Population> populations = std::vector<Population>(1);
    double debrisFraction = 0.0;        // of all events
    double debrisDecay = 15.0;          // channels per e-fold, from channel 0
    double aggregateFraction = 0.0;     // of all events
    double tripletShare = 0.2;          // share of triplets among the aggregates
    AddedPeak added;
    uint32_t seed = 0;                  // 0: no noise; otherwise Poisson noise from this seed
};

struct PopulationTruth {
    double areaG1 = 0, areaS = 0, areaG2 = 0;  // expected counts inside the channel range
    double pctG1 = 0, pctS = 0, pctG2 = 0;     // percentages of the cycle from those areas
    double g1Mean = 0, g2Mean = 0, cv = 0;
    double dnaIndex = 0;                       // G1 mean / first population's G1 mean
};

struct SyntheticHistogram {
    std::vector<double> counts;                // channel 0 first
    std::vector<double> debris, aggregates;    // expected counts of those components, channel 0 first
    std::vector<PopulationTruth> populations;
    double debrisArea = 0, aggregateArea = 0, addedArea = 0;
    double total = 0;                          // sum of counts
};

SyntheticHistogram MakeHistogram(const HistogramSpec& shape);

// The share of a component (h.debris, h.aggregates) in the counts of channels first..last
// (clipped to the histogram), percent; 0 without counts.
double SharePercent(const SyntheticHistogram& h, const std::vector<double>& component, int first, int last);

// Hands a histogram to the compute engine the way the input engine does before label 110:
// the raw curve and the input histogram (element 1 = channel 0), channel counts and total.
void PlaceInEngine(const SyntheticHistogram& h);

}  // namespace testsupport
