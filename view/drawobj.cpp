#include "view/drawobj.h"

#include <algorithm>
#include <memory>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"

using platform::ArchiveError;
using platform::CArchive;
using platform::CRect;

DrawObjectLoadHooks& DrawObjectLoad() {
    static DrawObjectLoadHooks hooks;
    return hooks;
}

const platform::ClassRegistry& DrawObjectClasses() {
    static const platform::ClassRegistry registry = [] {
        platform::ClassRegistry r;
        r.Add("CDrawRect", 0, [] { return new CDrawRect(); });
        r.Add("CDrawPoly", 0, [] { return new CDrawPoly(); });
        return r;
    }();
    return registry;
}

// ---------------------------------------------------------------------------------------------
// CDrawObj
// ---------------------------------------------------------------------------------------------

CDrawObj::CDrawObj(const CRect& position) : m_rcPosition(position) {}

bool CDrawObj::Intersects(const CRect& rect) const {
    CRect a = m_rcPosition;
    CRect b = rect;
    a.NormalizeRect();
    b.NormalizeRect();
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void CDrawObj::Draw(platform::DeviceContext&, CTarlonDoc*, int, CTarlonView*) {}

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
    if (!m_pOwnerDoc) throw ArchiveError("draw object without a document");
    m_rcPosition.left = ar.ReadI32();
    m_rcPosition.top = ar.ReadI32();
    m_rcPosition.right = ar.ReadI32();
    m_rcPosition.bottom = ar.ReadI32();
    m_bPenOn = ar.ReadU16() != 0;
    m_logPen.style = ar.ReadU32();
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

int CDrawRect::GetHandleCount() const {
    if (m_nRectShape == 3) return 2;
    if (m_nRectShape == 1) return 9;
    return 8;
}

void CDrawRect::Serialize(CArchive& ar) {
    CDrawObj::Serialize(ar);
    CTarlonDoc* doc = m_pOwnerDoc;
    if (ar.IsStoring()) {
        ar.WriteU16(static_cast<uint16_t>(m_nRectShape));
        ar.WriteI32(m_ptRoundness.x());
        ar.WriteI32(m_ptRoundness.y());
        const int slot = FindOutWhichRectRegion(m_rcPosition.left, m_rcPosition.top, m_rcPosition.right,
                                                m_rcPosition.bottom, doc);
        m_nRegion = slot;
        ar.WriteI32(slot);
        const bool valid = doc && slot >= 0 && slot < kRegionSlots;
        ar.WriteI32(valid ? doc->m_pRegionStats->R1LowChan[slot] : 0);
        ar.WriteI32(valid ? doc->m_pRegionStats->R1HighChan[slot] : 0);
        // The top and bottom levels of a one-parameter region as the view keeps them.
        ar.WriteF32(valid ? m_fTopLevel : 0.0f);
        ar.WriteF32(valid ? m_fBottomLevel : 0.0f);
        return;
    }
    const uint16_t shape = ar.ReadU16();
    if (shape > 3) throw ArchiveError("unknown range-marker shape");
    m_nRectShape = shape;
    const int rx = ar.ReadI32();
    const int ry = ar.ReadI32();
    m_ptRoundness = QPoint(rx, ry);
    m_nRegion = ar.ReadI32();
    m_nLowChannel = ar.ReadI32();
    m_nHighChannel = ar.ReadI32();
    m_fTopLevel = ar.ReadF32();
    m_fBottomLevel = ar.ReadF32();
    m_bRegionPending = !TarlonApp().m_bRestoringRegions && m_nRegion >= 0 && m_nRegion < kRegionSlots;
}

void CDrawRect::ApplyLoaded() {
    if (!m_bRegionPending) return;
    m_bRegionPending = false;
    DrawObjectLoadHooks& hooks = DrawObjectLoad();
    if (hooks.activeView) m_pOwnerView = hooks.activeView();
    if (hooks.setDocRectRegion) hooks.setDocRectRegion(m_rcPosition, m_nRegion, m_pOwnerDoc, m_pOwnerView);
}

// ---------------------------------------------------------------------------------------------
// CDrawPoly
// ---------------------------------------------------------------------------------------------

CDrawPoly::CDrawPoly(const CRect& position) : CDrawObj(position) { m_bBrushOn = 0; }

CDrawPoly::~CDrawPoly() { delete[] m_pPoints; }

QPoint* CDrawPoly::NewPoints(int count) { return new QPoint[static_cast<std::size_t>(std::max(count, 0)) + 1]; }

void CDrawPoly::SetPoints(const std::vector<QPoint>& points) {
    const int n = static_cast<int>(points.size());
    const int capacity = ((n + 9) / 10) * 10;
    QPoint* fresh = NewPoints(capacity);
    std::copy(points.begin(), points.end(), fresh);
    delete[] m_pPoints;
    m_pPoints = fresh;
    m_nPointCount = n;
    m_nPointCapacity = capacity;
    if (n > 0) {
        CRect b(points[0].x(), points[0].y(), points[0].x(), points[0].y());
        for (const QPoint& p : points) {
            b.left = std::min(b.left, p.x());
            b.right = std::max(b.right, p.x());
            b.top = std::min(b.top, p.y());
            b.bottom = std::max(b.bottom, p.y());
        }
        m_rcPosition = b;
    }
}

void CDrawPoly::Serialize(CArchive& ar) {
    CDrawObj::Serialize(ar);
    CTarlonDoc* doc = m_pOwnerDoc;
    if (ar.IsStoring()) {
        ar.WriteU16(static_cast<uint16_t>(m_nPointCount));
        ar.WriteU16(static_cast<uint16_t>(m_nPointCapacity));
        const DrawObjectLoadHooks& hooks = DrawObjectLoad();
        ar.WriteI32(hooks.quickGateMark ? hooks.quickGateMark(doc) : 0);
        int used = 0;
        const int slot = FindOutWhichPolyRegion(m_pPoints, m_nPointCount, doc, used);
        m_nRegion = slot;
        ar.WriteI32(slot);
        ar.WriteI32(used);
        // The points and the one more that the record always carries.
        for (int i = 0; i <= m_nPointCount; ++i) {
            const QPoint p = (m_pPoints && i <= m_nPointCapacity) ? m_pPoints[i] : QPoint();
            ar.WriteI32(p.x());
            ar.WriteI32(p.y());
        }
        const bool valid = doc && slot >= 0 && slot < kRegionSlots;
        const VtxStr* v = valid ? &doc->m_vtxP2Regions[slot] : nullptr;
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
    if (capacity < n || capacity > kMaxRecordPoints) throw ArchiveError("polygon point count out of range");
    m_nQuickGateMark = ar.ReadI32();
    m_nRegion = ar.ReadI32();
    const int used = ar.ReadI32();
    if (ar.Remaining() < static_cast<std::size_t>(n + 1) * 8) throw ArchiveError("polygon record cut short");
    QPoint* pts = NewPoints(capacity);
    for (int i = 0; i <= n; ++i) {
        const int x = ar.ReadI32();
        const int y = ar.ReadI32();
        pts[i] = QPoint(x, y);
    }
    delete[] m_pPoints;
    m_pPoints = pts;
    m_nPointCount = n;
    m_nPointCapacity = capacity;
    const int16_t k = ar.ReadI16();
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
    // number belongs to the window it came from and must not overwrite a region here.
    m_bRegionPending = !TarlonApp().m_bRestoringRegions && m_nRegion >= 0 && m_nRegion < kRegionSlots;
}

void CDrawPoly::ApplyLoaded() {
    CTarlonDoc* doc = m_pOwnerDoc;
    if (!m_bRegionPending || !doc) return;
    m_bRegionPending = false;
    const int slot = m_nRegion;
    const int n = m_nPointCount;
    VtxStr vtx{};
    vtx.K_Vtxs = static_cast<int16_t>(m_loadedVertices.size());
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
    DrawObjectLoadHooks& hooks = DrawObjectLoad();
    if (hooks.activeView) m_pOwnerView = hooks.activeView();
    if (hooks.applyQuickGate) hooks.applyQuickGate(*this, doc);
    if (hooks.setupRegionDocument) {
        hooks.setupRegionDocument(m_nPointCapacity, m_pPoints, m_nPointCount, slot, doc, m_pOwnerView, m_nUsedRegions);
    }
}

// ---------------------------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> StoreDrawObjects(const std::list<CDrawObj*>& objects, CTarlonDoc* doc) {
    CArchive ar;
    ar.m_pDocument = doc;
    ar.WriteCount(static_cast<uint32_t>(objects.size()));
    for (const CDrawObj* obj : objects) ar.WriteObject(obj);
    return ar.Buffer();
}

std::vector<CDrawObj*> LoadDrawObjects(const std::vector<uint8_t>& bytes, CTarlonDoc* doc) {
    CArchive ar(bytes, &DrawObjectClasses());
    ar.m_pDocument = doc;
    std::vector<std::unique_ptr<CDrawObj>> loaded;
    const uint32_t count = ar.ReadCount(kMaxPastedObjects);
    for (uint32_t i = 0; i < count; ++i) {
        platform::CSerializable* obj = ar.ReadObject();
        auto* draw = dynamic_cast<CDrawObj*>(obj);
        if (!draw) {
            delete obj;
            throw ArchiveError("not a draw object");
        }
        loaded.emplace_back(draw);
    }
    std::vector<CDrawObj*> out;
    for (auto& p : loaded) out.push_back(p.release());
    return out;
}
