// Software parameters: derived per-event values TERM1 op TERM2 in event-store slots 35..39.
#pragma once

// Computes software parameter s (0..4) from one definition of cSoftParams, in column order.
// Returns 1 when computed (or when the last input step had failed), 0 without memory.
int cCreate_Software_Parameter(int s, float a, int term1Function, int term1Parameter, int op,
                               float c, int term2Function, int term2Parameter, int reportFlag);
