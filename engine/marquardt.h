// One damped least-squares (Marquardt) step and its helpers.
#pragma once

#include <cstdint>

// One step: damping, chi-square and first-call flag in and out.
void CFIT_ITERATE(double* lambda, double* chiSquare, int16_t* firstCall);

// Inverts the leading iNumFree x iNumFree block of `CurvArray` in place.
void CINVERT_MATRIX();

// Weighted sum of squares over the fit points with `StepWeight`, divided by n (0 when n <= 0).
double CCHISQ_FIT(int16_t n);

// The same with `FitWeight` as the weights and the count read through the pointer.
double CCHISQ_DATA(int16_t* n);
