// A population whose fitted cycle is no cycle. A fit with a second population set on the right
// tail of the diploid G2 peak, or on the aggregates of the sample's own cells (G1 with S and G2/M
// cells between 4C and 6C), gives that "population" a G1 peak on the tail and counts the rest of
// the tail and the aggregates above it as its S phase: next to no G2 and most of its cells in S.
// A population with a cycle of its own has a G2 peak at twice its G1.
#pragma once

// Whether population 1 or 2 of the current two- or three-cycle fit (work blocks: its statistics
// and the fit points), its G1 above the diploid G2, holds next to no G2 cells and most of its cells
// in S, where its G2 peak lies inside the fitted channels (a population whose G2 lies beyond them has no G2 the counts can
// show). The first such population in *population.
bool PopulationWithoutCycle(int* population);
