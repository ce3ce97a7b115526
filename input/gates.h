// Gate application: turns the list-mode events of the event store into the histogram of the
// window being read, through the chain of active range and region gates.
#pragma once

#include <cstdint>

constexpr int kGateChainLength = 22;

// Builds the gating chain and its report; unless reportOnly is nonzero, runs the counting pass.
void cGateRead(int reportOnly);
// Writes the gate report into MessageText and fills the chain (positions 1..22 in elements
// 0..21, -1 empty); for a two-parameter window hands back the window's X and Y slots.
void cGateReport(int16_t paramSlot, int16_t (&chain)[kGateChainLength], int16_t& xSlot,
                 int16_t& ySlot);
// Clears the current region bit of RegionMask2D in every cell.
void cClearMaskBit();
