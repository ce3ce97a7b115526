// Component curves, plot arrays and smoothing.
#pragma once

#include <cstdint>

void CCHISQ_BY_CHANNEL();   // 2700
void CSTEP_2799();          // 2799
void CPLOT_ARRAYS();        // 2940
void CDISPLAY_CURVES();     // 2950
void CCOMPONENT_CURVES();   // 2960
void CSMOOTH_HISTOGRAM();   // the pair (3, 2)

// Checks manually edited peak values: the edited population's G1 mean, G2 mean and CV, the
// other population's G1 mean, G2 mean and CV, a mode number, and the end and start of the
// analysis range.
void CCHECK_G1_RANGE(double* g1Mean, double* g2Mean, double* cv, double* otherG1Mean, double* otherG2Mean,
                     double* otherCV, int16_t* mode, int16_t* rangeEnd, int16_t* rangeStart);
