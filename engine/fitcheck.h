// The check that tells a degenerate fit from a result: a cycle whose G1 mean left the analysis
// range, whose G1 or G2 peak is wider than any real peak or narrower than any a cytometer
// measures, whose G2 lies below its G1, a peak that holds cells but is centred outside the
// channels fitted, a cycle whose G1 holds no cells, a histogram whose tallest peak no fitted
// peak accounts for (the true G1 below a G1 fitted on the G2 peak, or a peak counted as S phase),
// or any fitted value that is not a number. Such a fit is reported as failed everywhere
// (panel, interpretation, statistics row, host record); no phase percentages or findings are
// stated.
#pragma once

#include <cstdint>

// No real G0/G1 or G2/M peak of a DNA histogram is wider than this CV (percent): the widest
// usable peaks (fixed tissue, poor staining) stay below 15 to 20 %, and a fitted peak wider
// than a quarter of its mean cannot be told apart from the S phase and the debris under it.
constexpr double kMaxPeakCV = 25.0;

// No peak a cytometer measures is this narrow: the sharpest G1 peaks (CV 1 % at channel 20 of
// 256) have SDs of 0.2 channel, while a fit that grew a peak into one channel's spike leaves SDs
// of a few hundredths.
constexpr double kMinPeakSD = 0.15;

// A peak whose fitted content is below half a cell holds no cells.
constexpr double kMinPeakCells = 0.5;

// The cells of a fitted Gaussian peak: its height times its SD times the root of 2 pi.
constexpr double GaussianPeakCells(double height, double sd) { return height * sd * 2.5066282746310002; }

// A G1 fitted on a G2/M peak leaves its own G2 (at twice the true G2) with next to no cells: less
// than this share of the cycle.
constexpr double kG2ShareOfG1OnG2 = 0.1;

enum class FitFault : int16_t {
    None = 0,
    NotFinite,        // a fitted value is not a number or infinite
    G1OutsideRange,   // a G1 mean below channel 1 or beyond the analysis range
    PeakTooWide,      // a G1 or G2 CV above kMaxPeakCV, or an SD that is not positive
    G2BelowG1,        // a G2 mean at or below its own G1 mean
    PeakTooNarrow,    // a G1 or G2 SD below kMinPeakSD
    PeakOutsideFit,   // a peak holding cells centred outside the channels fitted
    EmptyCycle,       // a cycle whose G1 peak holds no cells
    TallestUnfitted,  // the histogram's tallest peak is fitted by no peak: the true G1 below a G1
                      // fitted on the G2 peak, or a peak the fitted cycles count as S phase
    PeakUnfitted,     // an automatic one-cycle fit leaves out a peak-shaped excess of the counts:
                      // a second population (unfittedpeak.h)
};

// Checks the cycles of the current fit (work blocks: `FitParam` with the indexes of
// `cFitArrays`, the analysis and statistics ranges, the histogram). Background-only fits (model
// types 2 and 4) have no cycle and pass.
FitFault CheckFittedCycles();

// Whether the current one-cycle fit has its G1 on the G2 peak of cells whose G1 peak, left
// unfitted, is the histogram's tallest point at half its place (the G1 mean over the cycle's
// G2/G1 ratio); that peak's channel value in *channel.
bool TrueG1BelowFittedG1(double* channel);

// Whether the histogram's tallest peak lies below where the first peak search started (its lower
// end, a share of the range set for debris), at the place of the G1 whose G2 is the peak the
// search took (that peak's channel over the default G2/G1 ratio): a G1 in the lowest channels, its
// G2 taken for it. That G1's channel value in *channel.
bool G1BelowFirstPeakSearch(double* channel);

// Switches the check off (every fit passes) or on again; an engine reset turns it on.
void SetFitCheckEnabled(bool on);

// A short text for the panel, the interpretation and the statistics row ("" for None).
const char* FitFaultText(FitFault fault);
