// The compute engine's state machine: the driver that takes an engine command pair, the
// dispatcher that runs one label, and the one-time start-up of tables and defaults.
#pragma once

#include <cstdint>

// Runs the engine for one (menu, choice) pair until a label stops. The menu and the choice are
// read, not changed; the done flag keeps its entry value, or becomes 1 for the pair (1, 4).
void CRUN_COMPUTE(int16_t* menu, int16_t* choice, int16_t* done);

// Runs CRUN_COMPUTE for a menu code: menu = code / 100, choice = code % 100 (through iChoice).
void CRUN_MENU_CODE(int16_t code);

// Runs the label in `states` once. A label that is not the compute engine's (the input
// engine's 0, 10, 11, 15, 51, 100, 102, 103, or any unknown one) returns at once.
void FTRAN_OPS();

// The choice a (7, c) pair gives, by the label the engine stands at: the fit step, the
// confidence step, the background-fit continuation, refit or next data. Shared by both drivers.
void ApplyStepChoice(int16_t choice);

// True when `label` is one of the compute engine's labels.
bool IsComputeLabel(int16_t label);

// One-time start-up: tables, then defaults.
void CINIT_COMPUTE();
void CINIT_TABLES();
void CINIT_DEFAULTS();
void CINIT_DONE();

// Most labels one driver call may run before it gives up. A fit runs one step per call and
// every road between two waits is short, so reaching this means a label chain that would spin.
constexpr int kMaxLabelsPerCall = 20000;
