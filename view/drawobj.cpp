/*
 * Holds the shapes that mark regions in a plot: an upright range marker, a polygon and an embedded
 * item, with the dialog for their outline and fill and the storing and loading of shape lists. A
 * drag reaches MoveHandleTo or MoveTo, which change the geometry, ask for a repaint and flag the
 * document as changed; region shapes move only while the application's m_bRegionDrawing is on.
 * Shapes are tied to the document by slot numbers, and each kind of region has its own slot arrays
 * there. Loading takes two steps: Serialize reads a record into the object, then ApplyLoaded
 * claims the slot and has the region's statistics counted. Positions are logical units with y
 * growing upward, so an upright marker has its top above its bottom.
 */
#include "view/drawobj.h"

#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <memory>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "view/cntritem.h"
#include "view/tarlonview.h"

using platform::ArchiveError;
using platform::CArchive;
using platform::CRect;

// Indexed by a document's m_n2PGateIndex, which has to be checked against 0 to 4 first. A positive
// entry makes CDrawPoly::ApplyLoaded put the gate's inner corner back at g_nQuickGateLevel.
int g_bQuickGate2P[5] = {};
// Counted in channels of the 128-channel map: ApplyLoaded stores it unchanged as a vertex's Y and
// scales it to logical units for the polygon's point.
int g_nQuickGateLevel = 0;
// ApplyLoaded sets this to 1 when it has placed a quick gate's corner at the level, and to 0 when
// the polygon it claims a slot for is no such gate.
int g_bQuickGateLevelSet = 0;
int g_bQuickGateMode = 0;

// Built on the first call and shared by later ones. The factories hand out bare new objects, which
// LoadDrawObjects takes over and frees if loading fails.
const platform::ClassRegistry& DrawObjectClasses() {
    static const platform::ClassRegistry registry = [] {
        platform::ClassRegistry r;
        r.Add("CDrawRect", 0, [] { return new CDrawRect(); });
        r.Add("CDrawPoly", 0, [] { return new CDrawPoly(); });
        return r;
    }();
    return registry;
}

