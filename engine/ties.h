// Parameter ties, limits and overlap transfers, applied by every Marquardt step.
#pragma once

// First rule block: on the accepted vector `FitParam` before the curvature is accumulated.
// Recomputes tied parameters, keeps limits, transfers overlapping areas, and writes the
// derivative factors and derived SDs the model reads.
void CTIE_ACCEPTED_PARAMS(double* v);

// Second rule block: on a trial vector `TrialParam` after the damped solve, before the trial is
// evaluated; also writes the aggregate coefficients.
void CTIE_TRIAL_PARAMS(double* v);
