// The vertical tiling of the child windows (the window commands themselves are members of the
// application object, in windowcommands.cpp).
#pragma once

class QMdiArea;

// Places the child windows that are not minimised side by side in columns that fill the area:
// up to three windows get one column each; more make a grid of ceil(sqrt(n)) columns, the later
// columns taking the extra window when n does not divide evenly.
void TileVertically(QMdiArea* area);
