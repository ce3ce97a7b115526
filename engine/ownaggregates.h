// Aggregates of the sample's own cells. Two or three cells stuck together pass the laser as one
// event holding the DNA of all of them, so every peak of a histogram has an echo at the sums of
// its contents: the doublets of a culture's G2/M cells at 8C, those of G2/M with S between 4C and
// 8C, of G1 with G2/M at 6C. A G2/M-rich culture's 4C peak then looks like a tetraploid
// population with an S phase and a G2 of its own.
#pragma once

#include <vector>

// The share (0..1) of the counts on a peak at `g2` (within two of its SDs `sd2`) that the
// doublets of the histogram's own events do not account for, where a population with its G1 at
// `g1` (SD `sd1`) has its G2 there. The doublets are the histogram convolved with itself, set on
// the population's own G2/G1 ratio (instruments put a doublet of a peak a little below twice
// it), and taken as many as the counts allow: nowhere between the two peaks (in thirds) nor on
// the G2 peak more than is there. A margin of two Poisson SDs of the peak's counts is left to
// chance. 1 where nothing can be told (no counts, peaks outside the histogram). Only the events
// from channel value `cellsFrom` up (the diploid G1 peak's lower flank) are paired: debris stuck
// to cells forms no peak, and a third of the events in debris would spread the doublets thin
// between the peaks, where the counts then hold them to a fraction of those on the G2.
double ShareBeyondOwnAggregates(double g1, double sd1, double g2, double sd2, double cellsFrom);

// The percentage of a population's cells that its S phase and its G2 hold beyond the doublets of
// the histogram's own events (taken as many as the counts allow, as above): `pctS` times the
// share of the counts between its G1 and G2 peaks that they do not account for, plus `pctG2`
// times that share of the counts on its G2 peak. Where a population's G1 peak is the tallest of
// the histogram, the doublets of its G1 land on its G2 and may take all of it; its S phase
// between the peaks, which no doublets of its G1 make, still shows its cycle.
double CycleBeyondOwnAggregates(double g1, double sd1, double g2, double sd2, double cellsFrom, double pctS, double pctG2);

// The doublets of the sample's own cells above the diploid G2 peak (at `dipG2`, SD `dipSD2`, its G1
// at `dipG1`), element c at channel value c (0 .. the analysis range's last channel), at unit
// scale: the histogram convolved with itself, made of the cells alone (the events from the
// diploid G1 peak's lower flank up: debris pairs are no hump), and placed where doublets land on
// this instrument (at twice a single, on the diploid's own G2/G1 ratio or between: the placing
// that fits the counts above the diploid G2 best). Empty where nothing can be told.
std::vector<double> OwnDoubletCurve(double dipG1, double dipG2, double dipSD2);
