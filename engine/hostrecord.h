// The host result record `cDdeData` and the statistics-row snapshot.
#pragma once

#include <cstdint>

// The results of the current fit as the cell-cycle statistics row prints them. A module record
// of the engine: not part of any saved block, not copied into documents.
struct StatRow {
    char FileShort[12];   // first 11 characters of the data file's short name
    char ModelText[16];   // code text of the shown model slot
    // The population rows of cCycleStats.Row (1..18 and 20..31: all but the never-written G2 CV
    // of the aneuploid #2 row), then dblExtraCV, dblExtraDI, dblAvgAneuploidS, dblTotalPctS,
    // dblRowPctAggregates, dblRowPctDebris and TotalCells.
    double Cycle[37];
    // Per population group (diploid, #1, #2, #3), per phase (G2, S): (low, high) bounds, -1
    // where there is none. Intra: value -/+ the slot's own error; Inter: min/max over the slots.
    double Intra[4][2][2];
    double Inter[4][2][2];
    // The fit ran away: the row names itself "Failed fit" and holds no figure of the fit.
    bool FitFailed;
};

// Indices of StatRow's bounds.
enum StatRowPhase : int { kStatRowG2 = 0, kStatRowS = 1 };
enum StatRowBound : int { kStatRowLow = 0, kStatRowHigh = 1 };
// Positions in StatRow::Cycle after the 30 row values.
enum StatRowExtra : int {
    kStatRowExtraCV = 30, kStatRowExtraDI = 31, kStatRowAvgAneuploidS = 32, kStatRowTotalPctS = 33,
    kStatRowPctAggregates = 34, kStatRowPctDebris = 35, kStatRowTotalCells = 36,
};

extern StatRow cStatRow;

// Fills `cDdeData` and `cStatRow` from the results of the current fit (work blocks).
void CFILL_DDEDATA();
