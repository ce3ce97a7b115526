// The host result record `cDdeData` and the statistics-row snapshot.
#pragma once

void CFILL_DDEDATA();
