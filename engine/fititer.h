// Fit iteration control: one Marquardt step per engine call.
#pragma once

#include <cstdint>

void CITERATE_FIT(double* chiSquare);  // 1582, 1583, 1585
void CFIT_FINISH();                    // 1584
void CFIT_PAUSE();                     // 2800
void CFIT_CHOICE();                    // 2850
