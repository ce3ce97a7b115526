// Component curves, plot arrays and smoothing.
#pragma once

#include <cstdint>
#include <vector>

void CCHISQ_BY_CHANNEL();   // 2700
void CSTEP_2799();          // 2799
void CPLOT_ARRAYS();        // 2940
void CDISPLAY_CURVES();     // 2950
void CCOMPONENT_CURVES();   // 2960
void CSMOOTH_HISTOGRAM();   // the pair (3, 2)

// Distance between neighbouring plot points: (LastChan - FirstChan) / 255, set at 2940.
extern double dblPlotStep;

// Draws one cycle into its component curves (S, G1, G2 of cycle 1..3 = curves 3..5, 6..8, 9..11)
// and adds it into the whole fit: G1 height, mean, SD; G2 height, mean, SD; the S-phase
// polynomial S0 + S1 x + S2 x^2; the synchronous peak's height, mean and SD; the number of plot
// points, the cycle number and the curve style (above 1: every component ends at 0 at the last
// plot point, for shaded drawing).
void CPLOT_CURVE(double* g1Height, double* g1Mean, double* g1SD, double* g2Height, double* g2Mean, double* g2SD,
                 double* s0, double* s1, double* s2, double* syncHeight, double* syncMean, double* syncSD,
                 int16_t* numPoints, int16_t* cycle, int16_t* style);

// Checks manually edited peak values: the edited population's G1 mean, G2 mean and CV, the
// other population's G1 mean, G2 mean and CV, a mode number, and the end and start of the
// analysis range.
void CCHECK_G1_RANGE(double* g1Mean, double* g2Mean, double* cv, double* otherG1Mean, double* otherG2Mean,
                     double* otherCV, int16_t* mode, int16_t* rangeEnd, int16_t* rangeStart);

// One cycle of the model as it is drawn: its G1 and G2 peaks, its S-phase polynomial
// S0 + S1 x + S2 x^2 and the synchronous peak of the synchronous-S model.
struct CycleShape {
    double g1Height = 0, g1Mean = 0, g1SD = 0, g2Height = 0, g2Mean = 0, g2SD = 0;
    double s0 = 0, s1 = 0, s2 = 0;
    double syncHeight = 0, syncMean = 1, syncSD = 1;
};

// The cycles of the fitted model (work blocks: the fit parameters and the model's layout), the
// diploid first.
std::vector<CycleShape> CyclesShown();

// The whole fit as it is drawn, at channel value x: the B.A.D. curve inside the background
// windows, the cycles given (`CyclesShown()`) and the added peak (work blocks of the model whose statistics were
// computed). The peak in the noise is left out: the statistics take it out of the B.A.D. curve
// and the drawing puts it back, so near it the curve depends on the step it is read at.
double ModelShownAt(double x, const std::vector<CycleShape>& cycles);
// The B.A.D. curve's part of it at channel value x (0 outside the background windows or without
// the B.A.D. model).
double BadShownAt(double x);
