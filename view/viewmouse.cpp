// The view's mouse: each left-button press, release, double-click and pointer move goes to the
// current draw tool; a finished drawing becomes a region of the document's window.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

#include <QStatusBar>

#include <cstdio>
#include <cstdlib>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/modeldialogkinds.h"
#include "document/tarlondoc.h"
#include "gating/paramseldlg.h"
#include "platform/dialogtable.h"
#include "platform/displaytext.h"
#include "platform/messagebox.h"
#include "gating/subtract2pdialog.h"
#include "view/peak2p.h"
#include "res/commands.h"
#include "view/annotation.h"
#include "view/drawobj.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"
#include "view/viewgeometry.h"
#include "input/map2p.h"

using platform::CRect;

QPoint g_ptLastClick{-1, -1};
int g_bButtonDown = 0;
int g_n1PPlotMargin = 0;
int g_nPlotBoxLeft = 0, g_nPlotBoxRight = 0, g_nPlotBoxTop = 0, g_nPlotBoxBottom = 0;
int g_bProjectionDrag = 0;
int g_bAnnotationPicked = 0;
int g_bAnnotationGhostStart = 0;
int g_bAnnotationGhostMoving = 0;
int g_bAnnotationHit = 0;
float g_fAnnotationGhostX = 0.0f, g_fAnnotationGhostY = 0.0f;
float g_fAnnotationStartX = 0.0f, g_fAnnotationStartY = 0.0f;
short g_sAnnotationEditMode = 0;
int g_bQuickGateDrawn = 0;
int g_bQuickGatePending = 0;
CRect g_rcQuickGate;
int g_nQuickGateCornerY = 0;

// test seam: the view's drag states reset between tests
void ResetViewDragStates() {
    g_bAnnotationPicked = 0;
    g_bAnnotationGhostStart = 0;
    g_bAnnotationGhostMoving = 0;
    g_bAnnotationHit = 0;
    g_bProjectionDrag = 0;
}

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

// A document in the middle of drawing a region or gate.
bool DrawingRegion(const CTarlonDoc* doc) {
    return (IsOneParameterWindow(doc->m_nMode) && doc->m_nEditedParam == 51) ||
           (IsTwoParameterWindow(doc->m_nMode) && doc->m_nEditedParam == 81);
}

// The Parameter Selection window comes back after a drawing when it wants to be shown (never in
// watch mode, where the windows stay as the run arranged them).
bool RestoreGatingWindowIfWanted() {
    ViewHooks& hooks = TheViewHooks();
    if (!hooks.gatingWindowExists || !hooks.gatingWindowExists()) return false;
    if (!hooks.gatingWindowWantsShow || !hooks.gatingWindowWantsShow()) return false;
    if (g_bWatchMode) return true;
    if (hooks.restoreGatingWindow) hooks.restoreGatingWindow();
    TarlonApp().m_nGatingDialogState = 1;
    return true;
}

void StorePlotBox(const viewgeo::Box& box) {
    g_nPlotBoxLeft = box.left;
    g_nPlotBoxTop = box.top;
    g_nPlotBoxRight = box.right;
    g_nPlotBoxBottom = box.bottom;
}

viewgeo::Box LastPlotBox() { return {g_nPlotBoxLeft, g_nPlotBoxTop, g_nPlotBoxRight, g_nPlotBoxBottom}; }

int Map2PSize(const CTarlonDoc* doc) {
    const int n = doc ? doc->m_pHistData->Hist2DSize : 0;
    return n > 0 ? std::min(n, 128) : 128;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Qt's mouse events
// ---------------------------------------------------------------------------------------------

void CTarlonView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(FlagsOf(*event), event->position().toPoint());
        return;
    }
    if (event->button() == Qt::RightButton) OnRButtonDown(FlagsOf(*event), event->position().toPoint());
    platform::CView::mousePressEvent(event);
}

void CTarlonView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp(FlagsOf(*event), event->position().toPoint());
}

void CTarlonView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDblClk(FlagsOf(*event), event->position().toPoint());
}

void CTarlonView::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(FlagsOf(*event), event->position().toPoint()); }

void CTarlonView::leaveEvent(QEvent* event) {
    platform::CView::leaveEvent(event);
    if (!m_bSearchMarkerShown) return;
    m_bSearchMarkerShown = false;
    Invalidate(false);
}

