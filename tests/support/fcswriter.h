// Writes FCS 2.0 files for the reader tests and the benchmarks: list mode with 1..40
// parameters of 8, 16 or 32 bits (integers or floats), one- and two-parameter histograms, either
// byte order, optional keywords, and knobs that break a file on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct FcsParameter {
    std::string name;
    int bits = 16;
    long range = 1024;
};

struct FcsLayout {
    char mode = 'L';                 // 'L' list mode, 'U' one-parameter, 'C' two-parameter histogram
    char dataType = 'I';             // 'I' integers, 'F' 32-bit floats
    bool bigEndian = false;
    char delimiter = '/';
    bool zeroPaddedHeader = false;   // header numbers written 00000058 instead of blank-padded
    std::vector<FcsParameter> params;
    std::vector<std::vector<double>> events;       // list mode: one row of values per event
    std::vector<std::vector<uint32_t>> histograms; // 'U': the counts of each parameter's data set
    std::vector<uint16_t> map;                     // 'C': P x P counts, row after row
    std::vector<std::pair<std::string, std::string>> keywords;  // written after the standard ones
    std::vector<std::string> omit;   // standard keywords left out ("$PAR", "$TOT", "$P1B", ...)
    // Breaking a file.
    long tot = -1;                   // $TOT as written (-1: the number of events)
    long par = -1;                   // $PAR as written (-1: the number of parameters)
    long dataEndShift = 0;           // added to DATA end in the header
    long truncateAt = -1;            // the file is cut to this many bytes
    std::string prefix;              // bytes before the header (headers further in the file)
};

// The bytes of the file.
std::string BuildFcs(const FcsLayout& shape);
// Writes the file; returns its path.
std::string WriteFcs(const std::string& path, const FcsLayout& shape);

// A list-mode shape of n parameters of one width with the given events.
FcsLayout ListModeSpec(int parameters, int bits, long range, const std::vector<std::vector<double>>& events);

// A correlated two-parameter histogram ($MODE C) of size x size 16-bit counts, row after row
// (Y outer), with its two parameters' names and $TOT the sum of the counts.
FcsLayout CorrelatedMapSpec(const std::string& xName, const std::string& yName, const std::vector<uint16_t>& map,
                            int size = 128);

// A one-parameter histogram ($MODE U) of 256 32-bit counts named FL2-A: one Gaussian peak of
// `height` counts at channel `mean` (SD 3 channels) over a flat floor of `floor` counts.
FcsLayout OnePeakHistogramSpec(double mean, double height, double floor);

// A one-parameter histogram ($MODE U) of 256 32-bit counts named FL2-A: the given counts
// (channel 0 first), rounded.
FcsLayout CountsHistogramSpec(const std::vector<double>& counts);

}  // namespace testsupport
