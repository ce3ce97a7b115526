// The cell-cycle model function: value and derivative rows of the model at one fit point.
#pragma once

#include <cstdint>

// Derivative factors, written by the tie rules before each evaluation pass from the vector of
// that pass and only read by the model.
struct ModelFactors {
    double kG1, kG2, rG2;
    double kOvl, rOvl;
    double kA1, kA2, rA1, rA2;
    double kB1, kB2, rB1, rB2;
};
extern ModelFactors gModelFactors;

// Evaluates the model at point *point (values below 1 are taken as 1 and the index used is
// written back) for the 28-entry parameter vector params (params[0] is parameter 1): the value
// goes to `FitCurveWork`, the derivative rows to `FitDeriv`. updateFlag non-zero updates
// `SlicedFraction` at this point.
void CFIT_MODEL(int16_t* point, double* params, int16_t updateFlag);
