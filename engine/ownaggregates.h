// Aggregates of the sample's own cells. Two or three cells stuck together pass the laser as one
// event holding the DNA of all of them, so every peak of a histogram has an echo at the sums of
// its contents: the doublets of a culture's G2/M cells at 8C, those of G2/M with S between 4C and
// 8C, of G1 with G2/M at 6C. A G2/M-rich culture's 4C peak then looks like a tetraploid
// population with an S phase and a G2 of its own.
#pragma once

#include <vector>

// The shares (0..1) of the counts a population's cycle holds that the doublets of the histogram's
// own events do not account for, where the population has its G1 at `g1` (SD `sd1`) and its G2 at
// `g2` (SD `sd2`): `onG2` of the counts on its G2 peak (within two of its SDs), `between` of the
// counts between its two peaks, taken at the level of their median channel (an S phase is a
// plateau; another population's peak standing there on fewer than half of them is not counted).
// The doublets are the histogram convolved with itself, set on the population's own G2/G1 ratio
// (instruments put a doublet of a peak a little below twice it), and taken as many as the counts
// allow: nowhere between the two peaks (in thirds) nor on the G2 peak more than is there. A
// margin of two Poisson SDs of the counts is left to chance. 1 where nothing can be told (no
// counts, peaks outside the histogram). Only the events from channel value `cellsFrom` up (the
// diploid G1 peak's lower flank) are paired: debris stuck to cells forms no peak, and a third of
// the events in debris would spread the doublets thin between the peaks, where the counts then
// hold them to a fraction of those on the G2.
struct BeyondOwnAggregates {
    double onG2 = 1.0, between = 1.0;
    // The percentage of the population's cells that its S phase (`pctS`) and its G2 (`pctG2`)
    // hold beyond the doublets. Where its G1 peak is the tallest of the histogram, the doublets
    // of its G1 land on its G2 and may take all of it; its S phase, which no doublets of its G1
    // make, still shows its cycle.
    double Cycle(double pctS, double pctG2) const { return (pctS > 0.0 ? pctS : 0.0) * between + (pctG2 > 0.0 ? pctG2 : 0.0) * onG2; }
};
BeyondOwnAggregates MeasureBeyondOwnAggregates(double g1, double sd1, double g2, double sd2, double cellsFrom);

// The doublets of the sample's own cells above the diploid G2 peak (at `dipG2`, SD `dipSD2`, its G1
// at `dipG1`), element c at channel value c (0 .. the analysis range's last channel), at unit
// scale: the histogram convolved with itself, made of the cells alone (the events from the
// diploid G1 peak's lower flank up: debris pairs are no hump), and placed where doublets land on
// this instrument (at twice a single, on the diploid's own G2/G1 ratio or between: the placing
// that fits the counts above the diploid G2 best). Empty where nothing can be told.
std::vector<double> OwnDoubletCurve(double dipG1, double dipG2, double dipSD2);

// Three of the sample's own cells stuck together, at the channel values `at`: the doublets of
// `OwnDoubletCurve` (same diploid peaks) paired once more with the cells, a triplet landing at the
// sum of its three contents (the G0/G1 cells' triplets at 3C, on their G1 + G2/M doublets). At
// the doublets' scale times the share of the cells in each channel; 0 where nothing can be told.
std::vector<double> OwnTripletsAt(const std::vector<double>& doublets, double dipG1, double dipG2, double dipSD2,
                                  const std::vector<double>& at);
