// Drives the compute engine the way the program does, on the work blocks: a histogram handed
// over at label 110, a model chosen at 639, the fit stepped with (7, 1) while the engine stands at
// 1583, and the settings the program's default settings file gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/synthhist.h"

namespace testsupport {

// The engine as the program starts it: tables and defaults, then the default settings (data
// range 256, G2/G1 2.0, search start 0.1, the six default models, number format 'D').
void StartEngineWithDefaultSettings();

// Hands a histogram to the compute engine as the input engine does and runs the preparation.
// Returns the state reached (639: waiting for the model choice).
int16_t HandOverHistogram(const SyntheticHistogram& h);

// Sends one pair; returns `states` afterwards.
int16_t SendPair(int16_t menu, int16_t choice);

struct FitRun {
    int16_t finalState = 0;
    int steps = 0;             // (7, 1) pairs sent while the engine stood at 1583
    bool converged = false;    // reached 8001
};

// From 639: chooses model `choice` (1 one cycle, 2 two, 3 three, 5 synchronous S), starts the
// fit and steps it to the end. With `automatic` the run is an AutoFit (background fit first).
FitRun FitModel(int16_t choice, bool automatic = false, int maxSteps = 200);

// From 639: the AutoFit command (automatic detection, background fit, fit) followed by the fits
// of the confidence models 2 to 6; the model shown afterwards is `iAutoSlot`'s.
FitRun AutoFit(int maxSteps = 200);

// The interpretation's lines, each followed by "|".
std::string InterpretationText();

}  // namespace testsupport
