// A 4C peak the one-cycle model misses. A population near twice the diploid DNA content (D.I.
// 1.85 to 1.95) stands beside the diploid G2 peak; one cycle fits the two as one G2 peak between
// them, visibly off the data's peak. A peak that is merely not Gaussian (a tail, heavier flanks)
// shows the same misfit at the G1 peak, in proportion to its height; a second population shows it
// at the 4C peak alone.
#pragma once

// How the current model (work blocks: the fit points and the model at them) misses the counts
// within `reach` SDs `sd` of a peak's centre: the chi-square of those points and their number, the
// tallest model value there, and the counts above the model below and above one SD of the centre.
struct ModelMisfit {
    double chi = 0.0, n = 0.0, height = 0.0, below = 0.0, above = 0.0;
    // How many SDs of a chi-square of n points chance leaves the misfit below.
    double Z() const;
    // The excess of the chi-square per point over chance, per count of the peak's height: about
    // the square of the misfit relative to the counts, whatever the number of events.
    double PerHeight() const;
};
// False where the model is not finite there or fewer than five points lie there.
bool MeasureModelMisfit(double centre, double sd, double reach, ModelMisfit* out);

// The misfits the automatic verdict measures reach this many SDs of a peak either side of its
// fitted centre: its top and flanks, little of the S phase.
constexpr double kMisfitWindowSDs = 2.5;
// A population a misfit points to is tried this many SDs of the missed peak off its fitted
// centre, on the side that holds more counts above the model.
constexpr double kTrialSDs = 1.0;

