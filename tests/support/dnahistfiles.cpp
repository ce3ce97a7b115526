/*
 * Turns list-mode files into histogram counts or two-parameter maps and writes them as FCS
 * histogram files. A source is read by the input engine into global blocks, a parameter is looked
 * up by name, and the counts come either from the engine's histogram or from the raw events in
 * Dynamic_Ydat. The Write functions save such counts through WriteFcs. Because the blocks are
 * shared, a call replaces what an earlier read left there, and results are copied out before the
 * event store is freed.
 */
#include "support/dnahistfiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/arrays.h"
#include "engine/blocks.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "support/fcswriter.h"
#include "support/inputroad.h"

namespace testsupport {

const SharedDnaFile kSharedDnaFiles[7] = {
    {"188-15.LMD", "FL3 INT LIN"}, {"222.LMD", "FL3 INT LIN"}, {"350.LMD", "FL3 INT LIN"}, {"734.LMD", "FL3 INT LIN"},
    {"A01-A01", "FITC-A"},         {"A01-A02", "FITC-A"},      {"brdu-Data.001", "FL3-A"},
};

int FindParameterSlot(const char* name) {
    // Exact names are tried over all slots before beginnings. Otherwise a search for "FL3-A" could
    // stop at an earlier slot named, say, "FL3-Area".
    const int n = cInputFlags.NumParameters;
    for (int p = 0; p < n; ++p)
        if (std::strcmp(cInputDescriptor.ParameterName[p], name) == 0) return p;
    for (int p = 0; p < n; ++p)
        if (std::strncmp(cInputDescriptor.ParameterName[p], name, std::strlen(name)) == 0) return p;
    return -1;
}

namespace {

// Reads the list-mode file into the engine's blocks; the slot of the parameter, or -1.
int ReadListModeParameter(const std::string& source, const char* parameter) {
    TextCopy(DataFileName, source);
    TextCopy(cDataFileInfo.DataFileType, "FCS");
    const auto slash = source.find_last_of('/');
    TextCopy(cDataFileInfo.DataFileTitle, slash == std::string::npos ? source : source.substr(slash + 1));
    InputPair(1, 1);
    // Only the first seven characters are compared, so whatever follows "NoError" in the status
    // field does not matter.
    if (std::strncmp(cDataFileInfo.ReadStatus, "NoError", 7) != 0) return -1;
    const int slot = FindParameterSlot(parameter);
    // The engine's histogram is made again for the slot found, since DnaHistogramCounts takes its
    // counts from there.
    if (slot >= 0) RegateHistogram(slot);
    return slot;
}

void WriteHistogram(const char* parameter, const std::vector<uint32_t>& counts, const std::string& out) {
    FcsLayout layout;
    layout.mode = 'U';
    // The range equals the number of counts, so the file describes exactly the channels it holds,
    // 32 bits each.
    layout.params = {{parameter, 32, static_cast<long>(counts.size())}};
    layout.histograms = {counts};
    WriteFcs(out, layout);
}

}  // namespace

std::vector<uint32_t> DnaHistogramCounts(const std::string& source, const char* parameter) {
    const int slot = ReadListModeParameter(source, parameter);
    if (slot < 0) {
        cFreeDynamic_Ydat();
        return {};
    }
    // The channels in use: the histogram the analysis of the list-mode file starts from.
    const int channels = std::clamp<int>(std::max(cHistData.NumChannels, cHistData.NumChannelsUsed), 1, 512);
    std::vector<uint32_t> counts(static_cast<std::size_t>(channels));
    // InputHistogram counts from 1 and the vector from 0; the values are rounded to whole counts.
    for (int c = 0; c < channels; ++c) counts[static_cast<std::size_t>(c)] = static_cast<uint32_t>(std::lround(cHistData.InputHistogram(c + 1)));
    cFreeDynamic_Ydat();
    return counts;
}

bool WriteDnaHistogramFile(const std::string& source, const char* parameter, const std::string& out) {
    const std::vector<uint32_t> counts = DnaHistogramCounts(source, parameter);
    if (counts.empty()) return false;
    WriteHistogram(parameter, counts, out);
    return true;
}

bool WriteFullRangeHistogramFile(const std::string& source, const char* parameter, int channels, const std::string& out) {
    const int slot = ReadListModeParameter(source, parameter);
    // The slot must hold as many events as EventCount says before the loop below indexes it by
    // that number.
    if (slot < 0 || channels < 1 || !EventSlotHolds(slot, std::max(cInputDescriptor.EventCount, 0))) {
        cFreeDynamic_Ydat();
        return false;
    }
    std::vector<uint32_t> counts(static_cast<std::size_t>(channels));
    for (int32_t e = 0; e < cInputDescriptor.EventCount; ++e) {
        const int32_t v = Dynamic_Ydat[slot][e];
        // Values outside the channels are dropped, not gathered in the last one, so the total may
        // be less than the number of events.
        if (v >= 0 && v < channels) ++counts[static_cast<std::size_t>(v)];
    }
    cFreeDynamic_Ydat();
    WriteHistogram(parameter, counts, out);
    return true;
}

std::vector<uint16_t> CorrelatedMapOfEvents(const std::string& source, const char* x, const char* y,
                                            const MapOfEvents& how) {
    TextCopy(DataFileName, source);
    TextCopy(cDataFileInfo.DataFileType, "FCS");
    InputPair(1, 1);
    if (std::strncmp(cDataFileInfo.ReadStatus, "NoError", 7) != 0) return {};
    if (!EventStoreFilled) cFillDynamic_Ydat();
    const int xs = FindParameterSlot(x), ys = FindParameterSlot(y);
    if (xs < 0 || ys < 0 || Dynamic_Ydat[xs] == nullptr || Dynamic_Ydat[ys] == nullptr) return {};
    // At least 1, because the range is a divisor below.
    const long xRange = std::max<long>(cInputDescriptor.ParameterRange[xs], 1);
    const long yRange = std::max<long>(cInputDescriptor.ParameterRange[ys], 1);
    // The shorter of the two slots sets the limit, so each X value has its Y partner.
    const int32_t events = std::min(YdatLength[xs], YdatLength[ys]);
    std::vector<uint16_t> map(128 * 128, 0);
    for (int32_t e = 0; e < events; ++e) {
        const long vx = Dynamic_Ydat[xs][e], vy = Dynamic_Ydat[ys][e];
        if (how.yBelow >= 0 && vy >= how.yBelow) continue;
        // With range 1024 and scale 1.0, a value of 512 lands in channel 512 * 128 / 1024 = 64.
        // Values beyond the map are held at its edge channels and still count.
        const int cx = std::clamp(static_cast<int>(vx * how.xScale * 128 / xRange), 0, 127);
        // The shift is added after the division, so it is in map channels and not in raw units.
        const int cy = std::clamp(static_cast<int>(vy * 128 / yRange) + how.yShift, 0, 127);
        uint16_t& cell = map[static_cast<std::size_t>(cy) * 128 + static_cast<std::size_t>(cx)];
        // A full 16-bit cell stays at 65535 instead of wrapping to 0.
        if (cell < 65535) ++cell;
    }
    cFreeDynamic_Ydat();
    return map;
}

bool WriteCorrelatedMapFile(const std::string& source, const char* x, const char* y, const MapOfEvents& how,
                            const std::string& out) {
    const std::vector<uint16_t> map = CorrelatedMapOfEvents(source, x, y, how);
    // Empty means the read failed. A map in which no event counted still has its 16384 cells and
    // is written.
    if (map.empty()) return false;
    WriteFcs(out, CorrelatedMapSpec(x, y, map));
    return true;
}

}  // namespace testsupport