void CTarlonView::dragEnterEvent(QDragEnterEvent* event) {
    // Files go on to the main window, which opens them; text only into a histogram window. The
    // drag shows its own copy cursor: setting the view's would outlast a drag that leaves again.
    const CTarlonDoc* doc = GetDocument();
    const QMimeData* data = event->mimeData();
    if (doc && doc->m_nMode == kModeDnaHistogram && data->hasText() && !data->hasUrls() && TarlonApp().m_pMainWnd) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void CTarlonView::dropEvent(QDropEvent* event) {
    CMainFrame* frame = TarlonApp().m_pMainWnd;
    if (!frame || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The dropped text goes to the same checked reader as a pasted one; the clipboard is not
    // touched.
    frame->ReadHistogramText(event->mimeData()->text().toStdString(), "Drop", false);
}

// ---------------------------------------------------------------------------------------------
// Geometry of this view
// ---------------------------------------------------------------------------------------------

namespace {
viewgeo::Map2P MapOf(const CTarlonView& view, const CTarlonDoc* doc) {
    viewgeo::Map2P g;
    g.n = Map2PSize(doc);
    g.width = view.width();
    g.height = view.height();
    g.page = g_fPageHeight;
    g.band = view.m_n2PBandHeight;
    return g;
}
}  // namespace

int CTarlonView::Map2PChannelX(int x, const CTarlonDoc* doc) const { return MapOf(*this, doc).ChannelX(x); }
int CTarlonView::Map2PChannelY(int y, const CTarlonDoc* doc) const { return MapOf(*this, doc).ChannelY(y); }

void CTarlonView::MeanToDP(QPoint& point, CTarlonDoc* doc) {
    if (doc == nullptr) return;
    if (IsTwoParameterWindow(doc->m_nMode)) {
        const viewgeo::Map2P map = MapOf(*this, doc);
        g_nPlotMargin = map.Margin();
        point = QPoint(map.ClientX(point.x()), map.ClientY(point.y()));
    } else {
        const int n = doc->m_nXFullScale;
        g_n1PPlotMargin = n / 10;
        const double span = n + 2.0 * g_n1PPlotMargin;
        if (span > 0.0) point.setX(static_cast<int>((point.x() + g_n1PPlotMargin) / span * width()));
    }
    if (point.x() < 0 || point.y() < 0) platform::ShowMessage("Error in MeanToDP conversion");
}

float CTarlonView::LogicalYToCount(int y) const {
    if (m_fYScale == 0.0f) return 0.0f;
    return (static_cast<float>(y) - m_fOriginY) / m_fYScale;
}

std::string CTarlonView::PointerReadout(const QPoint& point, const CTarlonDoc* doc) {
    if (!doc) return {};
    char text[160] = {};
    const double pw = g_fPageWidth, ph = g_fPageHeight;
    if (IsOneParameterWindow(doc->m_nMode)) {
        const float channel = ClientXToChannel(point.x(), point.y(), const_cast<CTarlonDoc*>(doc));
        std::snprintf(text, sizeof text, "X=%d, (%d,%d), (%7.3f,%7.3f), (%d,%d), %d", static_cast<int>(channel),
                      point.x(), point.y(), pw, ph, width(), height(), m_n2PBandHeight);
    } else if (IsTwoParameterWindow(doc->m_nMode)) {
        std::snprintf(text, sizeof text, "X=%d,Y=%d, (%d,%d), (%7.3f,%7.3f), (%d,%d), %d", Map2PChannelX(point.x(), doc),
                      Map2PChannelY(point.y(), doc), point.x(), point.y(), pw, ph, width(), height(),
                      m_n2PBandHeight);
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// The handlers
// ---------------------------------------------------------------------------------------------

void CTarlonView::OnLButtonDown(unsigned flags, const QPoint& pressed) {
    if (pressed == g_ptLastClick) return;  // a repeated press at the same spot
    g_ptLastClick = pressed;
    g_bParamSelFocus = 0;
    g_bButtonDown = 1;
    CTarlonDoc* doc = GetDocument();
    if (!m_bActive || !doc) return;
    CTarlonApp& app = TarlonApp();

    // A press in another window abandons a region drawing left unfinished there.
    if (g_pActiveDoc && g_pActiveDoc != doc && DrawingRegion(g_pActiveDoc)) {
        g_pActiveDoc->m_nEditedParam = 0;
        CDrawTool::c_nCurrentShape = kShapeSelect;
        g_pActiveDoc = doc;
        RestoreGatingWindowIfWanted();
        return;
    }
    g_pActiveDoc = doc;
    // A side of the subtraction being chosen takes this press.
    if (TakeSubtractPick(doc)) return;

    // A polygon cannot be drawn in a one-parameter window: the press only picks the select tool.
    if (IsOneParameterWindow(doc->m_nMode) && CDrawTool::c_nCurrentShape == kShapePoly) {
        CDrawTool::c_nCurrentShape = kShapeSelect;
        return;
    }
    QPoint point = pressed;
    if (doc->m_nMode == kMode2PGate || doc->m_nMode == kMode2PRegion) {
        app.m_bRegionDrawing = 1;
        doc->m_nEditedParam = 81;
        const viewgeo::Map2P map = MapOf(*this, doc);
        g_nPlotMargin = map.Margin();
        // A gate window's press is not held inside the plot: its gate may reach the map's edge.
        const bool gateWindow = doc->m_nMode == kMode2PGate;
        StorePlotBox(map.PlotBox(gateWindow));
        if (!gateWindow) point = viewgeo::ClampToBox(point, LastPlotBox());
    } else if (IsOneParameterWindow(doc->m_nMode)) {
        app.m_bRegionDrawing = 1;
        if (!OpenExcludeDialog(doc)) doc->m_nEditedParam = 51;
        g_n1PPlotMargin = doc->m_nXFullScale / 10;
        StorePlotBox(viewgeo::OneParameterBox(width(), height(), doc->m_nXFullScale));
        point = viewgeo::ClampToBox(point, LastPlotBox());
    }

    // With the Parameter Selection window hidden and nothing to pick, a press only focuses.
    if (app.m_nGatingDialogState == 0 && doc->m_nEditedParam <= 0) return;
    if (g_bQuickGateMode) return;
    if (EditsRegions(doc)) {
        if (CDrawTool* tool = CurrentTool()) tool->OnLButtonDown(this, flags | MK_LBUTTON, point);
    }

    // A press on the projection line's end starts dragging it (not while a polygon is drawn:
    // that press is a vertex).
    if (IsTwoParameterWindow(doc->m_nMode) && doc->m_pProjectionFrame && CDrawTool::c_nCurrentShape != kShapePoly) {
        const int cx = Map2PChannelX(point.x(), doc), cy = Map2PChannelY(point.y(), doc);
        if (std::abs(cx - doc->m_nProjectionA) <= 1 && std::abs(cy - doc->m_nProjectionB) <= 1) g_bProjectionDrag = 1;
    }

    // A picked annotation is dropped here.
    if (g_bAnnotationPicked) {
        g_bAnnotationPicked = 0;
        g_bProjectionDrag = 0;
        const int i = doc->m_nCurrentLabel;
        if (IsAnnotationEntry(i)) {
            QPoint logical = point;
            ClientToLogical(logical);
            doc->m_fLabelChannel[i] = ClientXToChannel(point.x(), point.y(), doc);
            doc->m_ptLabel[i] = logical;
            doc->m_fLabelHeight[i] = LogicalYToCount(logical.y());
        }
        g_bAnnotationGhostStart = 0;
        g_bAnnotationGhostMoving = 0;
        doc->UpdateScales(false);
        return;
    }
    if (doc->m_nDataKind == -2 && (doc->m_nEditedParam == 81 || doc->m_nEditedParam == 82)) return;

    // A value a model dialog waits for.
    if (PickPeak(point)) return;

    // An annotation is picked up (the press after a drop only ends the drop).
    if (g_bAnnotationHit) {
        g_bAnnotationHit = 0;
        g_bAnnotationGhostStart = 0;
        g_bAnnotationGhostMoving = 0;
        return;
    }
    QPoint logical = point;
    ClientToLogical(logical);
    const int hit = HitTestAnnotation(doc, logical.x(), logical.y());
    if (!IsAnnotationEntry(hit)) return;
    setCursor(Qt::OpenHandCursor);
    g_bAnnotationHit = 1;
    doc->m_nCurrentLabel = hit;
    if (!g_bAnnotationGhostStart && !g_bAnnotationGhostMoving) {
        PickUpAnnotation(doc->m_fLabelChannel[hit], doc->m_fLabelHeight[hit]);
        doc->UpdateScales(false);
    } else if (g_bAnnotationGhostStart && !g_bAnnotationGhostMoving) {
        g_bAnnotationPicked = 1;
        g_bAnnotationGhostStart = 0;
        g_bAnnotationGhostMoving = 1;
        g_fAnnotationGhostX = ClientXToChannel(point.x(), point.y(), doc);
        g_fAnnotationGhostY = LogicalYToCount(logical.y());
        doc->UpdateScales(false);
    }
}

void CTarlonView::OnMouseMove(unsigned flags, const QPoint& moved) {
    if (moved == g_ptLastClick) return;
    CTarlonDoc* doc = GetDocument();
    if (!m_bActive) return;

    QPoint point = moved;
    if (doc && IsTwoParameterWindow(doc->m_nMode)) {
        const viewgeo::Map2P map = MapOf(*this, doc);
        g_nPlotMargin = map.Margin();
        StorePlotBox(map.PlotBox(false));
        point = viewgeo::ClampToBox(point, LastPlotBox());
    } else if (doc && doc->m_nMode == kMode1PGate) {
        point = viewgeo::ClampToBox(point, LastPlotBox());
    }
    if (g_bQuickGateMode) return;
    if (doc && EditsRegions(doc)) {
        if (CDrawTool* tool = CurrentTool()) tool->OnMouseMove(this, flags, point);
    }
    if (!doc || g_fPageHeight == 0.0f) return;

    // A picked annotation's outline follows the pointer.
    if (g_bAnnotationPicked) {
        setCursor(Qt::ClosedHandCursor);
        g_bAnnotationGhostStart = 0;
        g_bAnnotationGhostMoving = 1;
        QPoint logical = point;
        ClientToLogical(logical);
        g_fAnnotationGhostX = ClientXToChannel(point.x(), point.y(), doc);
        g_fAnnotationGhostY = LogicalYToCount(logical.y());
        doc->UpdateScales(false);
    }

    if (IsOneParameterWindow(doc->m_nMode)) {
        doc->m_fEditedValue = ClientXToChannel(point.x(), point.y(), doc);
        if (g_pStatusBar) g_pStatusBar->showMessage(QString::fromLatin1(PointerReadout(point, doc)));
        // The marker follows the pointer: the window is drawn again with it at the new channel.
        m_bSearchMarkerShown = true;
        Invalidate(false);
    } else if (IsTwoParameterWindow(doc->m_nMode)) {
        const int cx = Map2PChannelX(point.x(), doc), cy = Map2PChannelY(point.y(), doc);
        if (g_pStatusBar) g_pStatusBar->showMessage(QString::fromLatin1(PointerReadout(point, doc)));
        const bool nearEnd = std::abs(cx - doc->m_nProjectionA) <= 1 && std::abs(cy - doc->m_nProjectionB) <= 1;
        if (g_bProjectionDrag && (nearEnd || (flags & MK_LBUTTON))) setCursor(Qt::SizeAllCursor);
        if ((flags & MK_LBUTTON) && g_bProjectionDrag &&
            viewgeo::MoveProjectionEnd(cx, cy, Map2PSize(doc), false, doc->m_nProjectionA, doc->m_nProjectionB)) {
            doc->UpdateScales(false);
        }
    }
}

void CTarlonView::OnLButtonUp(unsigned flags, const QPoint& point) {
    CTarlonApp& app = TarlonApp();
    g_bButtonDown = 0;
    CTarlonDoc* doc = GetDocument();
    if (!m_bActive || !doc) return;
    if (EditsRegions(doc)) {
        if (CDrawTool* tool = CurrentTool()) tool->OnLButtonUp(this, flags, point);
    }

    // The exclusion rectangles: a new one takes the slot "Add Region" chose; each selected one
    // is reported to the dialog, which rebuilds the exclusions.
    if (platform::CTableDialog* exclude = OpenExcludeDialog(doc)) {
        if (doc->m_bAddingExcludeRegion && doc->m_nQuadIndex >= 0 && doc->m_nQuadIndex < 4 &&
            !doc->m_pQuadRegions[doc->m_nQuadIndex]) {
            for (CDrawObj* obj : m_selection.items) {
                if (std::find(doc->m_pQuadRegions.begin(), doc->m_pQuadRegions.end(), obj) != doc->m_pQuadRegions.end())
                    continue;
                doc->m_pQuadRegions[doc->m_nQuadIndex] = obj;
                break;
            }
        }
        // "Add Region" arms one rectangle; the next drag moves or resizes what is there.
        if (doc->m_bAddingExcludeRegion) CDrawTool::c_nCurrentShape = kShapeSelect;
        bool marked[4] = {};
        for (int q = 0; q < 4; ++q) marked[q] = doc->m_pQuadRegions[q] && IsSelected(doc->m_pQuadRegions[q]);
        for (int q = 0; q < 4; ++q) {
            if (!marked[q]) continue;
            doc->m_nQuadIndex = q;
            if (doc->m_n1PRegionEdit == -1) continue;
            doc->m_rcQuadRegions[q] = doc->m_pQuadRegions[q]->m_rcPosition;
            exclude->SendMessage(platform::WM_VALIDATE_PICK);
        }
        // The drag activated the histogram's window; the dialog takes the next key again.
        exclude->BringToFront();
        return;
    }

    bool marked[kRegionSlots] = {};
    for (int k = 0; k < kRegionSlots; ++k) {
        const CDrawObj* obj = IsOneParameterWindow(doc->m_nMode) ? doc->m_pP1Regions[k] : doc->m_pP2Regions[k];
        marked[k] = obj && IsSelected(obj);
    }

    // A drag of the projection line's end ends with this release, whatever else the release
    // does: no later click may take it up again.
    const bool projectionDragged = g_bProjectionDrag != 0;
    g_bProjectionDrag = 0;
    const auto reproject = [&] {
        const int cx = Map2PChannelX(point.x(), doc), cy = Map2PChannelY(point.y(), doc);
        viewgeo::MoveProjectionEnd(cx, cy, Map2PSize(doc), true, doc->m_nProjectionA, doc->m_nProjectionB);
        app.MakeProjection(doc->m_pProjectionFrame, doc->m_pSource2PFrame, doc->m_nProjectionA, doc->m_nProjectionB);
    };

    // (A side of the subtraction was chosen by the press.)
    if (doc->m_nMode == kMode2PGate) {
        // A correlated map is such a window too: its projection line is dragged here.
        if (doc->m_bRegionChanged && doc->m_nRegionTool == 4) Reapply2PRegions(doc, marked, true);
        else if (projectionDragged) reproject();
        CDrawTool::c_nCurrentShape = kShapeSelect;
        return;
    }
    if (doc->m_nMode == kMode2PRegion) {
        if (doc->m_bRegionChanged && doc->m_nRegionTool == 4 && app.m_bGateRegionChanged == 1) {
            Reapply2PRegions(doc, marked, app.m_nGatingDialogState == 0 || app.m_nGatingDialogState == 1);
            CDrawTool::c_nCurrentShape = kShapeSelect;
        } else if (projectionDragged) {
            reproject();
        }
        return;
    }
    if (IsOneParameterWindow(doc->m_nMode)) ApplyDrawnRegions(doc);
}

void CTarlonView::Reapply2PRegions(CTarlonDoc* doc, const bool* marked, bool storeGate) {
    ViewHooks& hooks = TheViewHooks();
    const auto region = [&](int slot) {
        doc->Current_P2Region = slot;
        if (hooks.set2PRegionFromVertices && doc->m_pP2Vertices[slot])
            hooks.set2PRegionFromVertices(doc->PolyObject_Vertex_Count[slot], doc->m_pP2Vertices[slot], doc, 0);
    };
    if (marked[0]) {
        const int gate = doc->m_n2PGateIndex;
        if (gate >= 0 && gate < 5) g_bQuickGate2P[gate] = 0;
        doc->Current_P2Region = 0;
        if (storeGate && hooks.set2PGateFromVertices && doc->m_pP2Vertices[0])
            hooks.set2PGateFromVertices(doc->PolyObject_Vertex_Count[0], doc->m_pP2Vertices[0], doc);
        region(0);
        if (storeGate && hooks.updateGatingDialog) hooks.updateGatingDialog(doc);
    }
    bool regions = false;
    for (int k = 1; k < kRegionSlots; ++k) {
        if (!marked[k]) continue;
        region(k);
        regions = true;
    }
    // A region moved or resized brings Parameter Selection back, as a gate edit does.
    if (regions && hooks.raiseGatingWindow) hooks.raiseGatingWindow();
}

void CTarlonView::OnLButtonDblClk(unsigned flags, const QPoint& point) {
    CTarlonDoc* doc = GetDocument();
    CTarlonApp& app = TarlonApp();
    if (!app.m_bRegionDrawing) {
        // A double-click on an annotation edits it; after OK it is picked up to be placed again.
        if (!doc) return;
        QPoint logical = point;
        ClientToLogical(logical);
        const int hit = HitTestAnnotation(doc, logical.x(), logical.y());
        g_bAnnotationGhostStart = 0;
        g_bAnnotationGhostMoving = 0;
        if (!IsAnnotationEntry(hit)) return;
        doc->m_nCurrentLabel = hit;
        g_sAnnotationEditMode = 1;
        if (RunAnnotationDialog(doc)) {
            setCursor(Qt::IBeamCursor);
            PickUpAnnotation(doc->m_fLabelChannel[hit], doc->m_fLabelHeight[hit]);
        } else {
            // The double-click's own first press picked the annotation up; a cancelled edit
            // leaves it where it is instead of dropping it at the next click.
            g_bAnnotationPicked = 0;
            g_bAnnotationHit = 0;
        }
        doc->UpdateScales(false);
        return;
    }
    if (!m_bActive || !doc) return;
    if (doc->m_nMode == kMode1PRegion && CDrawTool::c_nCurrentShape != kShapeRect) return;
    if (CDrawTool* tool = CurrentTool()) {
        g_bQuickGateDrawn = 0;
        g_bQuickGateLevelSet = 0;
        if (g_bQuickGateMode) {
            // The quick gate: the box's corners pressed in turn, closed by a double-click on the
            // first; the gate stored from it is the box itself.
            const int gate = doc->m_n2PGateIndex;
            if (gate >= 0 && gate < 5) g_bQuickGate2P[gate] = 1;
            const CRect& b = g_rcQuickGate;
            const QPoint first(b.left + (b.right - b.left) * 3 / 128, b.bottom);
            for (const QPoint& corner : {first, QPoint(b.left, b.bottom), QPoint(b.left, b.top), QPoint(b.right, b.top),
                                         QPoint(b.right, g_nQuickGateCornerY)})
                tool->OnLButtonDown(this, MK_LBUTTON, corner);
            doc->m_bRegionChanged = 1;
            tool->OnLButtonDblClk(this, flags, first);
            g_bQuickGatePending = 1;
            g_bQuickGateDrawn = 1;
            g_bQuickGateLevelSet = 1;
        } else if (g_bNewG0Armed && IsTwoParameterWindow(doc->m_nMode)) {
            // A new G0 peak: the densest cell near the double-click, in this window's own map
            // (the saved blocks may hold another window's data).
            const int n = Map2PSize(doc);
            const QPoint peak = viewgeo::DensestCellNear(doc->m_pHistData->Histogram2D, n,
                                                         Map2PChannelX(point.x(), doc), Map2PChannelY(point.y(), doc));
            doc->m_pHistData->Peak2DX = static_cast<int16_t>(peak.x());
            doc->m_pHistData->Peak2DY = static_cast<int16_t>(peak.y());
            doc->m_fG0YPeak = static_cast<float>(peak.y());
            doc->m_fG0XPeak = static_cast<float>(peak.x());
            Locate2PPeak(doc);
            if (CSubstract2P* subtract = app.m_pSubtract2P) {
                subtract->ShowG0Stats(1);
                subtract->ShowG0Stats(2);
                subtract->RedrawFits(doc);
                subtract->EnableAlignment();
            }
        } else {
            tool->OnLButtonDblClk(this, flags, point);
        }
        doc->UpdateScales(false);
        g_bQuickGateMode = 0;
    }

    ViewHooks& hooks = TheViewHooks();
    const int slot = doc->Current_P2Region;
    const bool hasVertices = slot >= 0 && slot < kRegionSlots && doc->m_pP2Vertices[slot];
    // The polygon of slot 0 stored as the window's gate; false when the gate tables refuse it.
    const auto gateAccepted = [&] {
        return !hooks.set2PGateFromVertices ||
               hooks.set2PGateFromVertices(doc->PolyObject_Vertex_Count[0], doc->m_pP2Vertices[0], doc);
    };
    if (doc->m_nMode == kMode2PGate) {
        if ((app.m_nGatingDialogState == 0 || app.m_nGatingDialogState == 1) && doc->m_bRegionChanged && doc->m_pP2Vertices[0]) {
            if (gateAccepted()) {
                doc->m_nEditedParam = 0;
            } else {
                // The gate was refused (too many vertices): the user draws it again.
                OnEditClear();
                doc->m_nEditedParam = 81;
                CDrawTool::c_nCurrentShape = kShapePoly;
            }
        }
        return;
    }
    if (doc->m_nMode != kMode2PRegion || !doc->m_bRegionChanged || !hasVertices) return;
    if (slot == 0) {
        if (gateAccepted()) {
            if (hooks.clearGateEverything2P) hooks.clearGateEverything2P(doc->m_n2PGateIndex, doc);
            if (hooks.set2PRegionFromVertices)
                hooks.set2PRegionFromVertices(doc->PolyObject_Vertex_Count[0], doc->m_pP2Vertices[0], doc, 0);
            app.m_bGateRegionChanged = 1;
            // The gate's own count stays what the window shows while the others are re-gated.
            const int count = doc->m_pRegionStats->R2Count[0];
            if (hooks.updateGatingDialog) hooks.updateGatingDialog(doc);
            doc->m_pRegionStats->R2Count[0] = count;
        } else {
            OnEditClear();
        }
    } else {
        app.m_bGateRegionChanged = 1;
        if (hooks.set2PRegionFromVertices &&
            !hooks.set2PRegionFromVertices(doc->PolyObject_Vertex_Count[slot], doc->m_pP2Vertices[slot], doc, 0))
            OnEditClear();
    }
    g_bResync2PRegions = 1;
    if (RestoreGatingWindowIfWanted()) app.ShowGatingAndTile();
    // A region closed brings Parameter Selection back in front of the main window, as a gate does.
    else if (hooks.raiseGatingWindow) hooks.raiseGatingWindow();
}

// ---------------------------------------------------------------------------------------------
// A finished drawing becomes a region
// ---------------------------------------------------------------------------------------------

void CTarlonView::ApplyDrawnRegions(CTarlonDoc* doc) {
    ViewHooks& hooks = TheViewHooks();
    CTarlonApp& app = TarlonApp();
    if (!IsOneParameterWindow(doc->m_nMode) || doc->m_bQuadMode) return;
    // A new marker takes a free slot; one that moved or changed size is redefined.
    bool changed = false;
    for (CDrawObj* obj : m_selection.items) {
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
        } else if (!doc->m_bRegionChanged || doc->m_n1PRegionEdit != 1) {
            continue;
        }
        changed = true;
        doc->m_nCurrentP1Region = slot;
        doc->m_rcP1Regions[slot] = obj->m_rcPosition;
        if (slot == 0) {
            // The window's gate: the gate tables take it and the windows it gates are re-gated.
            if (app.m_nGatingDialogState == 0 && hooks.clearGateEverything1P)
                hooks.clearGateEverything1P(doc->m_n1PGateIndex, doc);
            if (hooks.set1PGateFromRect) hooks.set1PGateFromRect(obj->m_rcPosition, doc);
            doc->m_nCurrentP1Region = 0;
            if (hooks.set1PRegionFromRect) hooks.set1PRegionFromRect(obj->m_rcPosition, doc);
            if (hooks.updateGatingDialog) hooks.updateGatingDialog(doc);
            RestoreGatingWindowIfWanted();
            continue;
        }
        RestoreGatingWindowIfWanted();
        if (hooks.set1PRegionFromRect) hooks.set1PRegionFromRect(obj->m_rcPosition, doc);
    }
    if (changed) CDrawTool::c_nCurrentShape = kShapeSelect;
    doc->m_bRegionChanged = 0;
    // A range drawn or moved brings Parameter Selection back in front, as a gate edit does.
    if (changed && hooks.raiseGatingWindow) hooks.raiseGatingWindow();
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

bool CTarlonView::CanQuickGate() const {
    const CTarlonDoc* doc = GetDocument();
    return doc && IsTwoParameterWindow(doc->m_nMode) && doc->m_nEditedParam == 81 && doc->m_nRegionTool == -4;
}

bool CTarlonView::OnQuickGate() {
    CTarlonDoc* doc = GetDocument();
    if (!CanQuickGate()) return false;
    // The densest cell from channel 10 on (lowest x, then lowest y, wins a tie).
    const map2p::MapPeak densest = map2p::FindMapPeak(doc->m_pHistData->Histogram2D, 10);
    const int maxX = densest.x, maxY = densest.y;
    if (maxX == 0) {
        // An empty map gives the line no direction.
        platform::ShowMessage("The map holds no events from channel 10 on: the quick gate cannot be placed.");
        return false;
    }
    const int n = 128;
    const int m = n / 10;
    g_nPlotMargin = m;
    const double span = n + 2 * m;
    const double r = width(), bc = height(), h = g_fPageHeight > 0 ? g_fPageHeight : 1.0;
    g_rcQuickGate = CRect(static_cast<int>(r * m / span), static_cast<int>((h - (128 + m) * h / span) * bc / h),
                          static_cast<int>(r * (m + 128) / span), static_cast<int>((h - m * h / span) * bc / h));
    doc->m_bRegionChanged = 1;
    const float q = static_cast<float>(maxX * 128) / static_cast<float>(maxY);
    // A level above the map (a peak far up the Y axis) is the map's top edge.
    const int level = std::clamp(static_cast<int>((83.2f / q) * 128.0f), 0, n);
    g_nQuickGateLevel = level;
    g_nQuickGateCornerY = static_cast<int>((h - (level + m) * h / span) * bc / h);
    g_bQuickGateMode = 1;
    update();
    return true;
}

void CTarlonView::MapDrawingCommands() {
    using platform::CCmdUI;
    const auto twoP = [this] { return GetDocument() && IsTwoParameterWindow(GetDocument()->m_nMode); };
    const auto oneP = [this] { return GetDocument() && IsOneParameterWindow(GetDocument()->m_nMode); };
    // A gate is drawn only for a gating window in use, and only while the window has none.
    const auto gating = [] { return TarlonApp().m_nGatingDialogState == 0 || TarlonApp().m_nGatingDialogState == 1; };
    MapCommand(cmd::ID_ADD_2P_REGION, [this] { OnAdd2PRegion(); }, [twoP](CCmdUI& ui) { ui.Enable(twoP()); });
    MapCommand(cmd::ID_QUICK_GATE, [this] { OnQuickGate(); }, [this](CCmdUI& ui) { ui.Enable(CanQuickGate()); });
    MapCommand(cmd::ID_SET_1P_REGION, [this] { OnSetRegionOn1P(); }, [oneP](CCmdUI& ui) { ui.Enable(oneP()); });
    MapCommand(
        cmd::ID_DRAW_2P_GATE, [this] { OnDraw2PGate(); },
        [this, twoP, gating](CCmdUI& ui) {
            ui.Enable(twoP() && gating() && GetDocument()->m_pRegionStats->R2Count[0] < 0);
            // Once Parameter Selection has closed the window's gate is fixed: say how to get the
            // command back.
            if (twoP() && !gating()) ui.SetDisabledHint(kDraw2PGateHint);
        });
    MapCommand(
        cmd::ID_SET_1P_GATE, [this] { OnSetGateOn1P(); },
        [this, oneP, gating](CCmdUI& ui) {
            ui.Enable(oneP() && gating() && GetDocument()->m_pRegionStats->R1Count[0] < 0);
        });
}

QPoint CTarlonView::MapChannels(int x, int y, const CTarlonDoc* doc) const {
    const int n = Map2PSize(doc);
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
    // The last vertex is this view's own, so a window without a gate index (a correlated map
    // opened from its file, a subtraction result) takes its polygons as a gate window does.
    if (!doc || !IsTwoParameterWindow(doc->m_nMode)) return true;
    if (g_bQuickGateMode) return true;
    const QPoint c = MapChannels(x, y, doc);
    if (std::abs(c.x() - m_ptLastVertex.x()) < 2 && std::abs(c.y() - m_ptLastVertex.y()) < 2) return false;
    m_ptLastVertex = c;
    return true;
}
