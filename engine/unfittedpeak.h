// A peak the fitted model leaves out: after an automatic one-cycle fit, a peak-shaped excess of
// the counts over the model (a run of channels above it by several Poisson SDs, narrow as a G1
// peak at its place, holding a few percent of the cells) is a second population the cycle took
// in as S phase or under a widened G1, or one above the diploid G2 (a hyper-tetraploid G1 peak,
// where the sample's own doublets do not make it) that the cycle leaves out altogether. The automatic run tries it as a population; where the
// model still leaves it out the fit fails, and the page names the peak instead of reading clean.
#pragma once

#include <vector>

// The peak the current automatic fit leaves out, looked for at the statistics of its first fit
// (work blocks: the fit points, the model at them, the fitted parameters): kept with the analysis
// as its D.I. and share of the cells (`cHistStats`), forgotten when none is found. Returns
// whether one is kept.
bool NoteUnfittedPeak();

// No peak is kept as left out (a new analysis, or the statistics of a new fit).
void ForgetUnfittedPeak();

// Whether the analysis keeps a peak its fit leaves out; its channel value (the D.I. times the
// fitted G1 mean) in *channel.
bool UnfittedPeakKept(double* channel = nullptr);

// The interpretation's line on the peak: "The D.I. 1.10 peak (22.0% of cells) is not fitted."
const char* UnfittedPeakLine();

// Whether the G1 peak of the current automatic one-cycle fit is two peaks of two populations:
// within a few SDs of it the model misses the counts by far more than the fit does elsewhere. The
// channel to try the second population at in *channel.
bool G1OfTwoPopulations(double* channel);

// The mean of each of v[0..n-1] with its neighbours, `width` points centred on it (fewer at either
// end), in *means where asked; returns the index of the tallest (the first of equals). A peak's
// top read through the counts' noise.
int TallestRunningMean(const double* v, int n, int width, std::vector<double>* means = nullptr);
