// Fit iteration control: one Marquardt step per engine call.
#pragma once

#include <cstdint>

#include "engine/arrays.h"

void CITERATE_FIT(double* chiSquare);  // 1582, 1583, 1585 (and the confidence fits at 8001, 8002)
void CFIT_FINISH();                    // 1584
void CFIT_PAUSE();                     // 2800
void CFIT_CHOICE();                    // 2850

// Element k = k, set when a fit starts; read by the confidence-model fits.
extern Arr1<double, 18> SlotFitIndex;
