// Population statistics.
#pragma once

#include <cstdint>

void CCOMPUTE_STATS();  // 2920

// Areas, percentages, shares, CVs and the B.A.D. figures of the current fit.
void CCELL_CYCLE_STATS();

// Areas and percentages of every cycle from `FitParam`; writes the cycle results into the
// blocks and the per-slot columns of `iStatsSlot`. Out: the diploid G2 CV, the S-phase mean
// position (-1 outside "Asy" mode), the total area of all cycles, the first moment of the
// synchronous S peak, the S area (+1e-21), and the lowest G1 / highest G2 mean of the cycles.
void CSPHASE_AREAS(double* g2CV, double* sMean, double* total, double* syncMoment, double* sArea, double* minG1,
                   double* maxG2);

// Integrates the S phase (polynomial s0 + s1 x + s2 x^2, plus the synchronous peak when
// lgSync is set) between the G1 and G2 means in 25 steps.
void CSPHASE_INTEGRAL(double g2Mean, double g1Mean, double g2SD, double g1SD, double s0, double s1, double s2,
                      int16_t lgSync, double syncHeight, double syncMean, double syncSD, double* syncArea,
                      double* syncMoment, double* sMean, double* sArea);

// B.A.D. percent of the counts between the channels nearest lo and hi; lo and hi are returned
// unchanged, pct is left as it was when hi rounds below lo.
void CBAD_PERCENT(double* lo, double* hi, double* pct);

// Fills the population table rows 0..3, their codes and B.A.D. values.
void CBAD_BY_POPULATION();

// Positions of the population table (`cCycleStats.Row`, 1-based): rows 0..2 hold eight values,
// row 3 seven (no G2 CV).
namespace poprow {
constexpr int kG1CV = 1, kPctG1 = 2, kG2CV = 3, kPctG2 = 4, kPctS = 5, kG2G1 = 6, kPctTotal = 7, kDI = 8;
// Element of value v (one of the constants above) of row r (0..3); -1 for row 3's G2 CV.
constexpr int RowIndex(int r, int v) {
    if (r < 3) return r * 8 + v;
    if (v == kG2CV) return -1;
    return 24 + (v < kG2CV ? v : v - 1);
}
}  // namespace poprow
