// Population statistics.
#pragma once

#include <cstdint>

void CCOMPUTE_STATS();  // 2920
