// Component curves, plot arrays and smoothing.
#pragma once

#include <cstdint>

void CCHISQ_BY_CHANNEL();   // 2700
void CSTEP_2799();          // 2799
void CPLOT_ARRAYS();        // 2940
void CDISPLAY_CURVES();     // 2950
void CCOMPONENT_CURVES();   // 2960
void CSMOOTH_HISTOGRAM();   // the pair (3, 2)
