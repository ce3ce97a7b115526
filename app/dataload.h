// State of the data-file loader that the batch, the Parameter Selection window and the idle
// work share, and the loader's memory test.
#pragma once

#include "engine/pathtext.h"
#include <cstdint>

extern int g_bDeferAutoAnalysis;     // the batch defers the automatic analysis of all DNA windows but the last
extern int g_bGatingReset;           // the file's parameter count changed, or Reset Protocol was ticked
extern int g_bResetProtocol;         // the open dialog's "Reset Protocol" choice
extern int g_bChosenInOpenDialog;    // the files being opened were chosen in File, Open's dialog
extern char g_cLoadedDataMode;       // DataMode of the file just read
extern int g_bRelistPending;         // read g_szRelistFile again instead of the chosen file
extern PathText g_szRelistFile;
extern char g_szRelistFileType[14];

// Whether the memory left suffices for fewer than about five more files: the memory used per
// file so far is what the files took since start divided by the files read (at least one), and
// less than five times that is left. Never true while no memory was taken.
bool MemoryTooLowForMoreFiles(std::uint64_t initialAvail, std::uint64_t availNow, int batchIndex);

// Resets the loader's state (tests).
void ResetLoaderGlobals();
