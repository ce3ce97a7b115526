#include "engine/broadpeak.h"

#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"

namespace {

// Populations of one sample have G1 peaks of about the same CV: a hypodiploid population with a
// cycle of its own is no broader than the diploid G1. Apoptotic humps are two to three times as
// wide as the G1 beside them; a peak this many times as wide is no G1 of a population.
constexpr double kBroadCVRatio = 1.7;
// The hump lies this far below the G1 at most and at least (D.I.): closer, it is the G1's own
// lower flank; further down, debris.
constexpr double kHighestDI = 0.93;
constexpr double kLowestDI = 0.4;
// It stands apart from the G1 by this many of the G1's SDs: two populations under one broad G1
// peak, fitted as a narrow and a wide one, are the near-population rules' to judge.
constexpr double kApartSDs = 3.0;
// And it holds fewer cells than the cycling population beside it (percent of all cells): a
// broad peak holding most cells is the sample's own G1, however wide.
constexpr double kMaxPctTotal = 50.0;

}  // namespace

bool BroadPeakBelowG1(double* mean) {
    const auto& pp = cPeakParams;
    const auto& av = cAnalysisVars;
    if (!cModelSelect.lgAutomatic || cFitArrays.cModelLetter != 'T') return false;
    // Detection puts the populations in G1 order, the diploid G1 the lowest; a population tried
    // beside the G1 may still stand below it until the two are exchanged.
    const bool diploidLower = pp.dblDipG1Mean <= pp.dblAn1G1Mean;
    const double hump = diploidLower ? pp.dblDipG1Mean : pp.dblAn1G1Mean;
    const double g1 = diploidLower ? pp.dblAn1G1Mean : pp.dblDipG1Mean;
    const double humpCV = diploidLower ? av.dblDipCV : av.dblAn1CV;
    const double cv = diploidLower ? av.dblAn1CV : av.dblDipCV;
    const double pctTotal = diploidLower ? av.dblDipPctTotal : av.dblAn1PctTotal;
    if (!(hump > 0.0) || !(g1 > hump) || !(cv > 0.0) || !std::isfinite(humpCV)) return false;
    const double di = hump / g1;
    if (di < kLowestDI || di > kHighestDI) return false;
    if (humpCV < kBroadCVRatio * cv) return false;
    if (g1 - hump < kApartSDs * cv * g1 / 100.0) return false;
    if (!(pctTotal < kMaxPctTotal)) return false;
    *mean = hump;
    return true;
}

bool ExcessStandsBelowG1(double centre, double g1, double g1sd) {
    if (!(centre > 0.0) || !(g1 > centre) || !(g1sd > 0.0)) return false;
    const double di = centre / g1;
    return di >= kLowestDI && di <= kHighestDI && g1 - centre >= kApartSDs * g1sd;
}
