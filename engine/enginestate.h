// Module globals of the compute engine: one instance each, never saved, shared by the labels.
#pragma once

#include <cstdint>

#include "engine/arrays.h"
#include "engine/blocks.h"

// Texts.
extern char MessageText[260];          // text of the engines' message boxes and trace texts
extern char SuggestionText[7][100];    // interpretation heading and six suggestion sentences

// Run flags of both drivers.
extern int16_t lgMenuLoop;             // outer-loop flag of the drivers
extern int16_t lgDataRead;             // set when data or a fit was read; never read
extern int16_t iNumFiles;              // histograms of the current run
extern int16_t lgSeriesActive;         // a series run is under way
extern int16_t iSeriesStep;            // passes of the series run
extern int16_t lgSeriesNext;           // a series run is requested for the next data
extern int16_t iSeriesPeakMode;        // peak mode in the series numbering (1 Reg, 2 Two, 3 Thr, 4 Add, 5 Asy)
extern int16_t lgBkgRepeatPass;        // a second background-fit pass is due
extern double dblPeakLowFraction;      // left search-limit factor of the peak analysis (0.8)
extern int16_t iSearchStart;           // lowest channel the peak searches may use (labels 610, 681)

// The fit.
extern double dblChiSquare;            // reduced chi-square of the current fit
extern double dblChiChange;
extern double dblChiTolerance;         // 0.004 when a fit starts
extern double dblLambda;               // Marquardt damping
extern Arr1<double, 4> dblChiHistory;  // 1e6 at the start
extern int16_t iIteration;
extern int16_t iMaxIteration;          // 20
extern int16_t iFitRetry;
extern int16_t lgFirstStep;

// Tables and fit points.
extern Arr1<double, 2001> ExpTable;    // ExpTable(k) = exp(-0.0045 * (k - 1))
extern Arr1<float, kChannels> XDATA;   // channel of each fit point
extern Arr1<float, kChannels> YDATA;   // count of each fit point
extern Arr1<float, kChannels> SlicedShape;

// B.A.D. figures of the statistics: -1 when not computed.
extern double dblBadPct[4];            // span of all cycles, diploid, aneuploid #1, aneuploid #2
extern double dblBadRow[4];            // population-table rows 0..3

// Zeroes every work block, saved block and engine module global (the state before start-up).
// Tests call it between cases; the program never does.
void ResetEngineGlobals();

// A module with statics of its own registers their reset here, so that ResetEngineGlobals()
// clears them too:  static EngineResetRegistration reg(&ResetMyStatics);
struct EngineResetRegistration {
    explicit EngineResetRegistration(void (*reset)());
};

// Whether the model slot shown changed at the last slot step (set at 8001 for the statistics
// step and the result panel).
extern int16_t lgSlotChanged;
extern int16_t lgSameSlot;

// The input engine's walk over the DNA-window parameters, read by the permission step after a
// fit. The input engine installs the reader; without one the walk is empty.
struct DnaWalkPosition {
    int16_t index;
    int16_t count;
};
extern DnaWalkPosition (*gReadDnaWalk)();
