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