namespace {

// Slot numbers come from files and from document fields that hold -1 for "no region", so they pass
// through here before they index a slot array.
bool ValidSlot(int slot) { return slot >= 0 && slot < kRegionSlots; }

// A cell-cycle document shows no editable objects unless the four-region mode is on.
bool FrozenInDnaWindow(const CTarlonDoc* doc) { return doc && doc->m_nMode == kModeDnaHistogram && !doc->m_bQuadMode; }

// The pen's thickness is the x part of the stored width; the y part is kept in the record but has
// no effect on drawing.
platform::Pen PenOf(const LogPenRec& p) { return platform::Pen{p.style, p.width.x(), p.color}; }
platform::Brush BrushOf(const LogBrushRec& b) {
    platform::Brush brush;
    brush.style = b.style;
    brush.color = b.color;
    brush.hatch = b.hatch;
    return brush;
}

// Works on a copy, so the caller's rectangle keeps its own orientation. In the result top is the
// smaller y, the reverse of an upright marker.
CRect Normalized(CRect r) {
    r.NormalizeRect();
    return r;
}

// Qt's path shapes and intersection tests expect a width and height that are not negative, hence
// the ordering of the edges first.
QRectF ToRectF(const CRect& r) {
    const CRect n = Normalized(r);
    return QRectF(n.left, n.top, n.right - n.left, n.bottom - n.top);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CDrawObj
// ---------------------------------------------------------------------------------------------

CDrawObj::CDrawObj(const CRect& position) : m_rcPosition(position) {}

// Handles run round the rectangle from the top-left corner: odd numbers are corners, even numbers
// the middles of edges, and any other number gives the centre. With left 100 and right 301 the
// middle x is 100 + 201 / 2 = 200.
QPoint CDrawObj::GetHandle(int handle) const {
    const CRect& r = m_rcPosition;
    const int cx = r.left + r.Width() / 2;
    const int cy = r.top + r.Height() / 2;
    switch (handle) {
        case 1: return {r.left, r.top};
        case 2: return {cx, r.top};
        case 3: return {r.right, r.top};
        case 4: return {r.right, cy};
        case 5: return {r.right, r.bottom};
        case 6: return {cx, r.bottom};
        case 7: return {r.left, r.bottom};
        case 8: return {r.left, cy};
        default: return {cx, cy};
    }
}

// Handles that face each other differ by 4 and share a cursor, such as 3 and 7 on the rising
// diagonal.
HandleCursor CDrawObj::GetHandleCursor(int handle) const {
    switch (handle) {
        case 1:
        case 5: return HandleCursor::SizeNWSE;
        case 2:
        case 6: return HandleCursor::SizeNS;
        case 3:
        case 7: return HandleCursor::SizeNESW;
        case 4:
        case 8: return HandleCursor::SizeWE;
        default: return HandleCursor::Arrow;
    }
}

// With a view the box is 6 pixels square on the screen at any zoom, because it is built in client
// pixels and then converted back. Without one it is 6 logical units square, with top above bottom
// as HitTest needs.
CRect CDrawObj::GetHandleRect(int handle, CTarlonView* view) const {
    QPoint p = GetHandle(handle);
    if (!view) return CRect(p.x() - 3, p.y() + 3, p.x() + 3, p.y() - 3);
    view->LogicalToClient(p);
    CRect r(p.x() - 3, p.y() - 3, p.x() + 3, p.y() + 3);
    view->ClientToLogicalRect(r);  // left <= right, bottom <= top
    return r;
}

// The result depends on the selected flag: for a selected object it is the number of the handle
// hit, or 0; otherwise it is 1 inside the position rectangle and 0 outside.
int CDrawObj::HitTest(QPoint p, CTarlonView* view, bool selected) {
    // Left and top edges belong to the rectangle, right and bottom do not, with y growing upward.
    // Left 10, right 20, top 40 and bottom 30 hold x from 10 to 19 and y from 31 to 40.
    const auto holds = [&p](const CRect& r) {
        return r.left <= p.x() && p.x() < r.right && r.bottom < p.y() && p.y() <= r.top;
    };
    if (selected) {
        const int n = GetHandleCount();
        // On a small object the handle boxes overlap, and the lowest number wins.
        for (int h = 1; h <= n; ++h) {
            if (holds(GetHandleRect(h, view))) return h;
        }
        return 0;
    }
    return holds(m_rcPosition) ? 1 : 0;
}

// Both rectangles are put in order first, so either orientation will do. Touching edges do not
// count: spans 0 to 10 and 10 to 20 give 10 < 10, which is false, and a rectangle without width or
// height meets nothing.
bool CDrawObj::Intersects(const CRect& rect) const {
    const CRect a = Normalized(m_rcPosition);
    const CRect b = Normalized(rect);
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

void CDrawObj::Draw(platform::DeviceContext&, CTarlonDoc*, int, CTarlonView*) {}

// Painting the handles also changes state: an object found among the document's polygon slots
// becomes the current region, and this happens even where the handles themselves are not shown.
// States other than 1 and 2 do neither.
void CDrawObj::DrawTracker(platform::DeviceContext& dc, CTarlonDoc* doc, int state) {
    if (state != 1 && state != 2) return;
    if (!FrozenInDnaWindow(doc)) {
        const int n = GetHandleCount();
        for (int h = 1; h <= n; ++h) {
            const QPoint p = GetHandle(h);
            dc.FillRect(CRect(p.x() - 45, p.y() + 45, p.x() + 45, p.y() - 45).ToQRect(), platform::SolidBrush(0));
        }
    }
    // A selected region polygon is the document's current two-parameter region.
    if (!doc) return;
    // The match is by address, so a range marker or a polygon without a slot finds nothing and
    // leaves the current region as it was.
    for (int j = 0; j < kRegionSlots; ++j) {
        if (doc->m_pP2Regions[j] == this) {
            doc->Current_P2Region = j;
            TarlonApp().m_nCurrent2PRegion = j;
            break;
        }
    }
}

// A known view repaints the object itself; without one the request goes through the document to
// its views.
void CDrawObj::InvalidateIn(CTarlonView* view) {
    if (view) {
        view->InvalidateDrawObject(this);
    } else {
        Invalidate();
    }
}

// The null sender means that no view is left out of the update; the object goes along as the hint
// so that a view can limit its repaint.
void CDrawObj::Invalidate() {
    if (m_pOwnerDoc) m_pOwnerDoc->UpdateAllViews(nullptr, UPDATE_HINT_OBJECT, this);
}

// While g_bSuppressSavePrompt is set this passes false to the document rather than skipping the
// call.
void CDrawObj::MarkModified() const {
    if (m_pOwnerDoc) m_pOwnerDoc->SetModifiedFlag(g_bSuppressSavePrompt == 0);
}

// Handle drags of rectangles end here too, through MoveHandleTo. Nothing happens while region
// drawing is off, in a frozen window, or when the position is unchanged, so such calls do not mark
// the document as modified.
void CDrawObj::MoveTo(const CRect& position, CTarlonView* view) {
    if (!TarlonApp().m_bRegionDrawing) return;
    CTarlonDoc* doc = view ? view->GetDocument() : m_pOwnerDoc;
    if (FrozenInDnaWindow(doc) || position == m_rcPosition) return;

    // The repaint is asked for before and after the change: the first call covers the place the
    // object leaves, the second the place it ends up in once clamped.
    InvalidateIn(view);
    // A move keeps the size; a handle drag changes it.
    const bool shifted = position.Width() == m_rcPosition.Width() && position.Height() == m_rcPosition.Height();
    m_rcPosition = position;
    if (doc && (IsOneParameterWindow(doc->m_nMode) || (doc->m_nMode == kModeDnaHistogram && doc->m_bQuadMode))) {
        // A range marker stays inside the plot area of its window: the edge that would leave it
        // stops at the plot's border. A marker being moved keeps its size there (the other edge
        // stops with it), so that dragging on past the border never turns it over.
        const double w = g_fPageWidth;
        const double h = g_fPageHeight;
        // The band under the plot holds the statistics and is not part of the plot; without a view
        // its height is unknown and counts as 0.
        const double m = view ? view->m_n1PBandHeight : 0;
        // The plot runs from 10 to 110 of 120 parts of the page. A page 12000 wide gives limits of
        // 1000 and 11000.
        const double xmin = w / 120 * 10, xmax = w / 120 * 110;
        const double ymin = (h - m) / 120 * 10 + m, ymax = h / 120 * 110;
        // Edges are told apart by value and not by name, so this works for top and bottom, where
        // top is the larger. With limits 1000 and 11000, a marker moved to 800..1800 becomes
        // 1000..2000, while one resized to 800..1800 becomes 1000..1800.
        const auto clampPair = [shifted](int& a, int& b, double lo, double hi) {
            // These are references, so the changes below reach the rectangle's own edges.
            int& low = a <= b ? a : b;
            int& high = a <= b ? b : a;
            const int span = high - low;
            if (low < lo) {
                low = static_cast<int>(lo);
                // The far edge is also held to its limit: a marker wider than the plot ends up
                // spanning it exactly.
                if (shifted) high = std::min(low + span, static_cast<int>(hi));
            }
            if (high > hi) {
                high = static_cast<int>(hi);
                if (shifted) low = std::max(high - span, static_cast<int>(lo));
            }
        };
        clampPair(m_rcPosition.left, m_rcPosition.right, xmin, xmax);
        clampPair(m_rcPosition.top, m_rcPosition.bottom, ymin, ymax);
    }
    InvalidateIn(view);
    MarkModified();
    if (doc) doc->m_bRegionChanged = 1;
}

void CDrawObj::OffsetPosition(int, int, CTarlonView*) {}

// Replaces just the edges that belong to the handle, such as right and top for handle 3, and
// leaves the checks, clamping and repaint to MoveTo. The edges are not reordered, so a handle
// dragged past its opposite side gives a turned-over rectangle.
void CDrawObj::MoveHandleTo(int handle, QPoint p, CTarlonView* view, bool) {
    CRect r = m_rcPosition;
    switch (handle) {
        case 1: r.left = p.x(); r.top = p.y(); break;
        case 2: r.top = p.y(); break;
        case 3: r.right = p.x(); r.top = p.y(); break;
        case 4: r.right = p.x(); break;
        case 5: r.right = p.x(); r.bottom = p.y(); break;
        case 6: r.bottom = p.y(); break;
        case 7: r.left = p.x(); r.bottom = p.y(); break;
        case 8: r.left = p.x(); break;
        default: return;
    }
    MoveTo(r, view);
}

// The fill choice has two effects: here it sets this object's own brush flag, while the dialog's
// OnOK has by then changed the fill setting of the whole document.
void CDrawObj::OnOpen(CTarlonView* view) {
    CTarlonDoc* doc = view ? view->GetDocument() : m_pOwnerDoc;
    CRectDlg dlg(doc);
    // A weight of 0 stands for an outline that is switched off, both going into the dialog and
    // coming back.
    dlg.m_nOutlineWeight = m_bPenOn ? m_logPen.width.x() : 0;
    if (dlg.DoModal() != platform::IDOK) return;
    m_bBrushOn = dlg.m_bFillNone ? 0 : 1;
    m_bPenOn = dlg.m_nOutlineWeight != 0 ? 1 : 0;
    // A weight of 0 leaves the stored width alone, so the pen record does not lose it while the
    // outline is off.
    if (m_bPenOn) m_logPen.width = QPoint(dlg.m_nOutlineWeight, dlg.m_nOutlineWeight);
    Invalidate();
    MarkModified();
}

// Copies the pen and brush with their on/off flags and nothing else: position, slot and owner are
// left to the Clone methods that call this.
void CDrawObj::CopyStyleTo(CDrawObj& copy) const {
    copy.m_bPenOn = m_bPenOn;
    copy.m_logPen = m_logPen;
    copy.m_bBrushOn = m_bBrushOn;
    copy.m_logBrush = m_logBrush;
}

// The copy goes into the document's list when a document is given; with a null document the caller
// is the one holder of the returned object.
CDrawObj* CDrawObj::Clone(CTarlonDoc* doc) {
    auto* copy = new CDrawObj(m_rcPosition);
    CopyStyleTo(*copy);
    if (doc) doc->Add(copy, true);
    return copy;
}

// The order and widths of these fields are the stored format, and the reading half has to mirror
// the writing half exactly. Derived classes call this first and append their own fields.
void CDrawObj::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(m_rcPosition.left);
        ar.WriteI32(m_rcPosition.top);
        ar.WriteI32(m_rcPosition.right);
        ar.WriteI32(m_rcPosition.bottom);
        ar.WriteU16(static_cast<uint16_t>(m_bPenOn));
        ar.WriteU32(m_logPen.style);
        ar.WriteI32(m_logPen.width.x());
        ar.WriteI32(m_logPen.width.y());
        ar.WriteU32(m_logPen.color);
        ar.WriteU16(static_cast<uint16_t>(m_bBrushOn));
        ar.WriteU32(m_logBrush.style);
        ar.WriteU32(m_logBrush.color);
        ar.WriteU32(m_logBrush.hatch);
        return;
    }
    // The objects belong to the archive's document.
    m_pOwnerDoc = static_cast<CTarlonDoc*>(ar.m_pDocument);
    // ApplyLoaded needs the owner set here to reach the region slots, so a record read without a
    // document is refused at once.
    if (!m_pOwnerDoc) throw ArchiveError("draw object without a document");
    m_rcPosition.left = ar.ReadI32();
    m_rcPosition.top = ar.ReadI32();
    m_rcPosition.right = ar.ReadI32();
    m_rcPosition.bottom = ar.ReadI32();
    m_bPenOn = ar.ReadU16() != 0;
    m_logPen.style = ar.ReadU32();
    // The two parts are read in separate statements because C++ does not fix the order in which
    // function arguments are evaluated; two reads inside the QPoint call could swap them.
    const int wx = ar.ReadI32();
    const int wy = ar.ReadI32();
    m_logPen.width = QPoint(wx, wy);
    m_logPen.color = ar.ReadU32();
    m_bBrushOn = ar.ReadU16() != 0;
    m_logBrush.style = ar.ReadU32();
    m_logBrush.color = ar.ReadU32();
    m_logBrush.hatch = ar.ReadU32();
}

// ---------------------------------------------------------------------------------------------
// CDrawRect
// ---------------------------------------------------------------------------------------------

CDrawRect::CDrawRect(const CRect& position) : CDrawObj(position) {}

// Shape 3 is a line with a handle at each end. Shape 1, the rounded rectangle, has a ninth handle
// that sets the roundness of its corners.
int CDrawRect::GetHandleCount() const {
    if (m_nRectShape == 3) return 2;
    if (m_nRectShape == 1) return 9;
    return 8;
}

QPoint CDrawRect::GetHandle(int handle) const {
    // The line's second handle is the bottom-right corner, number 5 in the base class.
    // GetHandleCursor and MoveHandleTo have to make the same swap, or the cursor and the drag
    // would belong to the top edge.
    if (m_nRectShape == 3 && handle == 2) handle = 5;
    if (m_nRectShape == 1 && handle == 9) {
        const CRect r = Normalized(m_rcPosition);
        // The ninth handle sits half the roundness in from the corner: with right at 300 and a
        // roundness of 40 its x is 280. MoveHandleTo does the reverse sum.
        return {r.right - m_ptRoundness.x() / 2, r.bottom - m_ptRoundness.y() / 2};
    }
    return CDrawObj::GetHandle(handle);
}

HandleCursor CDrawRect::GetHandleCursor(int handle) const {
    if (m_nRectShape == 3 && handle == 2) handle = 5;
    if (m_nRectShape == 1 && handle == 9) return HandleCursor::Size;
    return CDrawObj::GetHandleCursor(handle);
}

// Drawing an upright marker also publishes its rectangle in the application's m_rcRegion, so that
// after a repaint this holds the marker drawn last.
void CDrawRect::Draw(platform::DeviceContext& dc, CTarlonDoc* doc, int, CTarlonView*) {
    const platform::Pen oldPen = dc.SelectPen(m_bPenOn ? PenOf(m_logPen) : platform::NullPen());
    const platform::Brush oldBrush = dc.SelectBrush(m_bBrushOn ? BrushOf(m_logBrush) : platform::NullBrush());
    // Only range markers are drawn: two edges and the middle line joining them.
    if (m_nRectShape == 0) {
        // The mask mode combines the pen with what is on the page, so the marker's lines do not
        // blot out the histogram under them.
        dc.SetROP2(platform::R2_MASKPEN);
        dc.SetBkMode(platform::TRANSPARENT);
        if (!FrozenInDnaWindow(doc)) {
            const CRect& r = m_rcPosition;
            int* region = TarlonApp().m_rcRegion;
            // The order is left, top, right, bottom, as they stand, without sorting the edges.
            region[0] = r.left;
            region[1] = r.top;
            region[2] = r.right;
            region[3] = r.bottom;
            const int m = (r.top + r.bottom) / 2;
            dc.MoveTo(r.left, r.top);
            dc.LineTo(r.left, r.bottom);
            dc.MoveTo(r.right, r.top);
            dc.LineTo(r.right, r.bottom);
            dc.MoveTo(r.left, m);
            dc.LineTo(r.right, m);
        }
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

// The bounding boxes settle most of the work cheaply; a path is built just for the shapes that do
// not fill their box.
bool CDrawRect::Intersects(const CRect& rect) const {
    if (!CDrawObj::Intersects(rect)) return false;
    if (m_nRectShape == 0) return true;
    const CRect r = Normalized(m_rcPosition);
    QPainterPath shape;
    switch (m_nRectShape) {
        case 1:
            shape.addRoundedRect(ToRectF(r), m_ptRoundness.x() / 2.0, m_ptRoundness.y() / 2.0);
            break;
        case 2:
            shape.addEllipse(ToRectF(r));
            break;
        default: {
            // A band along the diagonal from the top-left to the bottom-right corner.
            const int d = (m_logPen.width.x() + 5) / 2;
            // Takes the edges as stored and not the ordered copy: ordering them could swap top and
            // bottom and turn the line onto the other diagonal.
            const QPoint a(m_rcPosition.left, m_rcPosition.top), b(m_rcPosition.right, m_rcPosition.bottom);
            shape.addPolygon(QPolygonF(QPolygon({a + QPoint(-d, d), a + QPoint(d, -d), b + QPoint(d, -d), b + QPoint(-d, d)})));
            shape.closeSubpath();
            break;
        }
    }
    return shape.intersects(ToRectF(rect));
}

void CDrawRect::MoveHandleTo(int handle, QPoint p, CTarlonView* view, bool fromSync) {
    if (m_nRectShape == 3 && handle == 2) handle = 5;
    if (m_nRectShape == 1 && handle == 9) {
        const CRect r = Normalized(m_rcPosition);
        // The handle stays between the middle of the rectangle and one unit inside its edge. With
        // left 100 and right 300, a pointer at 280 gives a roundness of 2 * 20 = 40, and one at
        // 320 is held at 299 and gives 2.
        const int x = std::max(std::min(p.x(), r.right - 1), r.left + r.Width() / 2);
        const int y = std::max(std::min(p.y(), r.bottom - 1), r.top + r.Height() / 2);
        m_ptRoundness = QPoint(2 * (r.right - x), 2 * (r.bottom - y));
        MarkModified();
        InvalidateIn(view);
        // Roundness does not alter the channels a region covers, so the region flags below are
        // left untouched.
        return;
    }
    CDrawObj::MoveHandleTo(handle, p, view, fromSync);
    if (m_pOwnerDoc) m_pOwnerDoc->m_n1PRegionEdit = 1;
    // A move that comes from the synchronisation clears the request for it, so that the request
    // does not stay standing.
    if (fromSync) g_bResync1PRegions = 0;
}

CDrawObj* CDrawRect::Clone(CTarlonDoc* doc) {
    auto* copy = new CDrawRect(m_rcPosition);
    CopyStyleTo(*copy);
    copy->m_nRectShape = m_nRectShape;
    copy->m_ptRoundness = m_ptRoundness;
    // A copy of a region is a region of its own: it takes a free slot, and its rectangle.
    if (doc && doc->Add(copy, true) && !doc->m_bQuadMode && ValidSlot(doc->m_nCurrentP1Region)) {
        // Add runs first in the condition above, so the slot read here is the one that is current
        // after it. In four-region mode, or with no current slot, no rectangle is stored.
        doc->m_rcP1Regions[doc->m_nCurrentP1Region] = copy->m_rcPosition;
    }
    return copy;
}

void CDrawRect::Serialize(CArchive& ar) {
    CDrawObj::Serialize(ar);
    CTarlonDoc* doc = m_pOwnerDoc;
    if (ar.IsStoring()) {
        ar.WriteU16(static_cast<uint16_t>(m_nRectShape));
        ar.WriteI32(m_ptRoundness.x());
        ar.WriteI32(m_ptRoundness.y());
        // The slot is looked up from the rectangle at the time of storing and not taken from
        // m_nRegion, which may be out of date and is refreshed here.
        const int slot = FindOutWhichRectRegion(m_rcPosition.left, m_rcPosition.top, m_rcPosition.right,
                                                m_rcPosition.bottom, doc);
        m_nRegion = slot;
        ar.WriteI32(slot);
        const bool valid = doc && ValidSlot(slot);
        // Zeros stand in when there is no slot, so the record keeps the same length either way.
        ar.WriteI32(valid ? doc->m_pRegionStats->R1LowChan[slot] : 0);
        ar.WriteI32(valid ? doc->m_pRegionStats->R1HighChan[slot] : 0);
        // The top and bottom levels of a one-parameter region as the view keeps them.
        ar.WriteF32(valid ? m_fTopLevel : 0.0f);
        ar.WriteF32(valid ? m_fBottomLevel : 0.0f);
        return;
    }
    const uint16_t shape = ar.ReadU16();
    // Checked before it is stored, since the drawing and hit code know just the shapes 0 to 3.
    if (shape > 3) throw ArchiveError("unknown range-marker shape");
    m_nRectShape = shape;
    const int rx = ar.ReadI32();
    const int ry = ar.ReadI32();
    m_ptRoundness = QPoint(rx, ry);
    m_nRegion = ar.ReadI32();
    // The channels wait in the object until ApplyLoaded copies them into the document's
    // statistics.
    m_nLowChannel = ar.ReadI32();
    m_nHighChannel = ar.ReadI32();
    m_fTopLevel = ar.ReadF32();
    m_fBottomLevel = ar.ReadF32();
    // A record whose slot matched no region (-1) loads as a marker without a slot.
    m_bRegionPending = !TarlonApp().m_bRestoringRegions && ValidSlot(m_nRegion);
}

// The second step of loading, to be called after Serialize has read the record. The pending flag
// makes it work once per load, and a marker without a valid slot passes through unchanged.
void CDrawRect::ApplyLoaded() {
    CTarlonDoc* doc = m_pOwnerDoc;
    if (!m_bRegionPending || !doc) return;
    m_bRegionPending = false;
    const int slot = m_nRegion;
    // The marker takes its slot again, with the channels and levels it was stored with (held to
    // the plotted range as the region files hold them).
    doc->m_nCurrentP1Region = slot;
    doc->m_rcP1Regions[slot] = m_rcPosition;
    doc->m_pP1Regions[slot] = this;
    RegionStats& st = *doc->m_pRegionStats;
    st.R1LowChan[slot] = std::max(m_nLowChannel, 0);
    // The top channel is the full scale less one: a stored 1500 becomes 1023 with a full scale of
    // 1024. A full scale of 0 is not known yet, and the stored value stands.
    st.R1HighChan[slot] = doc->m_nXFullScale > 0 ? std::min(m_nHighChannel, doc->m_nXFullScale - 1) : m_nHighChannel;
    // A negative count marks a free slot, so 0 claims it until the cells are counted below.
    if (st.R1Count[slot] < 0) st.R1Count[slot] = 0;
    // The hook may be unset, so it is tested before the call.
    m_pOwnerView = DocumentShell().activeView ? DocumentShell().activeView() : nullptr;
    // A range of a one-parameter window is set up as the window's region again; in any other
    // window the marker is counted where it stands. Either way it counts the histogram the
    // window holds now.
    if (IsOneParameterWindow(doc->m_nMode)) {
        TarlonApp().SetDocRectRegion(m_rcPosition.left, m_rcPosition.top, m_rcPosition.right, m_rcPosition.bottom, slot,
                                     doc, m_pOwnerView);
    } else {
        doc->Get_P1Region_Stats(slot);
    }
}

// ---------------------------------------------------------------------------------------------
// CDrawPoly
// ---------------------------------------------------------------------------------------------

CDrawPoly::CDrawPoly(const CRect& position) : CDrawObj(position) { m_bBrushOn = 0; }

// The polygon owns its point array, and any method that replaces the array has to free the old
// one.
CDrawPoly::~CDrawPoly() { delete[] m_pPoints; }

// One element more than asked for, because a stored record carries a point beyond the count: a
// count of 10 gives 11 elements, and Serialize may read or write index 10. A negative count is
// treated as 0.
QPoint* CDrawPoly::NewPoints(int count) { return new QPoint[static_cast<std::size_t>(std::max(count, 0)) + 1]; }

// Each vertex is a handle, numbered from 1. A number out of range, or a polygon without points,
// gives the origin.
QPoint CDrawPoly::GetHandle(int handle) const {
    if (!m_pPoints || handle < 1 || handle > m_nPointCount) return {};
    return m_pPoints[handle - 1];
}

void CDrawPoly::SetPoints(const std::vector<QPoint>& points) {
    const int n = static_cast<int>(points.size());
    // Rounds up to a multiple of ten, the step in which AddPoint grows the array: 13 points get
    // room for 20, and 0 points for 0.
    const int capacity = ((n + 9) / 10) * 10;
    QPoint* fresh = NewPoints(capacity);
    std::copy(points.begin(), points.end(), fresh);
    delete[] m_pPoints;
    m_pPoints = fresh;
    m_nPointCount = n;
    m_nPointCapacity = capacity;
    RecalcBounds(nullptr);
}

// Returns true when the box changed, and then a given view has been asked to repaint. False covers
// both an unchanged box and a polygon without points. Unlike an upright marker, the box has the
// smallest y as its top.
bool CDrawPoly::RecalcBounds(CTarlonView* view) {
    if (m_nPointCount <= 0 || !m_pPoints) return false;
    CRect b(m_pPoints[0].x(), m_pPoints[0].y(), m_pPoints[0].x(), m_pPoints[0].y());
    for (int i = 1; i < m_nPointCount; ++i) {
        b.left = std::min(b.left, m_pPoints[i].x());
        b.right = std::max(b.right, m_pPoints[i].x());
        b.top = std::min(b.top, m_pPoints[i].y());
        b.bottom = std::max(b.bottom, m_pPoints[i].y());
    }
    if (b == m_rcPosition) return false;
    // Called on both sides of the assignment, so that the area of the old box is repainted as well
    // as that of the new one.
    if (view) view->InvalidateDrawObject(this);
    m_rcPosition = b;
    if (view) view->InvalidateDrawObject(this);
    return true;
}

// The view keeps its own list of the vertices in channels while a polygon is drawn: the first
// point starts the list, and each later one has to be accepted by it before it is added here. This
// keeps the two in step.
void CDrawPoly::AddPoint(QPoint p, CTarlonView* view) {
    if (m_nPointCount == m_nPointCapacity) {
        QPoint* fresh = NewPoints(m_nPointCapacity + 10);
        // A new polygon may have no array yet: its count and capacity are both 0, which leads here
        // on the first point.
        if (m_pPoints) std::copy(m_pPoints, m_pPoints + m_nPointCount, fresh);
        delete[] m_pPoints;
        m_pPoints = fresh;
        m_nPointCapacity += 10;
    }
    CTarlonDoc* doc = m_pOwnerDoc ? m_pOwnerDoc : (view ? view->GetDocument() : nullptr);
    if (view) {
        if (m_nPointCount == 0) {
            view->StartPolygonVertices();
        } else if (!view->PointTo2PChannels(p.x(), p.y(), doc)) {
            return;  // too close to the previous vertex, or no gate window
        }
    }
    m_pPoints[m_nPointCount++] = p;
    // A vertex inside the present box changes the outline but not the bounds, and RecalcBounds
    // then repaints nothing.
    if (!RecalcBounds(view)) InvalidateIn(view);
    MarkModified();
}

// Copies the points into the document's current slot, whichever that is, and not into m_nRegion.
// The callers rely on this polygon being the current region, as DrawTracker makes it when it is
// selected.
void CDrawPoly::CopyToCurrentSlot() {
    CTarlonDoc* doc = m_pOwnerDoc;
    if (!doc || !ValidSlot(doc->Current_P2Region) || !m_pPoints) return;
    const int slot = doc->Current_P2Region;
    // The slot's copy grows to the polygon; it is never written past its end.
    QPoint* copy = doc->EnsureVertexCopy(slot, m_nPointCount);
    if (!copy) return;
    std::copy(m_pPoints, m_pPoints + m_nPointCount, copy);
    doc->PolyObject_Vertex_Count[slot] = m_nPointCount;
}

// Each point is held to the plot area by itself, so a polygon pushed against the border is
// flattened there instead of stopping whole. On a page of 12000 by 12000 with a band of 1200, x
// stays within 1000 and 11000, and y within 2100 and 11100.
void CDrawPoly::ClampPoints(const CTarlonView* view) {
    const double w = g_fPageWidth;
    const double h = g_fPageHeight;
    const double m2 = view ? view->m_n2PBandHeight : 0;
    const int xlo = static_cast<int>(w / 120 * 10), xhi = static_cast<int>(w / 120 * 110);
    const int yhi = static_cast<int>(h - (h - m2) / 120 * 10), ylo = static_cast<int>((h - m2) / 120 * 10 + m2);
    for (int i = 0; i < m_nPointCount; ++i) {
        QPoint& p = m_pPoints[i];
        p.setX(std::min(std::max(p.x(), xlo), xhi));
        p.setY(std::max(std::min(p.y(), yhi), ylo));
    }
}

void CDrawPoly::MoveTo(const CRect& position, CTarlonView* view) {
    if (!TarlonApp().m_bRegionDrawing || position == m_rcPosition) return;
    InvalidateIn(view);
    // The shift is that of the rectangle's top-left corner; a change in its size does not scale
    // the polygon.
    const int dx = position.left - m_rcPosition.left;
    const int dy = position.top - m_rcPosition.top;
    for (int i = 0; i < m_nPointCount; ++i) m_pPoints[i] += QPoint(dx, dy);
    ClampPoints(view);
    // Has to follow the clamping, so that the document's copy gets the points as they are finally
    // drawn.
    CopyToCurrentSlot();
    m_rcPosition = position;
    InvalidateIn(view);
    MarkModified();
    if (m_pOwnerDoc) {
        m_pOwnerDoc->m_bRegionChanged = 1;
        m_pOwnerDoc->m_n2PRegionEdit = 0;
    }
}

// As MoveTo, but by a distance instead of to a rectangle. A shift of 0, 0 returns early and leaves
// the document unmodified.
void CDrawPoly::OffsetPosition(int dx, int dy, CTarlonView* view) {
    if (!TarlonApp().m_bRegionDrawing || (dx == 0 && dy == 0)) return;
    InvalidateIn(view);
    for (int i = 0; i < m_nPointCount; ++i) m_pPoints[i] += QPoint(dx, dy);
    ClampPoints(view);
    CopyToCurrentSlot();
    InvalidateIn(view);
    MarkModified();
    if (m_pOwnerDoc) {
        m_pOwnerDoc->m_bRegionChanged = 1;
        m_pOwnerDoc->m_n2PRegionEdit = 0;
    }
}

// Moves a single vertex, the handle being its number from 1. A vertex that is already there
// returns before any flag is touched.
void CDrawPoly::MoveHandleTo(int handle, QPoint p, CTarlonView* view, bool fromSync) {
    if (!TarlonApp().m_bRegionDrawing || handle < 1 || handle > m_nPointCount) return;
    if (m_pPoints[handle - 1] == p) return;
    m_pPoints[handle - 1] = p;
    CTarlonDoc* doc = m_pOwnerDoc;
    // While m_n2PRegionEdit is not 0 the document's copy of the points is left as it is.
    if (doc && doc->m_n2PRegionEdit == 0) CopyToCurrentSlot();
    RecalcBounds(view);
    InvalidateIn(view);
    MarkModified();
    if (!doc) return;
    // A move made by the synchronisation follows the region's definition, so it clears the change
    // flags and the request; a move by hand sets m_bRegionChanged instead.
    if (fromSync) {
        doc->m_bRegionChanged = 0;
        doc->m_n2PRegionEdit = 0;
        g_bResync2PRegions = 0;
    } else {
        doc->m_bRegionChanged = 1;
        // A 1 survives here; any other value is put back to 0.
        if (doc->m_n2PRegionEdit != 1) doc->m_n2PRegionEdit = 0;
    }
}

// Tests the filled shape, so a rectangle lying wholly inside the polygon counts as well. Under the
// odd-even rule the doubly enclosed parts of an outline that crosses itself are outside.
bool CDrawPoly::Intersects(const CRect& rect) const {
    if (m_nPointCount <= 0 || !m_pPoints) return false;
    QPainterPath shape;
    shape.setFillRule(Qt::OddEvenFill);
    shape.addPolygon(QPolygonF(QPolygon(QList<QPoint>(m_pPoints, m_pPoints + m_nPointCount))));
    shape.closeSubpath();
    return shape.intersects(ToRectF(rect));
}

void CDrawPoly::Draw(platform::DeviceContext& dc, CTarlonDoc* doc, int region, CTarlonView* view) {
    const platform::Pen oldPen = dc.SelectPen(m_bPenOn ? PenOf(m_logPen) : platform::NullPen());
    const platform::Brush oldBrush = dc.SelectBrush(m_bBrushOn ? BrushOf(m_logBrush) : platform::NullBrush());
    dc.SetROP2(platform::R2_MASKPEN);
    // With region filling on, the view's pens and brushes replace the object's own. With it off,
    // the brush is dropped but the object's pen stays. Without a document, or without a view while
    // filling is on, the object's own style is used.
    if (doc && doc->m_bFillRegions && view) {
        const CTarlonApp& app = TarlonApp();
        if (app.m_bBWPrint && app.m_bPrinting) {
            dc.SelectPen(view->Gdi(kGreyPen).pen);
            dc.SelectBrush(view->Gdi(kGreyBrush).brush);
        } else {
            // A polygon without a slot takes the colours of the slot it would get (slot 0 while
            // no region is current, or when no slot is free).
            int k = region;
            if (k < 0) k = doc->Current_P2Region < 0 ? 0 : std::max(FindFreeP2RegionSlot(doc), 0);
            // The slot picks both the pen and its matching pale brush, so k must not be negative
            // here.
            dc.SelectPen(view->Gdi(kColorPen + k).pen);
            dc.SelectBrush(view->Gdi(kPaleBrush + k).brush);
        }
    } else if (doc && !doc->m_bFillRegions) {
        dc.SelectBrush(platform::NullBrush());
    }
    if (m_pPoints && m_nPointCount > 0) dc.Polygon(m_pPoints, m_nPointCount);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

CDrawObj* CDrawPoly::Clone(CTarlonDoc* doc) {
    auto* copy = new CDrawPoly(m_rcPosition);
    CopyStyleTo(*copy);
    // Sized by the capacity and not by the count, because AddPoint trusts m_nPointCapacity and
    // writes up to it without a further check.
    copy->m_pPoints = NewPoints(m_nPointCapacity);
    if (m_pPoints) std::copy(m_pPoints, m_pPoints + m_nPointCount, copy->m_pPoints);
    copy->m_nPointCount = m_nPointCount;
    copy->m_nPointCapacity = m_nPointCapacity;
    // A copy of a region is a region of its own: it takes a free slot and a copy of the points.
    if (doc && doc->Add(copy, true)) copy->CopyToCurrentSlot();
    return copy;
}

// A record holds the points in logical units and, after them, the slot's vertices in channels.
// Reading keeps both in the object, and the document's slot is not touched until ApplyLoaded.
void CDrawPoly::Serialize(CArchive& ar) {
    CDrawObj::Serialize(ar);
    CTarlonDoc* doc = m_pOwnerDoc;
    if (ar.IsStoring()) {
        ar.WriteU16(static_cast<uint16_t>(m_nPointCount));
        ar.WriteU16(static_cast<uint16_t>(m_nPointCapacity));
        const int gate = doc ? doc->m_n2PGateIndex : -1;
        // A gate index outside the five quick gates is written as 0.
        ar.WriteI32(gate >= 0 && gate < 5 ? g_bQuickGate2P[gate] : 0);
        int used = 0;
        // As with the range marker, the slot is found from the shape itself; the call also fills
        // in used.
        const int slot = FindOutWhichPolyRegion(m_pPoints, m_nPointCount, doc, used);
        m_nRegion = slot;
        ar.WriteI32(slot);
        ar.WriteI32(used);
        // The points and the one more that the record always carries (the array always has room
        // for it; an empty polygon writes zeros).
        for (int i = 0; i <= m_nPointCount; ++i) {
            const QPoint p = m_pPoints ? m_pPoints[i] : QPoint();
            ar.WriteI32(p.x());
            ar.WriteI32(p.y());
        }
        const bool valid = doc && ValidSlot(slot);
        const VtxStr* v = valid ? &doc->m_vtxP2Regions[slot] : nullptr;
        // The count is held within the record's limit, and a polygon without a slot writes 0 and
        // no vertices.
        const int k = v ? std::clamp<int>(v->K_Vtxs, 0, kMaxRecordVertices) : 0;
        ar.WriteI16(static_cast<int16_t>(k));
        for (int i = 1; i <= k; ++i) {
            ar.WriteI16(v->X(i));
            ar.WriteI16(v->Y(i));
        }
        return;
    }

    // Every count is checked before it sizes anything.
    const int n = ar.ReadU16();
    const int capacity = ar.ReadU16();
    if (n > kMaxRecordPoints || capacity > kMaxRecordPoints) throw ArchiveError("polygon point count out of range");
    m_nQuickGateMark = ar.ReadI32();
    m_nRegion = ar.ReadI32();
    const int used = ar.ReadI32();
    // Each point takes two 32-bit numbers, 8 bytes: a polygon of 4 points needs 5 * 8 = 40 bytes
    // still to come. The test stands before the allocation.
    if (ar.Remaining() < static_cast<std::size_t>(n + 1) * 8) throw ArchiveError("polygon record cut short");
    // The record carries n + 1 points whatever its stated capacity; the array holds them all.
    const int room = std::max(capacity, n);
    QPoint* pts = NewPoints(room);
    for (int i = 0; i <= n; ++i) {
        const int x = ar.ReadI32();
        const int y = ar.ReadI32();
        pts[i] = QPoint(x, y);
    }
    delete[] m_pPoints;
    m_pPoints = pts;
    m_nPointCount = n;
    m_nPointCapacity = room;
    const int16_t k = ar.ReadI16();
    // The count is signed in the record, so negative values are refused before it sizes the
    // vector.
    if (k < 0 || k > kMaxRecordVertices) throw ArchiveError("polygon vertex count out of range");
    std::vector<QPoint> vertices(static_cast<std::size_t>(k));
    for (QPoint& v : vertices) {
        const int16_t x = ar.ReadI16();
        const int16_t y = ar.ReadI16();
        v = QPoint(x, y);
    }
    m_loadedVertices = std::move(vertices);
    m_nUsedRegions = used;
    // A pasted polygon gets its slot from the window it is pasted into; its record's slot
    // number belongs to the window it came from and must not overwrite a region here. A record
    // whose slot matched no region (-1) loads as a polygon without a slot.
    m_bRegionPending = !TarlonApp().m_bRestoringRegions && ValidSlot(m_nRegion);
}

// Restores the document's side of the region: vertices, point copy, slot pointer and count. These
// have to be in place before the set-up call at the end, which works from the slot. It runs once
// per load, and a polygon without a valid slot is left alone.
void CDrawPoly::ApplyLoaded() {
    CTarlonDoc* doc = m_pOwnerDoc;
    if (!m_bRegionPending || !doc) return;
    m_bRegionPending = false;
    const int slot = m_nRegion;
    const int n = m_nPointCount;
    VtxStr vtx{};
    vtx.K_Vtxs = static_cast<int16_t>(m_loadedVertices.size());
    // Vertices are numbered from 1 in VtxStr and from 0 in the vector.
    for (int i = 1; i <= vtx.K_Vtxs; ++i) {
        vtx.X(i) = static_cast<int16_t>(m_loadedVertices[static_cast<std::size_t>(i - 1)].x());
        vtx.Y(i) = static_cast<int16_t>(m_loadedVertices[static_cast<std::size_t>(i - 1)].y());
    }
    doc->Current_P2Region = slot;
    doc->m_vtxP2Regions[slot] = vtx;
    if (QPoint* copy = doc->EnsureVertexCopy(slot, n)) {
        std::copy(m_pPoints, m_pPoints + n, copy);
        doc->PolyObject_Vertex_Count[slot] = n;
    }
    // The polygon is its slot's region again; the slot is in use until its statistics come.
    doc->m_pP2Regions[slot] = this;
    if (doc->m_pRegionStats->R2Count[slot] < 0) doc->m_pRegionStats->R2Count[slot] = 0;

    m_pOwnerView = DocumentShell().activeView ? DocumentShell().activeView() : nullptr;
    // A quick gate keeps its level: point 4 (the box's inner corner) and vertex 4 follow it.
    const int gate = doc->m_n2PGateIndex;
    // The fifth point is touched below, so the polygon needs at least 5; quick gates are looked
    // for in slot 0 alone.
    if (slot == 0 && gate >= 0 && gate < 5 && g_bQuickGate2P[gate] > 0 && n >= 5) {
        const double level = g_nQuickGateLevel;
        // The height of one channel in whole units, from the box's height over 128 channels. With
        // corners at y 1000 and 7400 it is 50, and level 64 puts the point at 64 * 50 + 1000 =
        // 4200.
        const int span = (m_pPoints[3].y() - m_pPoints[0].y()) / 128;
        m_pPoints[4].setY(static_cast<int>(level * span + m_pPoints[0].y()));
        // Vertex 5, counted from 1, is the same corner as m_pPoints[4]. Here the level is written
        // directly, as vertices are in channels.
        if (vtx.K_Vtxs >= 5) doc->m_vtxP2Regions[slot].Y(5) = static_cast<int16_t>(g_nQuickGateLevel);
        g_bQuickGateLevelSet = 1;
    } else {
        g_bQuickGateLevelSet = 0;
    }
    // The region's cells in the document's mask (the file does not keep the mask) and its
    // statistics come from the polygon just read.
    if (IsTwoParameterWindow(doc->m_nMode)) TarlonApp().SetupRegionDocument(slot, doc, m_pOwnerView);
}

// ---------------------------------------------------------------------------------------------
// CDrawOleObj
// ---------------------------------------------------------------------------------------------

CDrawOleObj::CDrawOleObj(const CRect& position) : CDrawObj(position) {}

// The object owns its embedded item; after Remove the pointer is null and the delete does nothing.
CDrawOleObj::~CDrawOleObj() { delete m_pOleItem; }

void CDrawOleObj::MoveTo(const CRect& position, CTarlonView* view) {
    if (position == m_rcPosition) return;
    CDrawObj::MoveTo(position, view);
}

void CDrawOleObj::Remove() {
    delete m_pOleItem;
    // Cleared straight after the delete, so that the destructor does not free the item a second
    // time.
    m_pOleItem = nullptr;
    CDrawObj::Remove();
}

// ---------------------------------------------------------------------------------------------
// The "Fill" dialog
// ---------------------------------------------------------------------------------------------

namespace {
using platform::Ctl;
using platform::IDC_STATIC;
// Each row gives a control's id, kind and caption, then its position and size. The ids IDC_WEIGHT
// and IDC_NOFILL tie the edit and check boxes to the transfers in OnInitDialog and OnOK.
const platform::ControlSpec kFillTemplate[] = {
    {IDC_STATIC, Ctl::Group, "Outline", 7, 4, 90, 30},
    {IDC_STATIC, Ctl::Static, "Weight:", 13, 17, 30, 9},
    {CRectDlg::IDC_WEIGHT, Ctl::Edit, "", 45, 15, 40, 12},
    {IDC_STATIC, Ctl::Group, "Fill", 7, 38, 90, 26},
    {CRectDlg::IDC_NOFILL, Ctl::Check, "None", 13, 49, 60, 10},
    {platform::IDOK, Ctl::Button, "OK", 104, 6, 50, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 104, 24, 50, 14},
};
}  // namespace

// The check box reads "None": ticked, regions get no fill. The document's fill setting is kept
// as its opposite, so the box and what the windows draw always agree.
CRectDlg::CRectDlg(CTarlonDoc* doc, QWidget* parent) : CTableDialog(parent), m_pDoc(doc) {
    m_bFillNone = (doc && !doc->m_bFillRegions) ? 1 : 0;
}

int CRectDlg::DoModal() { return DoModalFromTable(kFillTemplate, "Fill", 161, 70); }

bool CRectDlg::OnInitDialog() {
    // False as the first argument carries the values from the members to the controls; OnOK passes
    // true for the way back.
    DDX_Int(false, IDC_WEIGHT, m_nOutlineWeight, 0, 32767);
    DDX_Check(false, IDC_NOFILL, m_bFillNone);
    return true;
}

void CRectDlg::OnCommand(int id, int code) {
    // Other notifications, such as those of typing in the weight box, also arrive here and must
    // not close the dialog.
    if (code != platform::BN_CLICKED) return;
    if (id == platform::IDOK) OnOK();
    if (id == platform::IDCANCEL) OnCancel();
}

void CRectDlg::OnOK() {
    // Read into a local first, so that an entry that is refused leaves the member at its last good
    // value.
    int weight = m_nOutlineWeight;
    if (!DDX_Int(true, IDC_WEIGHT, weight, 0, 32767)) return;  // the dialog stays open
    m_nOutlineWeight = weight;
    DDX_Check(true, IDC_NOFILL, m_bFillNone);
    EndDialog(platform::IDOK);
    // The document is changed on OK alone; OnCancel leaves its fill setting as it was.
    if (m_pDoc) m_pDoc->m_bFillRegions = m_bFillNone ? 0 : 1;
}

void CRectDlg::OnCancel() { EndDialog(platform::IDCANCEL); }

// ---------------------------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> StoreDrawObjects(const std::list<CDrawObj*>& objects, CTarlonDoc* doc) {
    CArchive ar;
    ar.m_pDocument = doc;
    // The count goes first, since LoadDrawObjects reads it to know how many objects follow. The
    // list keeps its objects; they are just read here.
    ar.WriteCount(static_cast<uint32_t>(objects.size()));
    for (const CDrawObj* obj : objects) ar.WriteObject(obj);
    return ar.Buffer();
}

// The caller owns the returned objects and has to call ApplyLoaded on those that should take their
// region slots again. Bad data ends in an ArchiveError.
std::vector<CDrawObj*> LoadDrawObjects(const std::vector<uint8_t>& bytes, CTarlonDoc* doc) {
    CArchive ar(bytes, &DrawObjectClasses());
    ar.m_pDocument = doc;
    // Holds the objects while loading goes on: if a later record throws, those read before it are
    // freed.
    std::vector<std::unique_ptr<CDrawObj>> loaded;
    const uint32_t count = ar.ReadCount(kMaxPastedObjects);
    for (uint32_t i = 0; i < count; ++i) {
        platform::CSerializable* obj = ar.ReadObject();
        auto* draw = dynamic_cast<CDrawObj*>(obj);
        if (!draw) {
            // The cast fails for a null object as well as for one of another class; deleting null
            // is harmless.
            delete obj;
            throw ArchiveError("not a draw object");
        }
        loaded.emplace_back(draw);
    }
    std::vector<CDrawObj*> out;
    // Ownership is given up once the whole list has been read, so a caller gets all the objects or
    // an exception.
    for (auto& p : loaded) out.push_back(p.release());
    return out;
}
