// Result panel.
#pragma once

#include <cstdint>

void CRESULT_PANEL();  // 250, 6004

// The lines of one cycle: G1 mean, G1 CV, % G1, G2 mean, G2 CV, % G2, % S, G2/G1, % of total, the
// panel line counter, the overlap flag, the G2-overlap flag, the S and G2 errors, and the slot
// minimum and maximum of % S and of % G2.
void CPANEL_CYCLE_LINES(double* g1Mean, double* g1CV, double* pctG1, double* g2Mean, double* g2CV, double* pctG2,
                        double* pctS, double* g2g1, double* pctTotal, int16_t* lineCount, int16_t* overlap,
                        int16_t* overlapG2, double* sErr, double* g2Err, double* minS, double* maxS, double* minG2,
                        double* maxG2);

// The lines of an added peak or a peak in noise: mean, CV, % of total, the reference G1 mean and
// the panel line counter.
void CPANEL_PEAK_LINES(double* mean, double* cv, double* pctTotal, double* refG1Mean, int16_t* lineCount);

// Grades an averaged S phase over the flagged table rows 0..3 (leaves the score in
// iConfidenceScore): the averaged % S, the B.A.D. percent and the share of cells.
void CPANEL_AVERAGES(const int16_t* rowFlags, double* pctS, double* bad, double* cells);
