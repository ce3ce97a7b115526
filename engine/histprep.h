// Histogram preparation: axis texts, data reduction, linearization, analysis range and the first-peak search.
#pragma once

#include <cstdint>

void CPREP_HISTOGRAM();    // 110
void CSET_DATA_RANGE();    // 111
void CLOAD_WORK_ARRAYS();  // 200
void CFIND_FIRST_PEAK();   // 610

// Reduces the delivered histogram to `DataRange` channels (label 110 and peak detection's 681).
void CDATA_REDUCTION();
