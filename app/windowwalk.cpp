/*
 * Works from a guarded snapshot of the child windows, so an action may open or close windows
 * during the walk. Each accepted window is activated first, then its document's state is restored,
 * and only then does the action run.
 */
#include "app/windowwalk.h"

#include <QMdiArea>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "app/mainframe.h"
#include "document/tarlondoc.h"
#include "view/tarlonview.h"

std::vector<QPointer<platform::CChildFrame>> ChildWindowsFromActive(CMainFrame* frame) {
    if (frame == nullptr) return {};
    std::vector<platform::CChildFrame*> children = frame->Children();
    const auto at = std::find(children.begin(), children.end(), frame->MDIGetActive());
    // With A, B, C, D and C active this gives C, D, A, B.
    if (at != children.end()) std::rotate(children.begin(), at, children.end());
    return {children.begin(), children.end()};
}

int WalkWindows(CMainFrame* frame, const std::function<bool(const CTarlonDoc&)>& wanted,
                const std::function<bool(CTarlonView&, CTarlonDoc&, bool first)>& action) {
    if (frame == nullptr) return 0;
    platform::CChildFrame* start = frame->MDIGetActive();
    if (start == nullptr) return 0;
    const std::vector<QPointer<platform::CChildFrame>> order = ChildWindowsFromActive(frame);
    const QPointer<platform::CChildFrame> first = start;

    int done = 0;
    for (const QPointer<platform::CChildFrame>& child : order) {
        // Gone, or closed and waiting to be deleted.
        if (child.isNull()) continue;
        // Read afresh for each window, because the previous action may have closed some.
        const std::vector<platform::CChildFrame*> open = frame->Children();
        if (std::find(open.begin(), open.end(), child.data()) == open.end()) continue;
        auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
        auto* view = dynamic_cast<CTarlonView*>(child->GetActiveView());
        if (doc == nullptr || view == nullptr || !wanted(*doc)) continue;
        if (frame->MDIGetActive() != child) frame->MdiArea()->setActiveSubWindow(child.data());
        // The engine's blocks hold the document of the window being worked on.
        doc->RestoreCoreState();
        const bool go = action(*view, *doc, done == 0);
        // Counted even when the action ends the walk: a cancel in the second window returns 2.
        // Skipped windows leave `first` true for the next.
        ++done;
        if (!go) break;
    }
    // Reactivating the window alone would leave the blocks holding the last document worked on.
    if (!first.isNull() && frame->MDIGetActive() != first) {
        frame->MdiArea()->setActiveSubWindow(first.data());
        if (auto* doc = dynamic_cast<CTarlonDoc*>(first->GetActiveDocument())) doc->RestoreCoreState();
    }
    return done;
}
