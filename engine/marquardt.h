// One damped least-squares (Marquardt) step and its helpers.
#pragma once

#include <cstdint>

// The curvature matrices are 25 x 25: no more free parameters than this can be fitted.
constexpr int kMaxFreeParams = 25;

// One step: damping, chi-square and first-call flag in and out.
// A step with more than kMaxFreeParams free parameters, or with a point count outside the
// channel arrays, is refused like a step without degrees of freedom: chi-square 0, damping and
// parameters unchanged.
void CFIT_ITERATE(double* lambda, double* chiSquare, int16_t* firstCall);

// Inverts the leading iNumFree x iNumFree block of `CurvArray` in place (nothing for more than
// kMaxFreeParams).
void CINVERT_MATRIX();

// Weighted sum of squares over the fit points with `StepWeight`, divided by n (0 when n <= 0).
double CCHISQ_FIT(int16_t n);

// The same with `FitWeight` as the weights and the count read through the pointer.
double CCHISQ_DATA(int16_t* n);

// ---- Test seams ------------------------------------------------------------------------------
// The step evaluates the model and applies the two rule blocks through these hooks. They default
// to CFIT_MODEL, CTIE_ACCEPTED_PARAMS and CTIE_TRIAL_PARAMS; tests install small stand-ins so the
// step can be checked on a model with a known answer. nullptr restores the default, and so does
// ResetEngineGlobals().
using FitModelFn = void (*)(int16_t* point, double* params, int16_t updateFlag);
using FitRulesFn = void (*)(double* v);
void SetFitModelForTesting(FitModelFn fn);
void SetFitRulesForTesting(FitRulesFn accepted, FitRulesFn trial);
