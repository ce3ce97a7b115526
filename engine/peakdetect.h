// Automatic peak detection for every peak mode.
#pragma once

#include <cstdint>

void CDETECT_PEAKS();  // 649, 681, 700, 800, 858, 900, 950, 951

// Computes the lower and upper background windows from the detected peaks (also run by label 70).
void CDISPLAY_RANGE();
