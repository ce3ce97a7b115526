#include "app/batchlist.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/openfilepanel.h"
#include "engine/arrays.h"
#include "input/fileutil.h"

char g_BatchFileNames[kMaxBatchFiles][260] = {};
char g_BatchShortNames[kMaxBatchFiles][14] = {};
int g_nBatchSelectedLast = -1;
PathText g_BatchFolder;
char g_BatchFileType[10] = {};
int g_bClosePromptShown = 0;
int g_bLastProtocolWritten = 0;

void ResetBatchList() {
    std::memset(g_BatchFileNames, 0, sizeof g_BatchFileNames);
    std::memset(g_BatchShortNames, 0, sizeof g_BatchShortNames);
    g_nBatchSelectedLast = -1;
    g_BatchFolder.clear();
    g_BatchFileType[0] = '\0';
    g_bClosePromptShown = 0;
    g_bLastProtocolWritten = 0;
    g_nAutofitMode = 0;
}

void SetBatchEntry(int position, const std::string& name, const std::string& shortName) {
    if (position < 0 || position >= kMaxBatchFiles) return;
    TextCopy(g_BatchFileNames[position], name);
    TextCopy(g_BatchShortNames[position], std::string_view(shortName).substr(0, 13));
}

bool BytesSayListMode(const char* data, std::size_t size) {
    if (data == nullptr) return false;
    const std::string_view text(data, size);
    const std::size_t m = text.find("MODE");
    return m != std::string_view::npos && m + 5 < size && text[m + 5] == 'L';
}

bool FileSaysListMode(const std::string& path) {
    // Opened as the reader opens it: a FIFO swapped in at the name is not waited on.
    std::string bytes;
    ReadDataFileStart(path, kListModeProbeBytes, bytes);
    return BytesSayListMode(bytes.data(), bytes.size());
}

TimeLeft BatchTimeLeft(long long elapsedMs, int index, int last) {
    // The time so far shared over the files done, in milliseconds: a batch runs many files a
    // second, and a time per file cut to whole seconds would promise the end at once.
    const long long done = std::max(index + 1, 1);
    const long long left = std::max(elapsedMs, 0LL) * std::max(last - index, 0) / done / 1000;
    return {static_cast<int>(left / 60), static_cast<int>(left % 60)};
}
