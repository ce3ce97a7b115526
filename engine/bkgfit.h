// Background (B.A.D.) fit.
#pragma once

#include <cstdint>

void CRUN_FIT();  // 2500
