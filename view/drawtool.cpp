/*
 * Turns mouse presses, moves and releases on a view into selecting, moving, resizing and drawing
 * objects of its document. The tools share one set of static drag state: a press sets the mode,
 * the handle and the start points, moves read and advance them, and the release finishes the drag.
 * The rectangle and polygon tools put a new object into the document at the press, then set the
 * size mode and a handle and hand their moves to the select tool, which does the dragging. Client
 * points serve the net and the click test, logical points the objects. As the state is static, one
 * drag at a time can run over all views.
 */
#include "view/drawtool.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "view/drawobj.h"
#include "view/tarlonview.h"

using platform::CRect;

int CDrawTool::c_nCurrentShape = kShapeSelect;
int CDrawTool::c_nSelectMode = kSelectNone;
// Handle number as HitTest gives it, 0 for none. A move outside net and move mode drags this
// handle whenever it is not 0, so a press that starts no drag has to clear it.
int CDrawTool::c_nDragHandle = 0;
unsigned CDrawTool::c_nDownFlags = 0;
QPoint CDrawTool::c_ptDown;
QPoint CDrawTool::c_ptLast;
// Logical twin of c_ptLast: each move takes its offset from here and then advances it, so a press
// that starts a drag must set it first.
QPoint CSelectTool::c_ptLastLogical;
int CSelectTool::c_bSized = 0;

