// The view's mouse: each left-button press, release, double-click and pointer move goes to the
// current draw tool; a finished drawing becomes a region of the document's window.
#include <QMouseEvent>

#include <algorithm>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "gating/subtract2pdialog.h"
#include "res/commands.h"
#include "view/drawobj.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"

using platform::CRect;

QPoint g_ptLastClick{-1, -1};
int g_bButtonDown = 0;

namespace {

unsigned FlagsOf(const QMouseEvent& e) {
    unsigned flags = 0;
    if (e.buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
    if (e.modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (e.modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// Windows whose objects the tools edit: region and gate windows, and a DNA window while its
// exclusion ranges are drawn.
bool EditsRegions(const CTarlonDoc* doc) {
    return IsOneParameterWindow(doc->m_nMode) || IsTwoParameterWindow(doc->m_nMode) ||
           (doc->m_nMode == kModeDnaHistogram && doc->m_bQuadMode && TarlonApp().m_bRegionDrawing);
}

CDrawTool* CurrentTool() { return CDrawTool::FindTool(CDrawTool::c_nCurrentShape); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Qt's mouse events
// ---------------------------------------------------------------------------------------------

void CTarlonView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(FlagsOf(*event), event->position().toPoint());
        return;
    }
    platform::CView::mousePressEvent(event);
}

void CTarlonView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp(FlagsOf(*event), event->position().toPoint());
}

void CTarlonView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDblClk(FlagsOf(*event), event->position().toPoint());
}

void CTarlonView::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(FlagsOf(*event), event->position().toPoint()); }

// ---------------------------------------------------------------------------------------------
// The handlers
// ---------------------------------------------------------------------------------------------

void CTarlonView::OnLButtonDown(unsigned flags, const QPoint& point) {
    if (point == g_ptLastClick) return;  // a repeated press at the same spot
    g_ptLastClick = point;
    g_bButtonDown = 1;
    CTarlonDoc* doc = GetDocument();
    if (!m_bActive || !doc) return;
    g_pActiveDoc = doc;
    CTarlonApp& app = TarlonApp();
    // A side of the subtraction being chosen takes this press.
    if (TakeSubtractPick(doc)) return;

    // A polygon cannot be drawn in a one-parameter window: the press only picks the select tool.
    if (IsOneParameterWindow(doc->m_nMode) && CDrawTool::c_nCurrentShape == kShapePoly) {
        CDrawTool::c_nCurrentShape = kShapeSelect;
        return;
    }
    if (IsTwoParameterWindow(doc->m_nMode)) {
        app.m_bRegionDrawing = 1;
        doc->m_nEditedParam = 81;
    } else if (IsOneParameterWindow(doc->m_nMode)) {
        app.m_bRegionDrawing = 1;
        doc->m_nEditedParam = 51;
    } else if (!(doc->m_nMode == kModeDnaHistogram && doc->m_bQuadMode && app.m_bRegionDrawing)) {
        // A DNA histogram window: a press delivers a value a model dialog waits for.
        PickPeak(point);
        return;
    }
    if (g_bQuickGateMode) return;
    if (CDrawTool* tool = CurrentTool()) tool->OnLButtonDown(this, flags | MK_LBUTTON, point);
}

void CTarlonView::OnMouseMove(unsigned flags, const QPoint& point) {
    if (point == g_ptLastClick) return;
    CTarlonDoc* doc = GetDocument();
    if (!m_bActive || !doc || g_bQuickGateMode) return;
    if (!EditsRegions(doc)) return;
    if (CDrawTool* tool = CurrentTool()) tool->OnMouseMove(this, flags, point);
}

void CTarlonView::OnLButtonUp(unsigned flags, const QPoint& point) {
    g_bButtonDown = 0;
    CTarlonDoc* doc = GetDocument();
    if (!m_bActive || !doc) return;
    if (!EditsRegions(doc)) return;
    if (CDrawTool* tool = CurrentTool()) tool->OnLButtonUp(this, flags, point);
    if (IsOneParameterWindow(doc->m_nMode)) ApplyDrawnRegions(doc);
}

void CTarlonView::OnLButtonDblClk(unsigned flags, const QPoint& point) {
    CTarlonDoc* doc = GetDocument();
    if (!m_bActive || !doc || !TarlonApp().m_bRegionDrawing) return;
    if (doc->m_nMode == kMode1PRegion && CDrawTool::c_nCurrentShape != kShapeRect) return;
    CDrawTool* tool = CurrentTool();
    if (!tool) return;
    g_bQuickGateLevelSet = 0;
    if (g_bQuickGateMode) {
        // The quick gate: the box's five corners pressed in turn, closed by a double-click.
        const int gate = doc->m_n2PGateIndex;
        if (gate >= 0 && gate < 5) g_bQuickGate2P[gate] = 1;
        g_bQuickGateMode = 0;
        g_bQuickGateLevelSet = 1;
    }
    tool->OnLButtonDblClk(this, flags, point);
    if (IsTwoParameterWindow(doc->m_nMode)) ApplyDrawnRegions(doc);
    doc->UpdateScales(false);
}

// ---------------------------------------------------------------------------------------------
// A finished drawing becomes a region
// ---------------------------------------------------------------------------------------------

void CTarlonView::ApplyDrawnRegions(CTarlonDoc* doc) {
    ViewHooks& hooks = TheViewHooks();
    if (IsOneParameterWindow(doc->m_nMode)) {
        // A new marker takes a free slot; one that moved or changed size is redefined.
        for (CDrawObj* obj : m_selection.items) {
            if (doc->m_bQuadMode) break;
            int slot = -1;
            for (int k = 0; k < kRegionSlots; ++k) {
                if (doc->m_pP1Regions[k] == obj) slot = k;
            }
            if (slot < 0) {
                // The slot the drawing command chose, when it is still free; else the next one.
                slot = doc->m_nCurrentP1Region;
                if (slot < 0 || slot >= kRegionSlots || doc->m_pRegionStats->R1Count[slot] != -1 || doc->m_pP1Regions[slot]) {
                    slot = FindFree1PRegionSlot(doc);
                }
                if (slot < 0) continue;  // every slot is in use: it stays a plain marker
                doc->m_pP1Regions[slot] = obj;
                doc->m_pRegionStats->R1Count[slot] = 0;
            } else if (!doc->m_bRegionChanged) {
                continue;
            }
            doc->m_nCurrentP1Region = slot;
            doc->m_rcP1Regions[slot] = obj->m_rcPosition;
            if (hooks.set1PRegionFromRect) hooks.set1PRegionFromRect(obj->m_rcPosition, doc);
        }
        doc->m_bRegionChanged = 0;
        return;
    }
    const int slot = doc->Current_P2Region;
    if (slot >= 0 && slot < kRegionSlots && doc->m_pP2Vertices[slot] && hooks.set2PRegionFromVertices) {
        if (!hooks.set2PRegionFromVertices(doc->PolyObject_Vertex_Count[slot], doc->m_pP2Vertices[slot], doc, 0)) {
            OnEditClear();  // the region set-up refused the polygon: the user draws again
        }
    }
}

// ---------------------------------------------------------------------------------------------
// What the tools ask of the view
// ---------------------------------------------------------------------------------------------

void CTarlonView::SetToolCursor(Qt::CursorShape shape) { setCursor(shape); }

void CTarlonView::SetHandleCursor(HandleCursor cursor) {
    switch (cursor) {
        case HandleCursor::SizeNWSE: setCursor(Qt::SizeFDiagCursor); break;
        case HandleCursor::SizeNS: setCursor(Qt::SizeVerCursor); break;
        case HandleCursor::SizeNESW: setCursor(Qt::SizeBDiagCursor); break;
        case HandleCursor::SizeWE: setCursor(Qt::SizeHorCursor); break;
        case HandleCursor::Size: setCursor(Qt::SizeAllCursor); break;
        case HandleCursor::Arrow: setCursor(Qt::ArrowCursor); break;
    }
}

void CTarlonView::DrawFocusRect(const CRect& client) {
    // Drawn twice at one place it is gone, as an inverted frame would be.
    if (m_bNetShown && m_rcNet == client) {
        m_bNetShown = false;
    } else {
        m_bNetShown = true;
        m_rcNet = client;
    }
    CRect dirty = client;
    dirty.InflateRect(2, 2);
    InvalidateRect(dirty.ToQRect(), false);
}

void CTarlonView::CloneSelection() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    const std::list<CDrawObj*> selected = m_selection.items;
    std::list<CDrawObj*> copies;
    for (CDrawObj* obj : selected) {
        CDrawObj* copy = obj->Clone(doc);
        if (doc->Contains(copy)) {
            copies.push_back(copy);
        } else {
            delete copy;  // the window takes no more regions of this kind
        }
    }
    // The copies are what the drag moves; the originals stay where they were.
    if (!copies.empty()) {
        SelectDrawObject(nullptr);
        for (CDrawObj* copy : copies) SelectDrawObject(copy, true);
    }
}

