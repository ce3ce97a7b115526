// Two-parameter region raster: the polygon of one region into its bit plane of RegionMask2D.
#pragma once

#include <cstdint>

// Rewrites bit `RegionBit` of every cell of `RegionMask2D` from the polygon `cVTXSTR`; other
// bits stay. A polygon that does not fit the fill's buffers only clears the bit.
void CFILL_REGION2PMAP();

// The fill's steps.
void CCLEAR_REGION_BIT();
// Collects the crossings of scan line row + 1; false when they would not fit the buffers.
bool CEDGE_CROSSINGS(int16_t row);
void CSORT_CROSSINGS();
void CFILL_CROSSINGS();
void CSET_REGION_SPAN(int16_t start, int16_t end, int16_t scanLine);
