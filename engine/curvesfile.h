// The curves file: interpretation, summary table and the 256 plot rows of every curve,
// appended to an existing text file.
#pragma once

void CSTOREALL();
