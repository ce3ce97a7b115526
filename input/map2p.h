// Arithmetic on the 128 by 128 two-parameter density map: stretching and shifting it, projecting
// it onto one-parameter histograms, comparing projections, subtracting one map from another and
// locating its G0 peak. Pure functions over plain arrays; the windows and dialogs that use them
// bring the document blocks.
//
// A map holds unsigned 16-bit counts, cell (x, y) at [y * 128 + x].
#pragma once

#include <cstdint>

namespace map2p {

constexpr int kMapSize = 128;
constexpr int kMapCells = kMapSize * kMapSize;
// Channels of a one-parameter histogram (channel 0 first).
constexpr int kHistChannels = 513;

inline int Cell(int x, int y) { return y * kMapSize + x; }

// The size of a map as a block gives it: 1..128 as it is, anything else the whole map.
inline int UsableSize(int size) { return size >= 1 && size <= kMapSize ? size : kMapSize; }

// The peak of a map (the largest cell with x > 3 and y > 3, rows outer and columns inner, both
// ascending, the first of equal cells winning; (3, 3) when all are 0) and the sum of its cells.
struct MapSummary {
    int16_t peakX = 3;
    int16_t peakY = 3;
    int32_t total = 0;
};
MapSummary SummarizeMap(const uint16_t* map);

// The densest cell of the map over x and y from `from` (a batch's gate refit: 4, a replayed or
// quick gate: 10) to 127, x the outer loop; the first maximum wins. x = y = 0 when no cell
// counts above 0.
struct MapPeak {
    int x = 0;
    int y = 0;
};
MapPeak FindMapPeak(const uint16_t* map, int from = 4);

// Stretches the X axis by `a` (channel x moves to a * x) and shifts the Y axis by `b` channels,
// splitting every count between the two neighbouring channels it falls between; no count is
// lost (counts pushed past an edge pile up in the edge channel, a cell never exceeds 65535).
// a = 0 skips the X step, b = 0 the Y step; both 0 leave the map as it is.
MapSummary StretchAndShift(uint16_t* map, float a, float b);

// Projects the map onto a histogram of kHistChannels floats, which is cleared first:
// b < 1 onto X (channel x = the sum of column x), else a < 1 onto Y (channel y = the sum of row
// y), else along the direction (a, b) with every count split between the two channels its
// distance along that direction falls between. Returns the channel count of a direction
// projection, trunc(sqrt(a^2 + b^2)) at most 512, and 0 for the two axis projections.
int ProjectMap(const uint16_t* map, int a, int b, float* histogram);

// Chi-square of two histograms over first..last after scaling h1 to the total of h2 (h1 is
// compared unscaled when its total is 0); 0 for an empty range.
double HistChiSquare(int first, int last, const double* h1, const double* h2);
// Chi-square of ref against values[0..127] moved by `shift` channels (parts split between the
// neighbours, rounded), over the channels where either is above 0; 0 when both are empty.
float ShiftedProjectionChiSquare(float shift, const float* ref, const float* values);
// Scales values[0..127] to the total of ref and answers the shift (in tenths, within -106..106)
// that brings them closest to ref: a whole-channel search over -105..105, then tenths around
// the best; 0 when either projection is empty.
float ScaleProjectionToTotal(const float* ref, float* values);

// The positive map minus the negative map scaled, column by column, to the positive column's
// total; a cell that would go below 0 takes its deficit from the lowest cells of its column.
// Columns and rows beyond the negative map's size are left 0 in `out`, which is cleared first;
// a column without negative counts keeps the positive counts.
void SubtractMaps(const uint16_t* positive, int positiveSize, const uint16_t* negative, int negativeSize,
                  uint16_t* out);

// Fits a parabola to values over the positions lower..upper (values read 1-based: the value at
// position x is values[x - 1]) and answers its top and width, or the guess and width 15 when the
// fit is not a peak or lands far from the guess.
void FitParabola(const double* values, float& peak, float& width, double upper, double lower, float guess);

// The G0 peak of a map from a starting point near it: two passes of marginal sums and parabola
// fits. `xPeak`, `yPeak` hold the starting point on entry and the marginal maxima on return.
struct PeakLocation {
    float xPeak = 0.0f, yPeak = 0.0f;
    float xMean = 0.0f, yMean = 0.0f;
    float xSD = 0.0f, ySD = 0.0f;
    double marginalX[kMapSize] = {};
    double marginalY[kMapSize] = {};
    float marginalXMax = 0.0f, marginalYMax = 0.0f;
};
void LocatePeak(const uint16_t* map, int size, PeakLocation& peak);

}  // namespace map2p
