// Histogram preparation: axis texts, data reduction, linearization, analysis range and the first-peak search.
#pragma once

#include <cstdint>
#include <string>

void CPREP_HISTOGRAM();    // 110
void CSET_DATA_RANGE();    // 111
void CLOAD_WORK_ARRAYS();  // 200
void CFIND_FIRST_PEAK();   // 610

// Linearizes `RawHistogram` through the linearization file named by `LinearFileName` (once per
// data file: sets `lgLinearized`).
void CALINEAR();

// Reduces the delivered histogram (`InputHistogram`, `NumChannelsUsed` channels) to `DataRange`
// channels in `RawHistogram`, keeping the total of whole counts.
void CDATA_REDUCTION();

// Restores the per-run options from model slot 1 and clears the per-run flags (label 111).
void CRESET_RUN_FLAGS();

// 1-2-1 smoothing of `FitWeight` over the data range.
void CSMOOTH_WEIGHTS();

// The contents of a linearization file, as read.
struct LinearTable {
    int16_t count = 0;        // n > 0: pairs; n < 0: -n polynomial coefficients
    float trueAt[22] = {};    // pairs: true position (A); polynomial: the coefficients c0, c1, ...
    float observed[22] = {};  // pairs: observed channel (B)
};

// Parses the text of a linearization file (at most the first 1024 bytes are used; CR-LF or LF
// lines; a 0x1A byte ends the text). `cut` says the text was cut at 1024 bytes. Returns false
// with a reason in `why` when the text is not a usable table.
bool ParseLinearTable(const std::string& text, bool cut, LinearTable& table, std::string& why);
