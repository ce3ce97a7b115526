// Window management: closing, restoring, minimising, tiling and stepping through the child
// windows.
//
// Every walk takes a snapshot of the child windows, starting at the active one and going round
// in the area's order, and visits each window of it at most once. A window that closes while
// the walk runs is skipped; a window that refuses to close (the user cancelled its save
// question) ends a close walk and the rest stay open, so the user is never asked again and again.
#include "app/windowcommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "app/windowwalk.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"

namespace {

using Snapshot = std::vector<QPointer<platform::CChildFrame>>;

CTarlonDoc* DocOf(platform::CChildFrame* child) {
    return child ? dynamic_cast<CTarlonDoc*>(child->GetActiveDocument()) : nullptr;
}

int ModeOf(platform::CChildFrame* child) {
    const CTarlonDoc* doc = DocOf(child);
    return doc ? doc->m_nMode : 0;
}

bool IsGateMode(int mode) { return mode == kMode1PGate || mode == kMode2PGate; }

bool IsGateOrRegionMode(int mode) {
    return mode == kMode1PGate || mode == kMode2PGate || mode == kMode2PRegion || mode == kMode1PRegion;
}

// Closes one child; false when it is still open afterwards (its save question was cancelled).
bool CloseChild(platform::CChildFrame* child) {
    if (child == nullptr) return true;
    return child->close();
}

}  // namespace

void TileVertically(QMdiArea* area) {
    if (area == nullptr) return;
    std::vector<QMdiSubWindow*> windows;
    // The windows shown in the area, whether or not the main window is up: a batch hides it
    // while it runs, and its windows are placed all the same.
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isVisibleTo(area) && !w->isMinimized()) windows.push_back(w);
    }
    const int n = static_cast<int>(windows.size());
    if (n == 0) return;
    // Placing windows changes no window's turn: the active one stays active.
    QMdiSubWindow* const active = area->activeSubWindow();
    const QRect space = area->viewport()->rect();
    const int columns = n <= 3 ? n : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    int next = 0;
    for (int c = 0; c < columns; ++c) {
        // The first columns take the smaller share, so that the rows end level on the right.
        const int rows = n / columns + (c >= columns - n % columns ? 1 : 0);
        const int left = space.left() + space.width() * c / columns;
        const int right = space.left() + space.width() * (c + 1) / columns;
        for (int r = 0; r < rows && next < n; ++r, ++next) {
            const int top = space.top() + space.height() * r / rows;
            const int bottom = space.top() + space.height() * (r + 1) / rows;
            QMdiSubWindow* w = windows[static_cast<std::size_t>(next)];
            if (w->isMaximized()) w->showNormal();
            w->setGeometry(left, top, right - left, bottom - top);
        }
    }
    if (active != nullptr && area->activeSubWindow() != active) area->setActiveSubWindow(active);
}

void CTarlonApp::OnCloseAllWindows() { CloseAllWindowsBut(nullptr); }

void CTarlonApp::CloseAllWindowsBut(platform::CChildFrame* keep) {
    for (const QPointer<platform::CChildFrame>& child : ChildWindowsFromActive(m_pMainWnd)) {
        if (child.isNull() || child.data() == keep) continue;
        if (CTarlonDoc* doc = DocOf(child.data()); doc && g_bSuppressSavePrompt) doc->SetModifiedFlag(false);
        // A window kept open by its save question ends the walk: the user said stop.
        if (!CloseChild(child.data())) return;
    }
    m_bWindowsClosed = 1;
}

void CTarlonApp::CloseGateAndRegionWindows() {
    const Snapshot children = ChildWindowsFromActive(m_pMainWnd);
    // The first window that is not a gate window stays open, even a region window. With only
    // gate windows open, every one of them closes.
    platform::CChildFrame* keep = nullptr;
    for (const QPointer<platform::CChildFrame>& child : children) {
        if (!child.isNull() && !IsGateMode(ModeOf(child.data()))) {
            keep = child.data();
            break;
        }
    }
    for (const QPointer<platform::CChildFrame>& child : children) {
        if (child.isNull() || child.data() == keep) continue;
        if (!IsGateOrRegionMode(ModeOf(child.data()))) continue;
        if (!CloseChild(child.data())) return;
    }
    if (keep) m_pMainWnd->MdiArea()->setActiveSubWindow(keep);
}

bool CTarlonApp::HasGateOrRegionWindow() const {
    if (m_pMainWnd == nullptr) return false;
    const std::vector<platform::CChildFrame*> all = m_pMainWnd->Children();
    return std::any_of(all.begin(), all.end(), [](platform::CChildFrame* c) { return IsGateOrRegionMode(ModeOf(c)); });
}

void CTarlonApp::MinimizeAllWindows() {
    if (g_bAutoAnalysisRunning || g_bWatchMode) return;
    for (const QPointer<platform::CChildFrame>& child : ChildWindowsFromActive(m_pMainWnd)) {
        if (!child.isNull()) child->showMinimized();
    }
}

void CTarlonApp::OnWindowTileVert() {
    if (g_bAutoAnalysisRunning || m_nBatchMode >= 1 || m_pMainWnd == nullptr) return;
    if (states_Saved != 11) RestoreAllWindows();
    m_pMainWnd->MDITileVertical();
    m_bLayoutDone = 1;
}

void CTarlonApp::ActivateDocumentFrame(platform::CChildFrame* frame) {
    if (frame == nullptr || m_pMainWnd == nullptr) return;
    const platform::CDocument* doc = frame->GetActiveDocument();
    for (platform::CChildFrame* child : m_pMainWnd->Children()) {
        if (child->GetActiveDocument() == doc) {
            if (m_pMainWnd->MDIGetActive() != child) m_pMainWnd->MdiArea()->setActiveSubWindow(child);
            return;
        }
    }
}
