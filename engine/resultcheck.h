// Result checks, confidence steps and the hand-over to the next data.
#pragma once

#include <cstdint>

void CRESET_RESULTS();      // 2919
void CCHECK_ANEUPLOID();    // 7900
void CCONFIDENCE_STEP();    // 8001/8002/9111 with choice 8
void CMODEL_SLOT_STEP();    // 8001/8002/9111 with any other choice
void CSTEP_8151();          // 8151
void CSTEP_8249();          // 8249, 8255
void CSTEP_9999_RESET();    // 9999

// Plausibility of the aneuploid cycles of a series fit: *implausible = 1 reduces `PeakMode`.
void CANEUPLOID_PLAUSIBLE(int16_t* implausible);

// Judges the aneuploid cycles of the fit whose figures were just computed, when an automatic run
// outside a series fitted them (before a failed fit's figures are marked as not computed): label
// 7900 then fits one cycle fewer.
void NoteAutomaticPlausibility();

// Whether aneuploid population 1 or 2 of the current fit has its G1 on the G2 peak of a diploid
// cycle that holds (next to) no G2 cells, or is a G1 peak without S phase or G2 on that diploid
// G2: that peak is the diploid G2, which the fit gave (in part) to the G1 overlapping it.
bool DiploidG2WithoutItsCells(int population);

// Chooses the model slot to show and restores its parameters and options.
void CSELECT_MODEL_SLOT();