int CTarlonView::FindFree2PRegionSlot(CTarlonDoc* doc) { return ::FindFreeP2RegionSlot(doc); }

int CTarlonView::FindFree1PRegionSlot(CTarlonDoc* doc) {
    if (g_bDrawingGate) return 0;
    if (!doc) return -1;
    for (int r = 1; r < kRegionSlots; ++r) {
        if (doc->m_pRegionStats->R1Count[r] == -1 && !doc->m_pP1Regions[r]) return r;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The drawing commands
// ---------------------------------------------------------------------------------------------

void CTarlonView::OnAdd2PRegion() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    CTarlonApp& app = TarlonApp();
    doc->m_pStates->states = -998;
    doc->m_nMode = kMode2PRegion;
    app.m_bGateRegionChanged = 0;
    g_bDrawingGate = 0;
    app.m_nCurrent2PRegion = doc->Current_P2Region;
    app.m_bRegionDrawing = 1;
    CDrawTool::c_nCurrentShape = kShapePoly;
    doc->m_nEditedParam = 81;
    doc->m_nRegionTool = -4;
}

void CTarlonView::OnDraw2PGate() {
    CTarlonDoc* doc = GetDocument();
    if (!doc || doc->m_n2PGateIndex < 0) return;
    // The gate is drawn alone: the regions leave the selection.
    for (int r = 1; r < kRegionSlots; ++r) {
        if (doc->m_pP2Regions[r]) DeselectDrawObject(doc->m_pP2Regions[r]);
    }
    OnAdd2PRegion();
    g_bDrawingGate = 1;
    TarlonApp().m_nCurrent2PRegion = 0;
}

void CTarlonView::Begin1PRegionMode(CTarlonDoc* doc) {
    doc->m_pStates->states = -998;
    TarlonApp().m_bRegionDrawing = 1;
    CDrawTool::c_nCurrentShape = kShapeRect;
    doc->m_nEditedParam = 51;
    doc->m_nRegionTool = -2;
}

void CTarlonView::OnSetRegionOn1P() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    doc->m_nMode = kMode1PRegion;
    g_bDrawingGate = 0;
    doc->m_nCurrentP1Region = FindFree1PRegionSlot(doc);
    Begin1PRegionMode(doc);
}

