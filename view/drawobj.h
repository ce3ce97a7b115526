// The draw objects that lie over a document's plot: range markers (one-parameter regions) and
// region polygons (two-parameter regions), with the archive records that document files, region
// files and the region clipboard carry. This unit holds their data and records; drawing and
// editing them is added by the drawing and tool code.
#pragma once

#include <QPoint>

#include <cstdint>
#include <list>
#include <vector>

#include "platform/archive.h"
#include "platform/devicecontext.h"
#include "platform/geometry.h"

class CTarlonDoc;
class CTarlonView;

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

class CDrawObj : public platform::CSerializable {
public:
    CDrawObj() = default;
    explicit CDrawObj(const platform::CRect& position);
    ~CDrawObj() override = default;

    const char* ClassName() const override { return "CDrawObj"; }
    void Serialize(platform::CArchive& ar) override;

    virtual int GetHandleCount() const { return 8; }
    virtual int GetShapeKind() const { return 0; }  // 1 rectangle kind, 2 polygon, 0 other
    virtual int GetPointCapacity() const { return 8; }
    virtual const QPoint* GetPoints() const { return nullptr; }
    virtual platform::CRect GetPositionRect() const { return m_rcPosition; }
    // Whether the object's bounds meet a logical rectangle.
    virtual bool Intersects(const platform::CRect& rect) const;
    // Paints the object; the drawing code fills this in.
    virtual void Draw(platform::DeviceContext& dc, CTarlonDoc* doc, int region, CTarlonView* view);
    // Destroys the object (the document has already taken it out of its list).
    virtual void Remove() { delete this; }
    // Puts what a record read from a document file says about the document's regions into the
    // document. Reading only stages it: the file calls this once the whole file has been read
    // and checked, so a refused file changes no region.
    virtual void ApplyLoaded() {}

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
    CDrawPoly(const CDrawPoly&) = delete;
    CDrawPoly& operator=(const CDrawPoly&) = delete;

    const char* ClassName() const override { return "CDrawPoly"; }
    void Serialize(platform::CArchive& ar) override;
    int GetHandleCount() const override { return m_nPointCount; }
    int GetShapeKind() const override { return 2; }
    int GetPointCapacity() const override { return m_nPointCapacity; }
    const QPoint* GetPoints() const override { return m_pPoints; }

    // Replaces the points (capacity grows in steps of 10) and recomputes the bounds.
    void SetPoints(const std::vector<QPoint>& points);
    // A new array of count points plus the one more the records carry.
    static QPoint* NewPoints(int count);
    void ApplyLoaded() override;

    int m_nPointCount = 0;
    int m_nPointCapacity = 0;
    QPoint* m_pPoints = nullptr;  // room for capacity + 1 points
    int m_nQuickGateMark = 0;     // as last read from a record
    // The region vertices of the record read last, until ApplyLoaded puts them into the document.
    bool m_bRegionPending = false;
    int m_nUsedRegions = 0;
    std::vector<QPoint> m_loadedVertices;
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

// What loading a record asks of the region set-up of the gating windows, which is not built yet:
// until it sets these, empty entries are skipped and a loaded region stays a draw object only.
// Called only while regions are not being pasted.
struct DrawObjectLoadHooks {
    std::function<void(const platform::CRect&, int slot, CTarlonDoc*, CTarlonView*)> setDocRectRegion;
    std::function<void(int capacity, const QPoint* points, int count, int slot, CTarlonDoc*, CTarlonView*,
                       int usedRegions)>
        setupRegionDocument;
    // The quick-gate mark of the document's two-parameter gate window, written first in every
    // polygon record; and its application to a loaded gate polygon.
    std::function<int(CTarlonDoc*)> quickGateMark;
    std::function<void(CDrawPoly&, CTarlonDoc*)> applyQuickGate;
    std::function<CTarlonView*()> activeView;
};
DrawObjectLoadHooks& DrawObjectLoad();
