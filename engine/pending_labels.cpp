// Labels and routines whose own files have not been written yet. Each does nothing, so the
// driver stops at it exactly as at an unknown label. A file that implements its labels removes
// its section here.
#include "engine/bkgfit.h"
#include "engine/curves.h"
#include "engine/enginestate.h"
#include "engine/fititer.h"
#include "engine/hostrecord.h"
#include "engine/interp.h"
#include "engine/marquardt.h"
#include "engine/modelfunc.h"
#include "engine/panel.h"
#include "engine/popstats.h"
#include "engine/resultcheck.h"
#include "engine/slotstats.h"
#include "engine/startest.h"
#include "engine/ties.h"


// ---- modelfunc ----
ModelFactors gModelFactors;
void CFIT_MODEL(int16_t*, double*, int16_t) {}

// ---- ties ----
void CTIE_ACCEPTED_PARAMS(double*) {}
void CTIE_TRIAL_PARAMS(double*) {}


// ---- startest ----
void CBEGIN_FIT() {}
void CSTART_ESTIMATES() {}
void CLOAD_SLOT_OPTIONS(int16_t) {}
void CSLOT_MINMAX() {}

