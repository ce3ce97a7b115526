// Interpretation, model comparison, the S-phase confidence grade and the peak label step.
#pragma once

#include <cstdint>

#include "engine/blocks.h"

void CPEAK_LABEL();     // 1001
void CRESULT_TEXTS();   // 2930

// Points of the last confidence grading and their sum.
extern int16_t iBadPoints, iCellPoints, iIntraPoints, iInterPoints, iConfidenceScore;
// Points of a model that visibly misses one of its peaks (part of the score).
extern int16_t iMisfitPoints;

// 1 when the display draws the curves unshaded (`Shadechar` 'N'), else 2; set at 2930.
extern int16_t iCurveStyle;

// Clears the fit curve, the component curves 3..13, the interpretation lines, the B.A.D. line,
// the summary cells and the export text.
void CCLEAR_RESULTS();

// Interpretation lines and model comparison; both write only once the model slots have been
// fitted (`lgConfidenceDue` clear).
void CINTERPRETATION();
void CMODEL_COMPARISON();

// The S-phase confidence score of one population: percent S, B.A.D. percent, percent of cells,
// intra-model error, inter-model error and the reduction flag (set for averaged populations).
// Leaves the points in the statics above.
void CSPHASE_CONFIDENCE(double* pctS, double* bad, double* cells, double* intra, double* inter,
                        int16_t* reduction);

// Grade of a score under the confidence logic: 1 good, 2 fair, 3 poor, 4 very poor.
int16_t ConfidenceGrade(int score);

// Appends one population's interpretation lines (nothing when percent S is negative).
void CSPHASE_CONFIDENCE_TEXT(const char* label, double* pctS, double* pctG2, int16_t* reduction, double* cells,
                             double* intra, double* inter);

// Intra- and inter-model errors of the populations averaged over the flagged table rows 0..3.
void CPOPULATION_AVERAGES(const int16_t* rowFlags, double* inter, double* intra);

// The settings reader's defaults of the confidence logic.
void SetDefaultConfidenceLogic(ConfidenceLogic& logic);

// ---- The population table of cCycleStats ----
// Rows 0..2 hold eight values, row 3 seven (it has no G2 CV).
enum PopField : int {
    kPopG1CV = 0, kPopPctG1, kPopG2CV, kPopPctG2, kPopPctS, kPopG2G1, kPopPctTotal, kPopDI,
};

// Element of `cCycleStats.Row` holding a row's field, or 0 when the row has no such field.
int PopRowIndex(int row, PopField field);

// A row's field; -1 (no value) for a field the row does not have.
double PopValue(int row, PopField field);
