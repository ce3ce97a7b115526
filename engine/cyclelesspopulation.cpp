#include "engine/cyclelesspopulation.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"

namespace {

// A cycle with less than this share of its cells in G2 (percent) has next to no G2: populations
// with a cycle of their own beside a diploid one keep several percent there, even at 1 % of the
// events, while the tail of a G2 peak fitted as a population leaves none.
constexpr double kNoG2Pct = 1.0;
// And more than this share in S: the tail and the aggregates above it, taken as its S phase.
constexpr double kMostInSPct = 50.0;
// Its G2 peak lies inside the fitted channels where this many of its SDs above its mean do.
constexpr double kG2InsideSDs = 2.0;

bool WithoutCycle(double g1, double pctS, double pctG2, double g2, double cv) {
    const auto& fa = cFitArrays;
    const int points = std::clamp<int>(fa.iNumPoints, 0, kChannels);
    if (points < 1 || !(g2 > 0.0)) return false;
    // Below the diploid G2 the two G2 peaks overlap (a near-diploid population beside the diploid
    // one): which of them holds the G2 cells there is the fit's choice, not the counts'.
    if (!(g1 > cPeakParams.dblDipG2Mean)) return false;
    if (g2 * (1.0 + kG2InsideSDs * std::fabs(cv) / 100.0) > XDATA(points)) return false;
    return pctG2 < kNoG2Pct && pctS > kMostInSPct;
}

}  // namespace

bool PopulationWithoutCycle(int* population) {
    const auto& fa = cFitArrays;
    const auto& av = cAnalysisVars;
    const auto& pp = cPeakParams;
    if (fa.cModelLetter != 'T') return false;
    if (av.dblAn1PctTotal > 0.0 && WithoutCycle(pp.dblAn1G1Mean, av.dblAn1PctS, av.dblAn1PctG2, pp.dblAn1G2Mean, av.dblAn1CV)) {
        *population = 1;
        return true;
    }
    if (fa.lgThirdCycle && av.dblAn2PctTotal > 0.0 && WithoutCycle(pp.dblAn2G1Mean, av.dblAn2PctS, av.dblAn2PctG2, pp.dblAn2G2Mean, av.dblAn2CV)) {
        *population = 2;
        return true;
    }
    return false;
}
