// Result panel.
#pragma once

#include <cstdint>

void CRESULT_PANEL();  // 250, 6004
