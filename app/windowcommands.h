// The child windows the Parameter Selection window opened, and the vertical tiling of the
// child windows.
//
// The tables hold guarded pointers: a window that closes by any road empties its own entry, so a
// close walk never reaches a window that is already gone.
#pragma once

#include <QPointer>

#include "platform/docview.h"

class QMdiArea;

constexpr int kGate2PFrames = 5;
constexpr int kGate1PFrames = 17;
constexpr int kDnaFrames = 17;

extern QPointer<platform::CChildFrame> g_Gate2PFrames[kGate2PFrames];
extern QPointer<platform::CChildFrame> g_Gate1PFrames[kGate1PFrames];
extern QPointer<platform::CChildFrame> g_DnaFrames[kDnaFrames];

// Places the child windows that are not minimised side by side in columns that fill the area:
// up to three windows get one column each; more make a grid of ceil(sqrt(n)) columns, the later
// columns taking the extra window when n does not divide evenly.
void TileVertically(QMdiArea* area);
