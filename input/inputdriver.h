// The input engine's state machine: the driver for one (mode, event) pair, the dispatcher of the
// input labels 0, 10, 11, 15, 51, 100, 102, 103 (and the compute labels 110, 111, 200, 600, 610,
// 615 it runs itself after a read), and the label steps.
#pragma once

#include <cstdint>

// Runs the input engine for one pair. The mode and the event are read and written back
// unchanged; the done flag keeps its entry value, or becomes 1 for the pair (1, 4).
void cInputDriver(int16_t* mode, int16_t* event, int16_t* done);
// Runs the label in `states` once; an unknown label returns at once.
void INPUT_OPS();

// Label steps.
void cResetInput();
void cReadDataFile();
void cFinishRead();
void cMakeSampleDescription();
void cCopyHistogramToFit();
void cStartCompute();
// Gate reset of the pair (-1, 1).
void cResetGates();

// Called first by label 100; does nothing.
void cReadHook();

