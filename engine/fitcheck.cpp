#include "engine/fitcheck.h"

#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"

namespace {

double P(int16_t ix) { return (ix >= 1 && ix <= 28) ? cFitParams.FitParam(ix) : 0.0; }

// One cycle: G1 mean and SD, G2 mean and SD, in channel values.
FitFault CheckCycle(double g1, double sd1, double g2, double sd2) {
    if (!std::isfinite(g1) || !std::isfinite(sd1) || !std::isfinite(g2) || !std::isfinite(sd2))
        return FitFault::NotFinite;
    // Element i holds channel i - 1: the analysis range in channel values, and a G1 below
    // channel 1 has no content to measure.
    const double first = std::fmax(1.0, cAnalysisRange.FirstChan - 1.0);
    const double last = cAnalysisRange.LastChan - 1.0;
    if (g1 < first || g1 > last) return FitFault::G1OutsideRange;
    if (!(g2 > g1)) return FitFault::G2BelowG1;
    const double cv1 = std::fabs(sd1) * 100.0 / g1, cv2 = std::fabs(sd2) * 100.0 / g2;
    if (!(sd1 > 0.0) || !(cv1 <= kMaxPeakCV) || !(cv2 <= kMaxPeakCV)) return FitFault::PeakTooWide;
    return FitFault::None;
}

}  // namespace

FitFault CheckFittedCycles() {
    const auto& fa = cFitArrays;
    if (fa.iModelType == 2 || fa.iModelType == 4) return FitFault::None;
    const int n = fa.iNumFree < 0 ? 0 : (fa.iNumFree > 28 ? 28 : fa.iNumFree);
    for (int k = 1; k <= n; ++k)
        if (!std::isfinite(cFitParams.FitParam(k))) return FitFault::NotFinite;

    FitFault f = CheckCycle(P(2), P(3), P(fa.ixG2Mean), P(fa.ixG2SD));
    if (f == FitFault::None && fa.cModelLetter == 'T') {
        f = CheckCycle(P(fa.ixA1Mean), P(fa.ixA1SD), P(fa.ixA2Mean), fa.dblA2SD);
        if (f == FitFault::None && fa.lgThirdCycle) f = CheckCycle(P(fa.ixB1Mean), fa.dblB1SD, P(fa.ixB2Mean), fa.dblB2SD);
    }
    return f;
}

const char* FitFaultText(FitFault fault) {
    switch (fault) {
    case FitFault::None: return "";
    case FitFault::NotFinite: return "values not finite";
    case FitFault::G1OutsideRange: return "G1 mean outside the range";
    case FitFault::PeakTooWide: return "peak wider than 25% CV";
    case FitFault::G2BelowG1: return "G2 mean below its G1";
    }
    return "";
}
