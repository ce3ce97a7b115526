// Result checks, confidence steps and the hand-over to the next data.
#pragma once

#include <cstdint>

#include "engine/fitcheck.h"

void CRESET_RESULTS();      // 2919
void CCHECK_ANEUPLOID();    // 7900
void CCONFIDENCE_STEP();    // 8001/8002/9111 with choice 8
void CMODEL_SLOT_STEP();    // 8001/8002/9111 with any other choice
void CSTEP_8151();          // 8151
void CSTEP_8249();          // 8249, 8255
void CSTEP_9999_RESET();    // 9999

// Plausibility of the aneuploid cycles of a series fit: *implausible = 1 reduces `PeakMode`.
void CANEUPLOID_PLAUSIBLE(int16_t* implausible);

// The plausibility tests of the aneuploid cycles of the current fit, in their order, true at the
// first that fails; the tests of the G1 positions alone (within the lower half of the range and
// above channel 10) only with `positions`. With `g2Counts` the first aneuploid's cells in its G2
// count with those of its G1 toward the cells a population must hold (its G1 was moved below a
// G2/M peak that holds most of them).
bool AneuploidImplausible(bool positions, bool g2Counts = false);

// Whether aneuploid population 1 or 2 of the current fit is the diploid G2: a G1 peak less than
// two diploid G1 SDs from the diploid G2 without a cycle of its own there (an S phase and a G2 at
// twice its G1 holding more cells than aggregates leave there; the two peaks cannot be told
// apart), or a G1 peak on the diploid G2 of a cycle whose G2 holds no cells (which the fit gave to
// the G1 overlapping it) unless it has such a cycle. A population with its own cycle there is a
// near-tetraploid population.
bool DiploidG2WithoutItsCells(int population);

// The default G2/G1 ratio of the model sets (2 where none is set).
double DefaultG2G1Ratio();

// Chooses the model slot to show and restores its parameters and options.
void CSELECT_MODEL_SLOT();
