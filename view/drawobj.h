// The draw objects that lie over a document's plot: range markers (one-parameter regions) and
// region polygons (two-parameter regions), with their handles, hit tests, moves, copies and the
// archive records that document files, region files and the region clipboard carry.
//
// Coordinates are the view's logical units: y grows upwards, so a well-formed rectangle has its
// top above its bottom. Handles are numbered from 1: for rectangle-like objects clockwise from
// the top-left corner (1 top-left, 2 top middle, 3 top-right, 4 right middle, 5 bottom-right,
// 6 bottom middle, 7 bottom-left, 8 left middle); for a polygon handle n is its point n.
#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "platform/archive.h"
#include "platform/devicecontext.h"
#include "platform/dialogtable.h"
#include "platform/geometry.h"

class CTarlonDoc;
class CTarlonView;
class CDrawItem;

struct LogPenRec {
    uint32_t style = platform::PS_INSIDEFRAME;
    QPoint width{1, 1};
    platform::ColorRef color = 0;
};

struct LogBrushRec {
    uint32_t style = platform::BS_SOLID;
    platform::ColorRef color = 0xC0C0C0;
    uint32_t hatch = 0;
};

// The cursor a handle shows while it is dragged.
enum class HandleCursor { Arrow, SizeNWSE, SizeNS, SizeNESW, SizeWE, Size };

class CDrawObj : public platform::CSerializable {
public:
    CDrawObj() = default;
    explicit CDrawObj(const platform::CRect& position);
    ~CDrawObj() override = default;
    CDrawObj(const CDrawObj&) = delete;
    CDrawObj& operator=(const CDrawObj&) = delete;

    const char* ClassName() const override { return "CDrawObj"; }
    void Serialize(platform::CArchive& ar) override;

    virtual int GetHandleCount() const { return 8; }
    virtual int GetShapeKind() const { return 0; }  // 1 rectangle kind, 2 polygon, 0 other
    virtual int GetPointCapacity() const { return 8; }
    virtual const QPoint* GetPoints() const { return nullptr; }
    virtual platform::CRect GetPositionRect() const { return m_rcPosition; }
    virtual QPoint GetHandle(int handle) const;
    virtual HandleCursor GetHandleCursor(int handle) const;
    // Paints the object (region: its two-parameter slot, or -1).
    virtual void Draw(platform::DeviceContext& dc, CTarlonDoc* doc, int region, CTarlonView* view);
    // State 1 selected, 2 active: the handle squares; also makes a selected region polygon the
    // document's current two-parameter region.
    virtual void DrawTracker(platform::DeviceContext& dc, CTarlonDoc* doc, int state);
    virtual void MoveTo(const platform::CRect& position, CTarlonView* view);
    virtual void OffsetPosition(int dx, int dy, CTarlonView* view);
    // Selected: the first handle whose square holds the point (0 none); not selected: 1 when the
    // position holds it.
    virtual int HitTest(QPoint point, CTarlonView* view, bool selected);
    // Whether the object meets a logical rectangle.
    virtual bool Intersects(const platform::CRect& rect) const;
    virtual void MoveHandleTo(int handle, QPoint point, CTarlonView* view, bool fromSync);
    // The "Fill" properties dialog.
    virtual void OnOpen(CTarlonView* view);
    // A copy of position, pen and brush, offered to the document when one is given.
    virtual CDrawObj* Clone(CTarlonDoc* doc);
    // Destroys the object (the document has already taken it out of its list).
    virtual void Remove() { delete this; }
    // Puts what a record read from a file says about the document's regions into the document.
    // Reading only stages it: the file calls this once the whole file has been read and
    // checked, so a refused file changes no region.
    virtual void ApplyLoaded() {}

    // The handle's square: six client pixels around it, in logical units.
    platform::CRect GetHandleRect(int handle, CTarlonView* view) const;
    // Asks every view of the owning document to redraw the object.
    void Invalidate();

    platform::CRect m_rcPosition;
    CTarlonDoc* m_pOwnerDoc = nullptr;
    CTarlonView* m_pOwnerView = nullptr;
    int m_nRegion = -1;
    int m_nLowChannel = 0;
    int m_nHighChannel = 0;
    float m_fTopLevel = 0.0f;
    float m_fBottomLevel = 0.0f;
    int m_bPenOn = 1;
    LogPenRec m_logPen;
    int m_bBrushOn = 1;
    LogBrushRec m_logBrush;

protected:
    // Pen, brush and the modified mark shared by the subclasses.
    void CopyStyleTo(CDrawObj& copy) const;
    void MarkModified() const;
    // Invalidates in the given view, or in all views of the document when there is none.
    void InvalidateIn(CTarlonView* view);
};

class CDrawRect : public CDrawObj {
public:
    CDrawRect() = default;
    explicit CDrawRect(const platform::CRect& position);

    const char* ClassName() const override { return "CDrawRect"; }
    void Serialize(platform::CArchive& ar) override;
    int GetHandleCount() const override;
    int GetShapeKind() const override { return 1; }
    int GetPointCapacity() const override { return GetHandleCount(); }
    QPoint GetHandle(int handle) const override;
    HandleCursor GetHandleCursor(int handle) const override;
    void Draw(platform::DeviceContext& dc, CTarlonDoc* doc, int region, CTarlonView* view) override;
    bool Intersects(const platform::CRect& rect) const override;
    void MoveHandleTo(int handle, QPoint point, CTarlonView* view, bool fromSync) override;
    CDrawObj* Clone(CTarlonDoc* doc) override;
    void ApplyLoaded() override;

