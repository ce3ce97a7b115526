// The batch list that File, Open fills and the batch, Next and watch mode walk, and the small
// computations of the batch: the list-mode test of a file's first bytes, the two-parameter peak
// that moves a gate, and the time left.
#pragma once

#include "engine/pathtext.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>


constexpr int kMaxBatchFiles = 600;
constexpr std::size_t kListModeProbeBytes = 16384;

extern char g_BatchFileNames[kMaxBatchFiles][260];  // names without folder
extern char g_BatchShortNames[kMaxBatchFiles][14];  // the names cut to 13 characters
extern int g_nBatchSelectedLast;                     // last position File, Open filled (-1 none)
extern PathText g_BatchFolder;                      // the folder of the selection
extern char g_BatchFileType[10];                     // file-type text of the chosen filter
extern int g_bClosePromptShown;                      // the close question was asked in this run
extern int g_bLastProtocolWritten;                   // a pass through the Parameter Selection ended

// Clears the list and its positions (tests, and a new selection).
void ResetBatchList();
// Puts a file at a list position (name cut to 259 characters, short name to 13).
void SetBatchEntry(int position, const std::string& name, const std::string& shortName);

// Whether the first bytes of a file say list mode: the first "MODE" among them, with 'L' five
// places after its "M". The bytes are binary data: the search stops at their end, not at a zero.
bool BytesSayListMode(const char* data, std::size_t size);
// The same for the first kListModeProbeBytes of a file; false when it cannot be read.
bool FileSaysListMode(const std::string& path);

// The time left of a running batch: the time since the start over the files done so far
// (position + 1), times the files left, cut to whole seconds at the end.
struct TimeLeft {
    int minutes = 0;
    int seconds = 0;
};
TimeLeft BatchTimeLeft(long long elapsedMs, int index, int last);
