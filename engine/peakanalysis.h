// Peak analysis (parabola fit of a peak top, CV, S-phase shares) and polynomial regression.
// Arguments are taken by reference and the results are left in the statics below, which the
// callers read right after the call. Array type 0 works on the smoothed histogram `FitWeight`,
// any other value on `RawHistogram`.
#pragma once

#include <cstdint>

// The CV the peak analysis gives a peak it could not measure (and the search a candidate without one).
constexpr double kNoPeakCV = 33.0;

extern double dblPolyA0, dblPolyA1, dblPolyA2;  // level = a0 + a1*c + a2*c*c (c 1-based)
extern int16_t lgPeakFitDone;
extern double dblPeakPos;          // refined peak position
extern double dblPeakG2Pos;        // G2 position belonging to the peak
extern double dblPeakRatio;        // G2/G1 reference ratio of the call
extern double dblPeakSD;           // SD of the peak in channels
extern double dblPeakSum;          // 0.99 plus the counts of the G1-to-G2 window
extern double dblPeakG1Integral;
extern double dblPeakG1Fraction, dblPeakSFraction, dblPeakG2Fraction;

void CPOLY_REGRESSION(int16_t arrayType, double high, double low, int16_t code);

void CPEAK_ANALYSIS(int16_t* arrayType, double* g1Ref, double* g2Ref, double* cv, int16_t* peakChannel,
                    int16_t* firstChannel, int16_t* lastChannel, double* width);
