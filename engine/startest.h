// Start estimates of a fit.
#pragma once

#include <cstdint>

void CBEGIN_FIT();  // 1581
