// The host result record `cDdeData` and the statistics-row snapshot.
#pragma once

#include <cstdint>

// Snapshot of the current results from which the cell-cycle statistics row is formatted.
struct StatRow {
    char FileShort[12];          // first 11 characters of the data file's short name
    char ModelText[16];          // code string of the shown model slot
    double Cycle[37];            // the population rows (30 values), extra CV, extra D.I., average
                                 // aneuploid S, total S, aggregates, debris, total cells
    double Intra[4][2][2];       // group (diploid, #1, #2, #3), phase (G2, S), (low, high)
    double Inter[4][2][2];       // the same for the bounds over the model slots
};
extern StatRow cStatRow;

void CFILL_DDEDATA();
