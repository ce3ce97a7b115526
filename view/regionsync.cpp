// The region objects of gate and region windows re-made from the stored region definitions, the
// reverse of the region set-up: after a rescale, a deleted or a pasted region the objects must
// stand where the definitions (channels, fractions of the Y full scale) now fall.
#include <QPoint>

#include <algorithm>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "view/drawobj.h"
#include "view/tarlonview.h"

void CTarlonView::Sync1PRegionObjects(CTarlonDoc* doc) {
    if (doc == nullptr || !IsOneParameterWindow(doc->m_nMode)) return;
    TarlonApp().m_bRegionDrawing = 1;
    const RegionStats& s = *doc->m_pRegionStats;
    for (int i = 0; i < kRegionSlots; ++i) {
        CDrawObj* obj = doc->m_pP1Regions[i];
        if (s.R1Count[i] < 0 || obj == nullptr) continue;
        const platform::CRect r = obj->m_rcPosition;
        // Logical y grows upwards: the higher edge of the box holds the higher fraction.
        const bool topIsHigh = r.top >= r.bottom;
        const float topFraction = topIsHigh ? doc->m_fP1BracketHigh[i] : doc->m_fP1BracketLow[i];
        const float bottomFraction = topIsHigh ? doc->m_fP1BracketLow[i] : doc->m_fP1BracketHigh[i];
        const int top = CountToLogicalY(static_cast<float>(doc->m_nYFullScale) * topFraction);
        const int bottom = CountToLogicalY(static_cast<float>(doc->m_nYFullScale) * bottomFraction);
        obj->MoveHandleTo(1, QPoint(r.left, top), this, true);
        obj->MoveHandleTo(3, QPoint(r.right, top), this, true);
        obj->MoveHandleTo(5, QPoint(r.right, bottom), this, true);
        obj->MoveHandleTo(7, QPoint(r.left, bottom), this, true);
        doc->m_rcP1Regions[i] = obj->m_rcPosition;
    }
}

void CTarlonView::Sync2PRegionObjects(CTarlonDoc* doc, bool keepX) {
    if (doc == nullptr || !IsTwoParameterWindow(doc->m_nMode)) return;
    // A polygon's handles move only while regions are being edited.
    TarlonApp().m_bRegionDrawing = 1;
    const RegionStats& s = *doc->m_pRegionStats;
    const int size = doc->m_pHistData->Hist2DSize;
    // The region set-up stores the map's last channel for a vertex on the plot's edge.
    const auto edge = [size](int c) { return c == size - 1 ? size : c; };
    for (int i = 0; i < kRegionSlots; ++i) {
        auto* poly = dynamic_cast<CDrawPoly*>(doc->m_pP2Regions[i]);
        if (s.R2Count[i] < 0 || poly == nullptr) continue;
        doc->Current_P2Region = i;
        const VtxStr& v = doc->m_vtxP2Regions[i];
        const int last = std::min({v.K_Vtxs - 1, 149, poly->m_nPointCount});
        for (int j = 0; j < last; ++j) {
            doc->m_n2PRegionEdit = 0;
            QPoint p(edge(v.X(j + 1)), edge(v.Y(j + 1)));
            MeanToDP(p, doc);
            ClientToLogical(p);
            if (keepX) p.setX(poly->m_pPoints[j].x());
            poly->MoveHandleTo(j + 1, p, this, true);
        }
    }
}
