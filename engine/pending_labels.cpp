// Labels and routines whose own files have not been written yet. Each does nothing, so the
// driver stops at it exactly as at an unknown label. A file that implements its labels removes
// its section here.
#include "engine/bkgfit.h"
#include "engine/choices.h"
#include "engine/curves.h"
#include "engine/fititer.h"
#include "engine/histprep.h"
#include "engine/interp.h"
#include "engine/modelslots.h"
#include "engine/panel.h"
#include "engine/peakdetect.h"
#include "engine/popstats.h"
#include "engine/resultcheck.h"
#include "engine/startest.h"

// ---- choices ----
void CSTEP_20() {}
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
int16_t CMENU_PERMISSION(int16_t) { return 0; }

// ---- histprep ----
void CPREP_HISTOGRAM() {}
void CSET_DATA_RANGE() {}
void CLOAD_WORK_ARRAYS() {}
void CFIND_FIRST_PEAK() {}

// ---- modelslots ----
void CEXCLUDE_CHANNELS(int16_t, int16_t) {}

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

// ---- startest ----
void CBEGIN_FIT() {}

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

// ---- fititer ----
void CITERATE_FIT(double*) {}
void CFIT_FINISH() {}
void CFIT_PAUSE() {}
void CFIT_CHOICE() {}
