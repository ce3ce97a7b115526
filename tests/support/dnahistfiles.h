// One-parameter DNA histogram files made from the list-mode DNA files of the shared collection:
// the file is read through the input engine, the named parameter histogrammed as the Parameter
// Selection window does, and the counts written as an FCS 2.0 histogram file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct SharedDnaFile {
    const char* file;       // in the collection's dna/ folder
    const char* parameter;  // the DNA parameter (a name, or the beginning of one)
};

// The collection's DNA files whose histograms a user fits: every file with a G1 peak to find.
extern const SharedDnaFile kSharedDnaFiles[7];

// The 0-based slot of the read file's parameter of that name, or whose name begins with it; -1
// when none.
int FindParameterSlot(const char* name);

// The DNA histogram of `parameter` of the list-mode file `source` as the analysis of the file
// starts from it (channel 0 first); empty when the file or the parameter could not be read.
// Works on the engines' global blocks.
std::vector<uint32_t> DnaHistogramCounts(const std::string& source, const char* parameter);

// Writes the histogram of `parameter` of the list-mode file `source` to `out`; false when the
// file or the parameter could not be read. Works on the engines' global blocks.
bool WriteDnaHistogramFile(const std::string& source, const char* parameter, const std::string& out);

// How the events of a list-mode file become a correlated 128 x 128 map: which events count
// (raw Y value below yBelow; every event when it is negative), X values scaled, Y channels moved.
struct MapOfEvents {
    long yBelow = -1;
    double xScale = 1.0;
    int yShift = 0;
};

// The 128 x 128 map (row after row, Y outer) of parameters `x` and `y` of the list-mode file
// `source`, each value put into channel value x 128 / range; empty when the file or a parameter
// could not be read. Works on the engines' global blocks.
std::vector<uint16_t> CorrelatedMapOfEvents(const std::string& source, const char* x, const char* y,
                                            const MapOfEvents& how);

// Writes that map as a correlated two-parameter FCS 2.0 histogram file ($MODE C) to `out`; false
// when nothing could be read.
bool WriteCorrelatedMapFile(const std::string& source, const char* x, const char* y, const MapOfEvents& how,
                            const std::string& out);

// Writes the counts of `parameter`'s raw event values of the list-mode file `source` over
// `channels` channels (values past the last channel are not counted) to `out`, as an instrument
// writes a histogram of the whole range; false when the file or the parameter could not be read.
bool WriteFullRangeHistogramFile(const std::string& source, const char* parameter, int channels, const std::string& out);

}  // namespace testsupport
