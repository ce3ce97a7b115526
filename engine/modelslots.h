// Model slots, model code text and channel exclusion.
#pragma once

#include <cstdint>

// Removes the channels low..high from the list of channels the fit may use.
void CEXCLUDE_CHANNELS(int16_t low, int16_t high);
