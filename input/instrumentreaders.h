// Readers of the instrument histogram files and plain number lists.
#pragma once

void cTolva();
void cTolva1D(int channels);
void cPartec2D();
void cSkatron();
void cReadProvena();
void cReadOrtho();

// 'U' or 'C' for each block of the Skatron file read last, in file order.
extern char SkatronMode[40];
