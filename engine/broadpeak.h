// A broad peak below the G0/G1 peak without a cycle of its own: apoptotic cells (or nuclei
// losing DNA) make a hump below the G1, two to three times as wide as it. Detection takes such a
// hump for a population, and being the lowest G1 it becomes the diploid one, so the sample's
// real G0/G1 is shown as an aneuploid population. The automatic run fits the hump as what it is,
// an apoptotic peak beside the one cycle.
#pragma once

// Whether the lowest population of the current automatic two- or three-cycle fit is such a hump:
// its G1 peak lies below the next population's G1 and is far broader than it. Its channel value
// in *mean.
bool BroadPeakBelowG1(double* mean);

// Whether a peak-shaped excess of the counts over a one-cycle fit, centred at `centre`, stands
// where such a hump stands: below the G1 at `g1` (SD `g1sd`), far enough from it not to be its
// own lower flank. Such an excess is tried as a population even where one G1 peak with a tail
// would fit it: the two cycles then show whether it is a population of its own, the hump the rule
// above fits as the apoptotic peak, or the G1's shape. Left to the one cycle, a hump is counted
// as S phase and debris.
bool ExcessStandsBelowG1(double centre, double g1, double g1sd);
