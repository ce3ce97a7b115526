// Labels and routines whose own files have not been written yet. Each does nothing, so the
// driver stops at it exactly as at an unknown label. A file that implements its labels removes
// its section here.
#include "engine/bkgfit.h"
#include "engine/curves.h"
#include "engine/fititer.h"
#include "engine/hostrecord.h"
#include "engine/interp.h"
#include "engine/marquardt.h"
#include "engine/modelfunc.h"
#include "engine/panel.h"
#include "engine/peakanalysis.h"
#include "engine/peakdetect.h"
#include "engine/popstats.h"
#include "engine/resultcheck.h"
#include "engine/slotstats.h"
#include "engine/startest.h"
#include "engine/ties.h"

// ---- peakanalysis ----
double dblPolyA0, dblPolyA1, dblPolyA2;
int16_t lgPeakFitDone;
double dblPeakPos, dblPeakG2Pos, dblPeakRatio, dblPeakSD, dblPeakSum, dblPeakG1Integral;
double dblPeakG1Fraction, dblPeakSFraction, dblPeakG2Fraction;
void CPOLY_REGRESSION(int16_t, double, double, int16_t) {}
void CPEAK_ANALYSIS(int16_t*, double*, double*, double*, int16_t*, int16_t*, int16_t*, double*) {}

// ---- modelfunc ----
ModelFactors gModelFactors;
void CFIT_MODEL(int16_t*, double*, int16_t) {}

// ---- ties ----
void CTIE_ACCEPTED_PARAMS(double*) {}
void CTIE_TRIAL_PARAMS(double*) {}

// ---- marquardt ----
void CFIT_ITERATE(double*, double*, int16_t*) {}
void CINVERT_MATRIX() {}
double CCHISQ_FIT(int16_t) { return 0.0; }
double CCHISQ_DATA(int16_t*) { return 0.0; }

// ---- resultcheck ----
void CRESET_RESULTS() {}
void CCHECK_ANEUPLOID() {}
void CCONFIDENCE_STEP() {}
void CMODEL_SLOT_STEP() {}
void CSTEP_8151() {}
void CSTEP_8249() {}
void CSTEP_9999_RESET() {}

// ---- bkgfit ----
void CRUN_FIT() {}

// ---- peakdetect ----
void CDETECT_PEAKS() {}
void CDISPLAY_RANGE() {}

// ---- startest ----
void CBEGIN_FIT() {}
void CSTART_ESTIMATES() {}
void CLOAD_SLOT_OPTIONS(int16_t) {}
void CSLOT_MINMAX() {}

// ---- popstats ----
void CCOMPUTE_STATS() {}

// ---- panel ----
void CRESULT_PANEL() {}

// ---- interp ----
void CPEAK_LABEL() {}
void CRESULT_TEXTS() {}

// ---- curves ----
void CCHISQ_BY_CHANNEL() {}
void CSTEP_2799() {}
void CPLOT_ARRAYS() {}
void CDISPLAY_CURVES() {}
void CCOMPONENT_CURVES() {}
void CSMOOTH_HISTOGRAM() {}
void CCHECK_G1_RANGE(double*, double*, double*, double*, double*, double*, int16_t*, int16_t*, int16_t*) {}

// ---- fititer ----
void CITERATE_FIT(double*) {}
void CFIT_FINISH() {}
void CFIT_PAUSE() {}
void CFIT_CHOICE() {}

// ---- slotstats ----
void CPEAK_AREAS(int16_t) {}
void CMODEL_SLOTS_FIT() {}

// ---- hostrecord ----
void CFILL_DDEDATA() {}
