// The host result record `cDdeData` and the statistics-row snapshot.
#pragma once

// The statistics-row snapshot: what one cell-cycle statistics row prints, taken by CFILL_DDEDATA.
// Groups 0..3 are the diploid, aneuploid #1, #2 and #3 rows; phases are [0] G2 and [1] S; bounds
// are [0] low (minimum) and [1] high (maximum). Entries not written are -1.
struct StatRow {
    char FileShort[12];
    char ModelText[16];
    double Cycle[37];
    double Intra[4][2][2];
    double Inter[4][2][2];
};
extern StatRow cStatRow;

constexpr int kStatPhaseG2 = 0;
constexpr int kStatPhaseS = 1;

void CFILL_DDEDATA();
