/*
 * Keeps an item's link to its draw object and stores its rectangles and activation flag.
 */
#include "view/cntritem.h"

#include "app/tarlonapp.h"
#include "view/drawobj.h"

CDrawItem::CDrawItem(CTarlonDoc* doc, CDrawOleObj* owner) : m_pDocument(doc) {
    if (TarlonApp().m_bRegionDrawing) m_pOwnerObj = owner;
}

CDrawItem::~CDrawItem() {
    // Cleared only if the owner still points here, so an item that replaced this one stays
    // attached.
    if (TarlonApp().m_bRegionDrawing && m_pOwnerObj && m_pOwnerObj->m_pOleItem == this) m_pOwnerObj->m_pOleItem = nullptr;
}

void CDrawItem::Serialize(platform::CArchive& ar) {
    // Both directions walk this array, so its order is the file's order: twelve 32-bit values,
    // then the flag.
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
