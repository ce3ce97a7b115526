// The three tab-separated statistics files (cell cycle, one- and two-parameter regions), the
// in-memory cell-cycle row, and the path splitter.
#pragma once

#include <cstddef>
#include <string>

void CSTORE_CYCLE_STATS();     // appends one cell-cycle row to `CycleStatFile`
void CFORMAT_CYCLE_STATS();    // builds the in-memory cell-cycle row in `ExportText`
void CSTORE_REGION_STATS();    // appends the one-parameter region rows to `Region1PStatFile`
void CSTORE_REGION2P_STATS();  // appends the two-parameter region rows to `Region2PStatFile`
// Appends the cell-cycle row of a file that was not analysed: its names, `reason` in the Model
// cell, every value cell empty.
void CSTORE_SKIPPED_CYCLE_ROW(const char* reason);

// Splits a path into its folder (up to and including the last '\' or '/'), the file name and the
// short name (the name cut to 13 characters; empty when the file does not exist).
void CSPLIT_PATH(const char* path, char* folder, std::size_t folderCap, char* name, std::size_t nameCap,
                 char shortName[14]);

// The header lines of the three files, as written when a file is created.
std::string CycleStatsHeader();
std::string Region1PStatsHeader();
std::string Region2PStatsHeader();