namespace {

// A function-local static exists from its first use, so a tool constructor can register itself at
// any time during start-up. The list holds plain pointers and does not own the tools.
std::vector<CDrawTool*>& Registry() {
    static std::vector<CDrawTool*> tools;
    return tools;
}


// No null check is needed, since FindTool builds the tools first and a select tool is among them.
CSelectTool& SelectTool() { return *static_cast<CSelectTool*>(CDrawTool::FindTool(kShapeSelect)); }

// Works on a copy because ClientToLogical changes the point it is given.
QPoint Logical(CTarlonView* view, const QPoint& point) {
    QPoint p = point;
    view->ClientToLogical(p);
    return p;
}

// Orders the edges, so a net can be dragged in any direction: (50,80) and (20,30) give left 20,
// top 30, right 50, bottom 80.
CRect NetRect(const QPoint& a, const QPoint& b) {
    CRect r(a.x(), a.y(), b.x(), b.y());
    r.NormalizeRect();
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registry and the base tool
// ---------------------------------------------------------------------------------------------

CDrawTool::CDrawTool(int shape) : m_nShape(shape) { Registry().push_back(this); }

// The tool constructors fill the list through Registry(). They must not call Tools() or FindTool,
// which would re-enter the initialisation of `built` while it is still running.
const std::vector<CDrawTool*>& CDrawTool::Tools() {
    // One tool of each code, for the life of the program, in the order FindTool walks them.
    static const bool built = [] {
        static CSelectTool select;
        static CRectTool line(kShapeLine), rect(kShapeRect), round(kShapeRoundRect), ellipse(kShapeEllipse);
        static CPolyTool poly;
        return true;
    }();
    (void)built;
    return Registry();
}

// The first tool with the code wins; a code outside 0 to 5, such as 6, gives null unless another
// tool was registered for it.
CDrawTool* CDrawTool::FindTool(int shape) {
    for (CDrawTool* tool : Tools()) {
        if (tool->m_nShape == shape) return tool;
    }
    return nullptr;
}

void CDrawTool::OnLButtonDown(CTarlonView* view, unsigned flags, const QPoint& point) {
    const CTarlonDoc* doc = view->GetDocument();
    const int mode = doc ? doc->m_nMode : 0;
    // A rectangle in a two-parameter region window, or a polygon in a one-parameter window, is
    // not drawn.
    if ((c_nCurrentShape == kShapeRect && mode == kMode2PRegion) ||
        (c_nCurrentShape == kShapePoly && IsOneParameterWindow(mode))) {
        return;
    }
    view->SetCapture();
    c_nDownFlags = flags;
    // Both points start equal, so the first net erased by a move is the empty one drawn at the
    // press, and a release at this very point counts as a click.
    c_ptDown = c_ptLast = point;
}

void CDrawTool::OnLButtonDblClk(CTarlonView*, unsigned, const QPoint&) {}

void CDrawTool::OnLButtonUp(CTarlonView* view, unsigned, const QPoint& point) {
    const CTarlonDoc* doc = view->GetDocument();
    // The press took no capture in this case, so there is none to release.
    if (c_nCurrentShape == kShapeRect && doc && doc->m_nMode == kMode2PRegion) return;
    view->ReleaseCapture();
    // Only a release on the exact press point goes back to the select tool here; after a real drag
    // the current tool stays.
    if (point == c_ptDown) c_nCurrentShape = kShapeSelect;
}

void CDrawTool::OnMouseMove(CTarlonView* view, unsigned, const QPoint& point) {
    c_ptLast = point;
    view->SetToolCursor(Qt::ArrowCursor);
}

// ---------------------------------------------------------------------------------------------
// Select tool
// ---------------------------------------------------------------------------------------------

CSelectTool::CSelectTool() : CDrawTool(kShapeSelect) {}

// Tries a handle first, then an object, then an empty spot, so a handle wins over whatever object
// lies beneath it. The mode found here decides what the following moves and the release do.
void CSelectTool::OnLButtonDown(CTarlonView* view, unsigned flags, const QPoint& point) {
    const QPoint local = Logical(view, point);
    CTarlonDoc* doc = view->GetDocument();
    c_nSelectMode = kSelectNone;

    // On a handle of the one selected object: resize it.
    if (view->Selection().size() == 1) {
        c_nDragHandle = view->Selection().front()->HitTest(local, view, true);
        if (c_nDragHandle != 0) c_nSelectMode = kSelectSize;
    }
    if (c_nSelectMode == kSelectNone && doc) {
        if (CDrawObj* obj = doc->ObjectAt(local)) {
            c_nSelectMode = kSelectMove;
            if (IsOneParameterWindow(doc->m_nMode)) doc->m_n1PRegionEdit = 0;
            // An object that is already selected keeps the selection as it is, so a group can be
            // dragged by any of its members.
            if (!view->IsSelected(obj)) view->SelectDrawObject(obj, (flags & MK_SHIFT) != 0);
            if (flags & MK_CONTROL) view->CloneSelection();
        } else {
            // An empty spot: a net selection.
            if (!(flags & MK_SHIFT)) view->SelectDrawObject(nullptr);
            c_nSelectMode = kSelectNet;
            view->DrawFocusRect(NetRect(point, point));
            if (IsOneParameterWindow(doc->m_nMode)) doc->m_n1PRegionEdit = -1;
        }
    }
    c_ptLastLogical = local;
    CDrawTool::OnLButtonDown(view, flags, point);
}

// With Shift the object under the pointer is deselected. Otherwise the position is not tested: the
// one selected object is opened, and with none or several selected nothing opens.
void CSelectTool::OnLButtonDblClk(CTarlonView* view, unsigned flags, const QPoint& point) {
    if (flags & MK_SHIFT) {
        const CTarlonDoc* doc = view->GetDocument();
        if (CDrawObj* obj = doc ? doc->ObjectAt(Logical(view, point)) : nullptr) view->DeselectDrawObject(obj);
    } else if (view->Selection().size() == 1) {
        view->Selection().front()->OnOpen(view);
    }
    CDrawTool::OnLButtonDblClk(view, flags, point);
}

// The drawing tools call this too, to drag the handle of their new object. `current` is false
// then, which keeps their own cursor in place and leaves c_bSized alone.
void CSelectTool::OnMouseMove(CTarlonView* view, unsigned flags, const QPoint& point) {
    const bool current = c_nCurrentShape == kShapeSelect;
    if (!view->HasCapture()) {
        // Hovering over a handle of the one selected object shows the cross.
        if (current && view->Selection().size() == 1 &&
            view->Selection().front()->HitTest(Logical(view, point), view, true) != 0) {
            view->SetToolCursor(Qt::CrossCursor);
            return;
        }
        if (current) CDrawTool::OnMouseMove(view, flags, point);
        return;
    }

    if (c_nSelectMode == kSelectNet) {
        view->DrawFocusRect(NetRect(c_ptDown, c_ptLast));  // erase the last net
        // The order matters: the old net is drawn again from c_ptLast before the base call below
        // replaces that point with the new one.
        view->DrawFocusRect(NetRect(c_ptDown, point));
        CDrawTool::OnMouseMove(view, flags, point);
        return;
    }

    const QPoint local = Logical(view, point);
    // The offset since the previous move, not since the press: from (100,200) to (130,190) it is
    // (30,-10), and every selected object shifts by that much.
    const QPoint delta = local - c_ptLastLogical;
    CTarlonDoc* doc = view->GetDocument();
    // A copy, so the loop keeps valid iterators even if moving an object changes the view's
    // selection.
    const std::list<CDrawObj*> selected = view->Selection();
    for (CDrawObj* obj : selected) {
        if (c_nSelectMode == kSelectMove) {
            // Dragging a region's object makes its slot the current one. An object found in no
            // slot leaves the current region unchanged.
            if (doc && doc->m_nMode < kMode1PGate) {
                for (int j = 0; j < kRegionSlots; ++j) {
                    if (doc->m_pP2Regions[j] == obj) {
                        doc->Current_P2Region = j;
                        break;
                    }
                }
            } else if (doc && doc->m_nMode == kMode1PGate) {
                for (int j = 0; j < kRegionSlots; ++j) {
                    if (doc->m_pP1Regions[j] == obj) {
                        doc->m_nCurrentP1Region = j;
                        break;
                    }
                }
            }
            CRect position = obj->m_rcPosition;
            position.OffsetRect(delta.x(), delta.y());
            obj->MoveTo(position, view);
            if (doc) doc->m_n1PRegionEdit = 1;
        } else if (c_nDragHandle != 0) {
            obj->MoveHandleTo(c_nDragHandle, local, view, false);
        }
    }
    c_ptLastLogical = local;
    // Returns before the base call, which would replace the handle's cursor with the arrow.
    if (c_nSelectMode == kSelectSize && current && !selected.empty()) {
        c_ptLast = point;
        view->SetHandleCursor(selected.front()->GetHandleCursor(c_nDragHandle));
        c_bSized = 1;
        return;
    }
    c_ptLast = point;
    if (current) CDrawTool::OnMouseMove(view, flags, point);
}

void CSelectTool::OnLButtonUp(CTarlonView* view, unsigned flags, const QPoint& point) {
    // Has to be tested before the base call at the end, which releases the capture.
    if (view->HasCapture()) {
        CTarlonDoc* doc = view->GetDocument();
        if (c_nSelectMode == kSelectNet) {
            // Uses c_ptLast rather than the release point, because the net on the screen was last
            // drawn to there and only the same rectangle erases it.
            const CRect net = NetRect(c_ptDown, c_ptLast);
            view->DrawFocusRect(net);
            view->SelectWithinRect(net, true);
            if (doc) doc->m_n1PRegionEdit = -1;
        } else if (c_nSelectMode != kSelectNone) {
            // A resize only raises c_bSized while it runs; the document's edit flag follows here,
            // once, in a one-parameter window. A move has set that flag already.
            if (doc && IsOneParameterWindow(doc->m_nMode) && c_bSized) doc->m_n1PRegionEdit = 1;
            c_bSized = 0;
            if (doc) doc->UpdateAllViews(view, 0, nullptr);
        }
    }
    CDrawTool::OnLButtonUp(view, flags, point);
}

// ---------------------------------------------------------------------------------------------
// Rectangle tool
// ---------------------------------------------------------------------------------------------

CRectTool::CRectTool(int shape) : CDrawTool(shape) {}

// Adds a marker of no size at the press point and leaves it in size mode with handle 1, so that
// the select tool's move code stretches it. The document keeps the object once Add succeeds; if
// Add refuses it, it is still this method's to delete.
void CRectTool::OnLButtonDown(CTarlonView* view, unsigned flags, const QPoint& point) {
    CDrawTool::OnLButtonDown(view, flags, point);
    const QPoint local = Logical(view, point);
    CTarlonDoc* doc = view->GetDocument();
    auto* obj = new CDrawRect(CRect(local.x(), local.y(), local.x(), local.y()));
    static constexpr int kShapeOfTool[] = {0, 3, 0, 1, 2};
    // Turns the tool code into the marker's shape number: 1 gives 3, 2 gives 0, 3 gives 1 and 4
    // gives 2. Any other code is read as 2 and gives 0.
    obj->m_nRectShape = kShapeOfTool[m_nShape >= 1 && m_nShape <= 4 ? m_nShape : 2];
    if (!doc || !doc->Add(obj, false)) {
        // The window takes no marker: nothing is drawn and nothing is left behind, and the drag
        // that follows moves no handle of an object selected before.
        delete obj;
        c_nSelectMode = kSelectNone;
        c_nDragHandle = 0;
        return;
    }
    view->SelectDrawObject(obj);
    c_nSelectMode = kSelectSize;
    c_nDragHandle = 1;
    CSelectTool::c_ptLastLogical = local;
}

void CRectTool::OnLButtonUp(CTarlonView* view, unsigned flags, const QPoint& point) {
    if (point == c_ptDown) {
        // A click without a drag leaves no marker; it selects as the select tool does.
        CTarlonDoc* doc = view->GetDocument();
        // Size mode shows that the press did add a marker. A refused press left kSelectNone, so an
        // object selected earlier is not removed by mistake.
        if (doc && c_nSelectMode == kSelectSize && !view->Selection().empty()) {
            CDrawObj* obj = view->Selection().back();
            doc->Remove(obj);
            obj->Remove();
        }
        // Comes after the removal, so the hit test cannot find the empty marker. It sets a new
        // mode, which the select tool's release below then completes.
        SelectTool().OnLButtonDown(view, flags, point);
    } else if (c_nSelectMode == kSelectSize && !view->Selection().empty()) {
        // The marker is kept well-formed (left of right, top above bottom) whichever way it was
        // drawn, so its edges mean what they say when it is moved against the plot border.
        CDrawObj* obj = view->Selection().back();
        CRect& r = obj->m_rcPosition;
        if (r.left > r.right) std::swap(r.left, r.right);
        // The logical page has y upwards, so top must be the larger number: left 100, right 40,
        // top 200, bottom 500 become 40, 100, 500, 200. NormalizeRect would order top and bottom
        // the other way.
        if (r.top < r.bottom) std::swap(r.top, r.bottom);
        view->InvalidateDrawObject(obj);
    }
    g_bResync1PRegions = 1;
    SelectTool().OnLButtonUp(view, flags, point);
}

void CRectTool::OnMouseMove(CTarlonView* view, unsigned flags, const QPoint& point) {
    view->SetToolCursor(Qt::CrossCursor);
    SelectTool().OnMouseMove(view, flags, point);
}

// ---------------------------------------------------------------------------------------------
// Polygon tool
// ---------------------------------------------------------------------------------------------

CPolyTool::CPolyTool() : CDrawTool(kShapePoly) {}

// Null drops whatever polygon is being drawn. The pointer is only compared, never followed, and
// nothing is deleted here.
void CPolyTool::Forget(const void* obj) {
    auto* tool = static_cast<CPolyTool*>(FindTool(kShapePoly));
    if (tool && (obj == nullptr || tool->m_pNewPolygon == obj)) tool->m_pNewPolygon = nullptr;
}

// The first press creates the polygon, and each later one fixes the moving end and adds a new one.
// The capture is kept between presses, so the end follows the pointer with the button up.
void CPolyTool::OnLButtonDown(CTarlonView* view, unsigned flags, const QPoint& point) {
    CDrawTool::OnLButtonDown(view, flags, point);
    const QPoint local = Logical(view, point);
    CTarlonDoc* doc = view->GetDocument();
    if (!doc) return;

    if (!m_pNewPolygon) {
        view->SetCapture();
        auto* poly = new CDrawPoly(CRect(local.x(), local.y(), local.x(), local.y()));
        if (!doc->Add(poly, false)) {
            delete poly;
            view->ReleaseCapture();
            return;
        }
        m_pNewPolygon = poly;
        view->SelectDrawObject(poly);
        poly->AddPoint(local, view);
        // The closing double-click gives the polygon a region slot only if this is still 1.
        doc->m_n2PRegionEdit = 1;
        // In this mode the first press adds no moving end; the points come from moves with the
        // button held.
        if (g_bQuickGateMode) {
            c_nSelectMode = kSelectSize;
            c_nDragHandle = poly->GetHandleCount();
            CSelectTool::c_ptLastLogical = local;
            return;
        }
    } else if (m_pNewPolygon->m_nPointCount > 0 && local == m_pNewPolygon->m_pPoints[0]) {
        // A press on the first point closes the polygon without a slot.
        view->ReleaseCapture();
        CDrawPoly* poly = m_pNewPolygon;
        // Takes off the end that followed the pointer back to the first point. If fewer than two
        // points remain, the polygon is removed altogether.
        poly->DropLastPoint();
        if (poly->m_nPointCount < 2) {
            doc->Remove(poly);
            poly->Remove();
        } else {
            view->InvalidateDrawObject(poly);
        }
        m_pNewPolygon = nullptr;
        c_nCurrentShape = kShapeSelect;
        return;
    }

    // The next point, one unit right so that two points never coincide; it follows the pointer
    // until the next press.
    m_pNewPolygon->AddPoint(local + QPoint(1, 0), view);
    c_nSelectMode = kSelectSize;
    // Read after AddPoint, so that the count includes the new point and the drag takes hold of the
    // last handle.
    c_nDragHandle = m_pNewPolygon->GetHandleCount();
    CSelectTool::c_ptLastLogical = local;
}

void CPolyTool::OnMouseMove(CTarlonView* view, unsigned flags, const QPoint& point) {
    if (m_pNewPolygon && (flags & MK_LBUTTON)) {
        // Freehand: every move with the button held adds a point (close ones are refused).
        const QPoint local = Logical(view, point);
        m_pNewPolygon->AddPoint(local, view);
        // Keeps the last handle as the dragged one, so once the button is up the select tool goes
        // on from the newest point.
        c_nDragHandle = m_pNewPolygon->GetHandleCount();
        CSelectTool::c_ptLastLogical = local;
        c_ptLast = point;
        view->SetToolCursor(Qt::ClosedHandCursor);
        return;
    }
    view->SetToolCursor(Qt::CrossCursor);
    SelectTool().OnMouseMove(view, flags, point);
}

// Deliberately does nothing: the base release would give up the capture after each click and, with
// the pointer still on the press point, switch to the select tool in the middle of the polygon.
void CPolyTool::OnLButtonUp(CTarlonView*, unsigned, const QPoint&) {}

void CPolyTool::OnLButtonDblClk(CTarlonView* view, unsigned, const QPoint&) {
    if (!m_pNewPolygon) return;
    view->ReleaseCapture();
    CDrawPoly* poly = m_pNewPolygon;
    CTarlonDoc* doc = view->GetDocument();

    // The moving end the press added (on the last point or one unit right of it) goes.
    const int n = poly->m_nPointCount;
    // A list ending in (50,40), (51,40) loses the last point. A list of two is left alone, so it
    // does not shrink to a single point.
    if (n > 2) {
        const QPoint last = poly->m_pPoints[n - 1];
        const QPoint before = poly->m_pPoints[n - 2];
        if (last == before || last == before + QPoint(1, 0)) {
            poly->DropLastPoint();
            view->InvalidateDrawObject(poly);
        }
    }

    if (doc && doc->m_n2PRegionEdit == 1) {
        const int slot = view->FindFree2PRegionSlot(doc);
        // Without a free slot the polygon stays in the document and the drawing still ends below;
        // it just belongs to no region.
        if (slot < 0) {
            char text[96];
            std::snprintf(text, sizeof text, "Can't find available P2Region for this new PolyObject, i=%d", slot);
            platform::ShowMessage(text);
        } else {
            doc->m_pP2Regions[slot] = poly;
            doc->Current_P2Region = slot;
            // The slot is taken from now on, before the region set-up counts its events.
            if (doc->m_pRegionStats->R2Count[slot] < 0) doc->m_pRegionStats->R2Count[slot] = 0;
            // The slot's copy is made large enough for the polygon before the points go in.
            if (QPoint* copy = doc->EnsureVertexCopy(slot, std::max(poly->m_nPointCount, poly->m_nPointCapacity))) {
                // Points and count are written together, and only when there is room for them. The
                // room asked for covers the polygon's capacity as well: 5 points with a capacity
                // of 10 ask for 10.
                std::copy(poly->m_pPoints, poly->m_pPoints + poly->m_nPointCount, copy);
                doc->PolyObject_Vertex_Count[slot] = poly->m_nPointCount;
            }
        }
    }
    // Cleared whether or not a slot was found, so the next polygon press starts a new object
    // instead of extending this one.
    m_pNewPolygon = nullptr;
    c_nCurrentShape = kShapeSelect;
}
