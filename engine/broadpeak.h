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
