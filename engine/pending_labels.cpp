// Labels and routines whose own files have not been written yet. Each does nothing, so the
// driver stops at it exactly as at an unknown label. A file that implements its labels removes
// its section here.
#include "engine/bkgfit.h"
#include "engine/choices.h"
#include "engine/curves.h"
#include "engine/fititer.h"
#include "engine/histprep.h"
#include "engine/hostrecord.h"
#include "engine/interp.h"
#include "engine/marquardt.h"
#include "engine/modelfunc.h"
#include "engine/modelslots.h"
#include "engine/panel.h"
#include "engine/peakanalysis.h"
#include "engine/peakdetect.h"
#include "engine/popstats.h"
#include "engine/resultcheck.h"
#include "engine/slotstats.h"
#include "engine/startest.h"
#include "engine/ties.h"

// ---- choices ----
void CSTEP_20() {}
// An empty body sets neither `states` nor `lgContinue`, the two values CCOMPUTE_STATS in
// popstats.cpp sets before it returns, so no next label is chosen here.
void CSTEP_70() {}
void CSTART_ANALYSIS() {}
void CNEXT_IN_SERIES() {}
void CSELECT_MODEL() {}
void CSTEP_1005() {}
void CMANUAL_PEAK() {}
void CSTEP_1090() {}
void CWAIT_1900() {}
void CFIT_MENU() {}
void CWAIT_2000() {}
void CSTEP_2900() {}
void CMENU_CHOICE() {}
void CSTEP_9990() {}
// The argument is left unnamed because it is not read: the answer is 0 for every menu value.
int16_t CMENU_PERMISSION(int16_t) { return 0; }

// ---- histprep ----
void CPREP_HISTOGRAM() {}
void CSET_DATA_RANGE() {}
void CLOAD_WORK_ARRAYS() {}
void CFIND_FIRST_PEAK() {}

// ---- modelslots ----
void CSAVE_MODEL_SLOT(int16_t) {}
// The slot number is ignored, so a save followed by a restore leaves the current model as it was.
void CRESTORE_MODEL_SLOT(int16_t) {}
void CSTORE_MODEL_OPTIONS() {}
void CMODEL_CODE(char, char, char, char, char, char, char, int16_t, char* buf, std::size_t size) {
    // Callers get a valid empty string. A null buffer or a size of 0 is left untouched, and a size
    // of 1 is enough, since only the terminator is written.
    if (buf && size) buf[0] = '\0';
}
void CEXCLUDE_CHANNELS(int16_t, int16_t) {}
int16_t CPEAK_MODE_IN_RANGE(double, double, double) { return 0; }

// ---- peakanalysis ----
double dblPolyA0, dblPolyA1, dblPolyA2;
// These globals are defined here, not just declared, so a file that takes them over must do so in
// the same change: two definitions clash at link time. They start at zero.
int16_t lgPeakFitDone;
double dblPeakPos, dblPeakG2Pos, dblPeakRatio, dblPeakSD, dblPeakSum, dblPeakG1Integral;
double dblPeakG1Fraction, dblPeakSFraction, dblPeakG2Fraction;
void CPOLY_REGRESSION(int16_t, double, double, int16_t) {}
// No pointer is followed, so the caller's variables keep what they held before the call.
void CPEAK_ANALYSIS(int16_t*, double*, double*, double*, int16_t*, int16_t*, int16_t*, double*) {}

// ---- marquardt ----
void CFIT_ITERATE(double*, double*, int16_t*) {}
void CINVERT_MATRIX() {}
// A constant, not a measure of fit: 0.0 comes back whatever the argument.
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
