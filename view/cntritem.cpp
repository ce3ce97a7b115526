#include "view/cntritem.h"

#include <cmath>

#include "app/tarlonapp.h"
#include "view/drawobj.h"

CDrawItem::CDrawItem(CTarlonDoc* doc, CDrawOleObj* owner) : m_pDocument(doc) {
    if (TarlonApp().m_bRegionDrawing) m_pOwnerObj = owner;
}

CDrawItem::~CDrawItem() {
    if (TarlonApp().m_bRegionDrawing && m_pOwnerObj && m_pOwnerObj->m_pOleItem == this) m_pOwnerObj->m_pOleItem = nullptr;
}

namespace {
// a * b / c rounded to the nearest integer; -1 when c is 0.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}
}  // namespace

bool CDrawItem::UpdateExtent(QSize extent, bool inPlaceActive) {
    if (!TarlonApp().m_bRegionDrawing) return true;
    if (!m_pOwnerObj || extent.isEmpty()) return false;
    CDrawOleObj& obj = *m_pOwnerObj;
    if (extent == obj.m_szItemExtent) return false;
    platform::CRect& r = obj.m_rcPosition;
    if (obj.m_szItemExtent.width() == 0 && obj.m_szItemExtent.height() == 0) {
        // First size: a tenth of a millimetre is 10 / 254 logical units; y grows upwards.
        r.right = r.left + MulDiv(extent.width(), 10, 254);
        r.bottom = r.top - MulDiv(extent.height(), 10, 254);
    } else if (!inPlaceActive) {
        // Later sizes keep the object's scale.
        r.right = r.left + MulDiv(r.right - r.left, extent.width(), obj.m_szItemExtent.width());
        r.bottom = r.top + MulDiv(r.bottom - r.top, extent.height(), obj.m_szItemExtent.height());
    }
    obj.m_szItemExtent = extent;
    obj.Invalidate();
    return true;
}

void CDrawItem::Serialize(platform::CArchive& ar) {
    platform::CRect* rects[] = {&m_rcItem, &m_rcAtDeactivate, &m_rcAtActivate};
    if (ar.IsStoring()) {
        for (const platform::CRect* r : rects) {
            ar.WriteI32(r->left);
            ar.WriteI32(r->top);
            ar.WriteI32(r->right);
            ar.WriteI32(r->bottom);
        }
        ar.WriteI32(m_bActivated);
        return;
    }
    ++TarlonApp().m_nLoadedOleItems;
    for (platform::CRect* r : rects) {
        r->left = ar.ReadI32();
        r->top = ar.ReadI32();
        r->right = ar.ReadI32();
        r->bottom = ar.ReadI32();
    }
    m_bActivated = ar.ReadI32();
}
