// Interpretation, model comparison and the peak label step.
#pragma once

#include <cstdint>

void CPEAK_LABEL();     // 1001
void CRESULT_TEXTS();   // 2930
