// Choice handling and command permissions: the labels where an analysis starts, waits for a choice and acts on it, and the command-permission table.
#pragma once

#include <cstdint>

void CSTEP_20();          // 20: background fit pending, on to 1900
void CSTEP_70();          // 70: display range
void CSTART_ANALYSIS();   // 600: start of an analysis
void CNEXT_IN_SERIES();   // 615: next gate or wait for the model choice
void CSELECT_MODEL();     // 639: model choice
void CSTEP_1005();        // 1005
void CMANUAL_PEAK();      // 1009, 1041, 1046, 1047: manually edited peaks
void CSTEP_1090();        // 1090: start of the background-fit road
void CWAIT_1900();        // 1900
void CFIT_MENU();         // 1910
void CWAIT_2000();        // 2000
void CSTEP_2900();        // 2900
void CMENU_CHOICE();      // 4950: the main choice
void CSTEP_9990();        // 9990 (the dispatcher picks 1005 or 2000 afterwards)

// The next fit of the current model choice sets the background windows again from the peaks it
// starts from and fits the background again (the automatic road's refit from a G1 moved below
// the windows the first fit set).
void FitBackgroundAgain();

// Entry of one command code (menu*100 + choice) in the permission table; 0 when it has none.
int16_t CMENU_PERMISSION(int16_t code);

// Sets a fit option character to 'Y' and marks a background fit as pending.
void CSET_FIT_OPTION(char* option);
// 'Y' becomes 'N'; anything else is set through CSET_FIT_OPTION.
void CTOGGLE_FIT_OPTION(char* option);

// The counters of the input engine's gate walk that the compute labels read (label 615 and the
// more-data rule of code 102; the linearization skips a re-gate run outside the DNA list). They
// live in the input engine's own block; the input engine installs a reader of its work copy so
// that the compute engine does not depend on it. Without a reader every counter reads 0.
struct InputRunCounters {
    int16_t Regate = 0;    // the histogram is built again from the events in memory
    int16_t DnaRun = 0;    // the DNA-window list is walked one entry per read
    int16_t DnaIndex = 0;  // current entry of the DNA-window list (1-based)
    int16_t DnaCount = 0;  // entries of the DNA-window list
};
using InputRunCountersReader = InputRunCounters (*)();
void SetInputRunCountersReader(InputRunCountersReader reader);  // nullptr removes it
bool HasInputRunCountersReader();
InputRunCounters CurrentInputRunCounters();

// The menu request flags of the main choice (4950), one per peak-edit code; the manual-peak
// step reads them. Readable for inspection; only the main choice sets them.
struct MenuRequestFlags {
    int16_t ReqDipPeak, ReqAn1Peak, ReqAn2Peak;   // 1040, 1045, 1047
    int16_t ReqPeakFit, ReqAn1Fit, ReqAn2Fit;     // 1050, 1055, 1057
    int16_t ReqPeak1070, ReqPeak1100, ReqPeak1110;
};
const MenuRequestFlags& CurrentMenuRequests();
