// Commands that act on every open analysis window activate the windows one after the other, so
// that the view code works on "the active document" as it does for a single window.
#pragma once

#include <QPointer>

#include <functional>
#include <vector>

#include "platform/docview.h"

class CMainFrame;
class CTarlonDoc;
class CTarlonView;

// The child windows of the main frame, the active one first, then round the frame's list once
// (from the first when none is active). Guarded: a window closed meanwhile reads as null.
std::vector<QPointer<platform::CChildFrame>> ChildWindowsFromActive(CMainFrame* frame);

// Walks the child windows of the main frame from the active one on, in window order: each window
// whose document `wanted` accepts is activated and given to `action` (first = true for the first
// such window); an action that returns false ends the walk (a cancelled dialog). The walk goes
// over the windows open when it starts: a window closed meanwhile is skipped, one opened
// meanwhile is not visited, so the walk always ends. The window active at the start is active
// again at the end when it is still open. Returns the number of windows acted on.
int WalkWindows(CMainFrame* frame, const std::function<bool(const CTarlonDoc&)>& wanted,
                const std::function<bool(CTarlonView&, CTarlonDoc&, bool first)>& action);