void CTarlonView::OnSetGateOn1P() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    doc->m_nMode = kMode1PRegion;
    doc->m_nCurrentP1Region = 0;
    g_bDrawingGate = 1;
    Begin1PRegionMode(doc);
}

void CTarlonView::MapDrawingCommands() {
    using platform::CCmdUI;
    const auto twoP = [this] { return GetDocument() && IsTwoParameterWindow(GetDocument()->m_nMode); };
    const auto oneP = [this] { return GetDocument() && IsOneParameterWindow(GetDocument()->m_nMode); };
    // A gate is drawn only for a gating window in use, and only while the window has none.
    const auto gating = [] { return TarlonApp().m_nGatingDialogState == 0 || TarlonApp().m_nGatingDialogState == 1; };
    MapCommand(cmd::ID_ADD_2P_REGION, [this] { OnAdd2PRegion(); }, [twoP](CCmdUI& ui) { ui.Enable(twoP()); });
    MapCommand(cmd::ID_SET_1P_REGION, [this] { OnSetRegionOn1P(); }, [oneP](CCmdUI& ui) { ui.Enable(oneP()); });
    MapCommand(
        cmd::ID_DRAW_2P_GATE, [this] { OnDraw2PGate(); },
        [this, twoP, gating](CCmdUI& ui) {
            ui.Enable(twoP() && gating() && GetDocument()->m_pRegionStats->R2Count[0] < 0);
        });
    MapCommand(
        cmd::ID_SET_1P_GATE, [this] { OnSetGateOn1P(); },
        [this, oneP, gating](CCmdUI& ui) {
            ui.Enable(oneP() && gating() && GetDocument()->m_pRegionStats->R1Count[0] < 0);
        });
}

QPoint CTarlonView::MapChannels(int x, int y, const CTarlonDoc* doc) const {
    const int n = (doc && doc->m_pHistData->Hist2DSize > 0) ? std::min<int>(doc->m_pHistData->Hist2DSize, 128) : 128;
    const int margin = n / 10;
    const double span = n + 2 * margin;
    const double w = g_fPageWidth > 0 ? g_fPageWidth : 1.0;
    const double h = g_fPageHeight - m_n2PBandHeight > 0 ? g_fPageHeight - m_n2PBandHeight : 1.0;
    const int cx = static_cast<int>(x / w * span - margin);
    const int cy = static_cast<int>((y - m_n2PBandHeight) / h * span - margin);
    return {std::clamp(cx, 0, n), std::clamp(cy, 0, n)};
}

void CTarlonView::StartPolygonVertices() { m_ptLastVertex = QPoint(-100, -100); }

bool CTarlonView::PointTo2PChannels(int x, int y, CTarlonDoc* doc) {
    if (!doc || !IsTwoParameterWindow(doc->m_nMode)) return true;
    if (doc->m_n2PGateIndex < 0) return false;
    if (g_bQuickGateMode) return true;
    const QPoint c = MapChannels(x, y, doc);
    if (std::abs(c.x() - m_ptLastVertex.x()) < 2 && std::abs(c.y() - m_ptLastVertex.y()) < 2) return false;
    m_ptLastVertex = c;
    return true;
}
