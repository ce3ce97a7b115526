// Gate application: turns the list-mode events of the event store into the histogram of the
// window being read, through the chain of active range and region gates.
#pragma once

#include <cstdint>

constexpr int kGateChainLength = 22;
// Chain index of region gate k is kRegionChainBase + k; range gates are 0..16.
constexpr int kRegionChainBase = 17;

// Builds the gating chain and its report; unless reportOnly is nonzero, runs the counting pass.
// A pass whose gates or histogram name a parameter without events sets "Abort", says so with
// the file's path and leaves the histograms as they were.
void cGateRead(int reportOnly);
// Writes the gate report into MessageText and fills the chain: the chain indices of every active
// gate in walk order (by gate number; equal numbers in the order range gates 0..16, region
// gates 0..4) in elements 0..21, -1 after the last. For a two-parameter window hands back the
// X and Y slots of the window's own region gate (0 when the window's gate index is invalid).
void cGateReport(int16_t paramSlot, int16_t (&chain)[kGateChainLength], int16_t& xSlot,
                 int16_t& ySlot);

// Channel shift of a one-parameter histogram of a parameter with this range: the smallest s
// with ceil(range / 2^s) <= 512 (so power-of-two ranges from 1024 up give 512 channels).
int GateChannelShift(int32_t range);
