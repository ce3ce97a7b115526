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

// Entry of one command code (menu*100 + choice) in the permission table; 0 when it has none.
int16_t CMENU_PERMISSION(int16_t code);
