// Start estimates of a fit.
#pragma once

#include <cstdint>

void CBEGIN_FIT();  // 1581

// Index allocation, start values and data points of a fit.
void CSTART_ESTIMATES();

// Loads model slot 1..6's options and S-phase order.
void CLOAD_SLOT_OPTIONS(int16_t slot);

// Fills `SlotMinMax` of `cModelStats`.
void CSLOT_MINMAX();
