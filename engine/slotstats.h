// Model-slot statistics and the slot-by-slot confidence fits.
#pragma once

#include <cstdint>

// Peak areas and error estimates of one model slot.
void CPEAK_AREAS(int16_t slot);

// One step of the slot-by-slot confidence fits (called once per engine call).
void CMODEL_SLOTS_FIT();

// The fit step the slot fits run once per call: CITERATE_FIT. Tests put a stand-in for the
// iteration here; the engine reset puts CITERATE_FIT back.
using SlotFitStepFn = void (*)(double* chiSquare);
extern SlotFitStepFn gSlotFitStep;

// The start estimates each slot's fit begins with: CSTART_ESTIMATES. Tests that drive the pass
// with a stand-in iteration put a stand-in here too; the engine reset puts it back.
using SlotStartFn = void (*)();
extern SlotStartFn gSlotStartEstimates;
