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

// Chooses the model slot to show and restores its parameters and options.
void CSELECT_MODEL_SLOT();