    int m_nRectShape = 0;  // 0 range marker, 1 round rectangle, 2 ellipse, 3 line
    QPoint m_ptRoundness{16, 16};
    bool m_bRegionPending = false;  // read from a file, its region not yet set in the document
};

class CDrawPoly : public CDrawObj {
public:
    CDrawPoly() = default;
    explicit CDrawPoly(const platform::CRect& position);
    ~CDrawPoly() override;

    const char* ClassName() const override { return "CDrawPoly"; }
    void Serialize(platform::CArchive& ar) override;
    int GetHandleCount() const override { return m_nPointCount; }
    int GetShapeKind() const override { return 2; }
    int GetPointCapacity() const override { return m_nPointCapacity; }
    const QPoint* GetPoints() const override { return m_pPoints; }
    QPoint GetHandle(int handle) const override;
    HandleCursor GetHandleCursor(int) const override { return HandleCursor::Arrow; }
    void Draw(platform::DeviceContext& dc, CTarlonDoc* doc, int region, CTarlonView* view) override;
    void MoveTo(const platform::CRect& position, CTarlonView* view) override;
    void OffsetPosition(int dx, int dy, CTarlonView* view) override;
    bool Intersects(const platform::CRect& rect) const override;
    void MoveHandleTo(int handle, QPoint point, CTarlonView* view, bool fromSync) override;
    CDrawObj* Clone(CTarlonDoc* doc) override;
    void ApplyLoaded() override;

    // Adds a point (the view may refuse one too close to the previous vertex).
    void AddPoint(QPoint point, CTarlonView* view);
    // The bounds of the points as the position; true when they changed.
    bool RecalcBounds(CTarlonView* view);
    // Replaces the points (capacity grows in steps of 10) and recomputes the bounds.
    void SetPoints(const std::vector<QPoint>& points);
    // Drops the last point (the moving end of a polygon being drawn).
    void DropLastPoint() {
        if (m_nPointCount > 0) --m_nPointCount;
    }
    // A new array of count points plus the one more the records carry.
    static QPoint* NewPoints(int count);

    int m_nPointCount = 0;
    int m_nPointCapacity = 0;
    QPoint* m_pPoints = nullptr;  // room for capacity + 1 points
    int m_nQuickGateMark = 0;     // as last read from a record
    // The region vertices of the record read last, until ApplyLoaded puts them into the document.
    bool m_bRegionPending = false;
    int m_nUsedRegions = 0;
    std::vector<QPoint> m_loadedVertices;

private:
    // Copies the points into the vertex copy of the document's current two-parameter slot.
    void CopyToCurrentSlot();
    // Keeps every point inside the two-parameter plot.
    void ClampPoints(const CTarlonView* view);
};

// An embedded item among the draw objects. No embedding exists on this platform, so there is
// never an item to show or run; the object keeps its record and the extent arithmetic that a
// linked item would drive.
class CDrawOleObj : public CDrawObj {
public:
    CDrawOleObj() = default;
    explicit CDrawOleObj(const platform::CRect& position);
    ~CDrawOleObj() override;

    const char* ClassName() const override { return "CDrawOleObj"; }
    void MoveTo(const platform::CRect& position, CTarlonView* view) override;
    void OffsetPosition(int, int, CTarlonView*) override {}
    void OnOpen(CTarlonView*) override {}
    void Remove() override;

    CDrawItem* m_pOleItem = nullptr;  // owned
    QSize m_szItemExtent{0, 0};       // HIMETRIC, as last read from the item
    static constexpr int c_bShowItemFrames = 1;
};

// The "Fill" properties dialog (template 132): the outline weight and whether the fill is off.
class CRectDlg : public platform::CTableDialog {
public:
    enum : int { IDC_WEIGHT = 900, IDC_NOFILL = 950 };
    // The dialog edits the fill setting of this document.
    explicit CRectDlg(CTarlonDoc* doc, QWidget* parent = nullptr);
    int DoModal();

    int m_nOutlineWeight = 0;  // 0..32767
    int m_bFillNone = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int code) override;

private:
    CTarlonDoc* m_pDoc;
};

// Largest polygon a record may carry, and the most objects one region clipboard block holds.
constexpr int kMaxRecordPoints = 4096;
constexpr int kMaxPastedObjects = 16;
constexpr int kMaxRecordVertices = 150;

// The classes region archives may hold.
const platform::ClassRegistry& DrawObjectClasses();

// The selection lists and the document's objects travel as this list (count, then objects).
class CDrawObjList : public platform::CObject {
public:
    std::list<CDrawObj*> items;
};

// Writes a list of objects as an archive of the region clipboard.
std::vector<uint8_t> StoreDrawObjects(const std::list<CDrawObj*>& objects, CTarlonDoc* doc);
// Reads such an archive for a document. On any fault nothing is returned and every object read
// so far is deleted; the ArchiveError goes on to the caller.
std::vector<CDrawObj*> LoadDrawObjects(const std::vector<uint8_t>& bytes, CTarlonDoc* doc);

// The quick gate of the two-parameter gate windows (by gate index 0..4): set while a window's
// gate polygon is the quick-gate box; the level applied to vertex 4 of a loaded quick gate.
extern int g_bQuickGate2P[5];
extern int g_nQuickGateLevel;
extern int g_bQuickGateLevelSet;
extern int g_bQuickGateMode;
