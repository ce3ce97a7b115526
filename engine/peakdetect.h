// Automatic peak detection for every peak mode.
//
// Channels are 1-based indices into the 513-element histogram arrays; every search and read
// stays inside the analysis range iFirstChannel..iLastChannel. A candidate that cannot be
// measured there is no peak (CV 15 or more), exactly as a candidate whose top fits no peak.
#pragma once

#include <cstdint>

// State function of the labels 649, 681, 700, 800, 858, 900, 950 and 951.
void CDETECT_PEAKS();

// Valley test of the candidate at `dblAn2G1Mean` (P3) whose smoothed height is *height:
// *notSeparate = 1 when the candidate is no peak of its own (a G2 of a found population, a dip,
// too low or invalid), else 0. *height is left unchanged.
void CFIND_VALLEY(double* height, int16_t* notSeparate);

// Channel of the highest raw count strictly inside the S phase between g1 and g2 (2.5 SD inside
// each peak); the low end of that region when it holds nothing higher.
void CFIND_MAX_NEAR(double cv, double g1, double g2, double* result);

// The lower and upper background windows of the detected peaks (also run by label 70).
void CDISPLAY_RANGE();

// The steps of the detection, each as the labels run it (used by CDETECT_PEAKS).
void CDETECT_ONE_CYCLE();              // one cycle, mode "Reg"
void CDETECT_ADDED_PEAK(bool search);  // added peak, mode "Add" (label 858: no search)
void CDETECT_SYNC_S();                 // synchronous S phase, mode "Asy"
// Two or three cycles (labels 950 "Thr", 951 "Two" and the automatic detection).
void CDETECT_CYCLES(const char* modeText);
// Parts of the cycle search: the main peak (moved up past broad shoulders), the second
// population and the third population. CSEARCH_SECOND_PEAK answers false when the search fell
// back to one cycle (the one-cycle settings are then made and nothing else is to be done).
void CSEARCH_MAIN_PEAK();
bool CSEARCH_SECOND_PEAK();
void CSEARCH_THIRD_PEAK();

// The end of every detection label but 681: background windows, lgNewAnalysis cleared, on to
// label 1001.
void CFINISH_DETECTION();
