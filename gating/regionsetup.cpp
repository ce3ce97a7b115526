#include "gating/regionsetup.h"

#include <algorithm>
#include <cmath>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/raster2p.h"
#include "gating/paramseldlg.h"
#include "gating/protocolfile.h"
#include "input/inputblocks.h"
#include "platform/messagebox.h"
#include "view/drawobj.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"

namespace {

CTarlonView* ViewOf(CTarlonDoc* doc) { return doc ? dynamic_cast<CTarlonView*>(doc->GetFirstView()) : nullptr; }

int MapSize(const CTarlonDoc* doc) {
    const int n = doc->m_pHistData->Hist2DSize;
    return n > 0 ? std::min(n, 128) : 128;
}

int Trunc(double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0e9, 1.0e9)) : 0; }

// The range of the parameter a one-parameter gate window shows (its $PnR); 0 when unknown.
int ParameterRange(const CTarlonDoc* doc) {
    const int p = doc->m_n1PParam;
    if (p < 0 || p >= kMaxParameters) return 0;
    return cInputDescriptor_Saved.ParameterRange[p];
}

// The document's mask bit of two-parameter region `slot` drawn again from its polygon.
void FillDocumentRegionBit(CTarlonDoc* doc, int slot) {
    for (int c = 0; c < 128 * 128; ++c) RegionMask2D.Mask[c] = static_cast<int16_t>(doc->m_RegionMask[c]);
    RegionMask2D.RegionBit = static_cast<int16_t>(slot);
    cRegionPolygons.cVTXSTR = doc->m_vtxP2Regions[static_cast<std::size_t>(slot)];
    if (cRegionPolygons.cVTXSTR.K_Vtxs > 0) CFILL_REGION2PMAP();
    for (int c = 0; c < 128 * 128; ++c) doc->m_RegionMask[c] = static_cast<uint16_t>(RegionMask2D.Mask[c]);
    doc->m_nRegionMaskBit = static_cast<int16_t>(slot);
}

// The polygon of the gate that region 0 of `doc` shows: the gating tables' polygon of its gate,
// when `doc` is the window Parameter Selection holds for that gate; null otherwise (a map without a
// gate, or a gate window reopened on its own, whose gate belongs to another run).
const VtxStr* GateOfWindow(const CTarlonDoc* doc) {
    const int g = doc->m_n2PGateIndex;
    if (g < 0 || g >= kGate2PSlots || g_GatingBlock.twoP[g].polygon.K_Vtxs <= 0) return nullptr;
    if (TarlonApp().OpenFrameDocument(g_Gate2PFrames[g]) != doc) return nullptr;
    return &g_GatingBlock.twoP[g].polygon;
}

// A drawn polygon into a vertex record, each vertex converted to channels, closed by its first.
template <class Convert>
void StoreClosedPolygon(VtxStr& polygon, int count, const QPoint* vertices, Convert convert) {
    for (int i = 0; i < count; ++i) {
        const QPoint c = convert(vertices[i]);
        polygon.X(i + 1) = static_cast<int16_t>(c.x());
        polygon.Y(i + 1) = static_cast<int16_t>(c.y());
    }
    polygon.X(count + 1) = polygon.X(1);
    polygon.Y(count + 1) = polygon.Y(1);
    polygon.K_Vtxs = static_cast<int16_t>(count + 1);
}

}  // namespace

QPoint LogicalTo2PGateChannels(const CTarlonView& view, int x, int y, int mapSize) {
    const double w = g_fPageWidth, h = g_fPageHeight, b = view.m_n2PBandHeight;
    const int m = mapSize / 10;
    const double span = mapSize + 2 * m;
    if (w <= 0.0 || h - b <= 0.0) return {0, 0};
    const int cx = Trunc(x / w * span - m);
    const int cy = Trunc((y - b) / (h - b) * span - m);
    return {std::clamp(cx, 0, mapSize), std::clamp(cy, 0, mapSize)};
}

QPoint LogicalTo2PRegionChannels(CTarlonView& view, int x, int y, int mapSize) {
    const double w = g_fPageWidth, h = g_fPageHeight, b = view.m_n2PBandHeight;
    const int m = mapSize / 10;
    const double span = mapSize + 2 * m;
    if (w <= 0.0 || h - b <= 0.0) return {0, 0};
    const int cx = Trunc(x / w * span - m);
    // The height above the band as the window shows it.
    QPoint client(x, y);
    view.LogicalToClient(client);
    const int plot = Trunc(h - b);
    const int pixels = Trunc(view.height() / h * (h - b));
    int cy = 0;
    if (plot > 0 && pixels > 0) {
        const int above = Trunc(plot - static_cast<double>(plot) * client.y() / pixels);
        cy = Trunc(static_cast<double>(above) / plot * span - m);
    }
    return {std::clamp(cx, 0, mapSize - 1), std::clamp(cy, 0, mapSize - 1)};
}

int Fill2PGateMap(CTarlonDoc* doc) {
    if (!doc) return 0;
    const int g = doc->m_n2PGateIndex;
    if (g < 0 || g >= kGate2PSlots) return 0;
    VtxStr& gate = g_GatingBlock.twoP[g].polygon;
    if (g_bQuickGatePending) {
        // The quick gate keeps the map above the line from (3, 0) to (128, level).
        SetQuickGate(gate, static_cast<int16_t>(g_nQuickGateLevel));
        g_bQuickGatePending = 0;
    }
    cRegionPolygons_Saved.cVTXSTR = gate;
    RegionMask2D_Saved.RegionBit = static_cast<int16_t>(g);
    doc->m_nRegionMaskBit = static_cast<int16_t>(doc->Current_P2Region);
    TarlonApp().FillCurrentRegionMap();
    doc->m_pRegionPolygons->cVTXSTR = gate;
    CDrawTool::c_nCurrentShape = kShapeSelect;
    doc->m_nEditedParam = 0;
    return 1;
}

int Set2PGateFromVertices(int count, const QPoint* vertices, CTarlonDoc* doc) {
    if (!vertices) return 1;
    if (count > kMaxDrawnVertices) {
        platform::ShowMessage("Number of vertex exceeds limits.  Redraw the region with fewer vertex!");
        return 0;
    }
    if (!doc) return 1;
    const int g = doc->m_n2PGateIndex;
    CTarlonView* view = ViewOf(doc);
    if (g < 0 || g >= kGate2PSlots || !view || count < 1) return 0;
    cInputDescriptor_Saved.RegionGateOn[g] = 0;
    const int n = MapSize(doc);
    StoreClosedPolygon(g_GatingBlock.twoP[g].polygon, count, vertices,
                       [&](QPoint p) { return LogicalTo2PGateChannels(*view, p.x(), p.y(), n); });
    g_GatingBlock.twoP[g].everything = 0;
    cInputDescriptor_Saved.RegionGateEverything[g] = 0;
    Fill2PGateMap(doc);
    doc->m_bRegionChanged = 0;
    doc->m_nRegionTool = 4;
    doc->UpdateScales(false);
    return 1;
}

int Set2PRegionFromVertices(int count, const QPoint* vertices, CTarlonDoc* doc, int flag) {
    if (!vertices) return 1;
    if (count > kMaxDrawnVertices) {
        platform::ShowMessage("Number of vertex exceeds limits.  Please redraw the region with fewer vertex.");
        return 0;
    }
    if (!doc) return 1;
    const int r = doc->Current_P2Region;
    CTarlonView* view = ViewOf(doc);
    if (r < 0 || r >= kRegionSlots || !view) return 0;
    VtxStr& engine = cRegionPolygons_Saved.cVTXSTR;
    // Region 0 of a gate window is its gate: its cells are those of the gate's own polygon, so its
    // row counts exactly the events the gate passes. (The drawn points converted once more, as a
    // region's are, can land a channel away at an edge and take other cells.)
    const VtxStr* gate = r == 0 ? GateOfWindow(doc) : nullptr;
    if (!flag) {
        if (count < 1) return 0;
        const int g = std::max(doc->m_n2PGateIndex, 0);
        if (g < kGate2PSlots) cInputDescriptor_Saved.RegionGateOn[g] = 0;
        if (gate == nullptr) {
            const int n = MapSize(doc);
            StoreClosedPolygon(engine, count, vertices,
                               [&](QPoint p) { return LogicalTo2PRegionChannels(*view, p.x(), p.y(), n); });
            doc->m_vtxP2Regions[static_cast<std::size_t>(r)] = engine;
        }
    }
    if (gate != nullptr) {
        engine = *gate;
        doc->m_vtxP2Regions[0] = *gate;
    }
    FillDocumentRegionBit(doc, r);
    doc->Get_P2Region_Stats(r);
    doc->m_bRegionChanged = 0;
    doc->m_nRegionTool = 4;
    CDrawTool::c_nCurrentShape = kShapeSelect;
    doc->UpdateScales(false);
    return 1;
}

int Set1PGateFromRect(const platform::CRect& rect, CTarlonDoc* doc) {
    if (!doc) return 0;
    const int k = doc->m_n1PGateIndex;
    CTarlonView* view = ViewOf(doc);
    const int n = doc->m_nXFullScale;
    const int range = ParameterRange(doc);
    // Without a gate index, a view, a scale or a parameter range there is nothing to gate on.
    if (k < 0 || k >= kGate1PSlots || !view || n < 1 || range < 1) return 0;
    CTarlonApp& app = TarlonApp();
    app.m_rcRegion[0] = rect.left;
    app.m_rcRegion[1] = rect.top;
    app.m_rcRegion[2] = rect.right;
    app.m_rcRegion[3] = rect.bottom;
    platform::CRect client = rect;
    view->LogicalToClientRect(client);
    const int lo = std::clamp(Trunc(view->ClientXToChannel(client.left, client.top, doc)), 0, n - 1);
    const int hi = std::clamp(Trunc(view->ClientXToChannel(client.right, client.top, doc)), 0, n - 1);
    GatingBlock::OneP& gate = g_GatingBlock.oneP[k];
    const long long low = static_cast<long long>(lo) * range / n;
    const long long high = static_cast<long long>(hi - lo + 1) * range / n + low - 1;
    gate.low = static_cast<int16_t>(std::clamp<long long>(low, -32768, 32767));
    gate.high = static_cast<int16_t>(std::clamp<long long>(high, -32768, 32767));
    gate.scale = static_cast<int16_t>(std::min(range, 32767));
    gate.param = static_cast<int16_t>(doc->m_n1PParam);
    gate.everything = 0;
    InputDescriptor& d = cInputDescriptor_Saved;
    d.GateLow[k] = gate.low;
    d.GateHigh[k] = gate.high;
    d.GateScale[k] = gate.scale;
    d.GateParam[k] = gate.param;
    d.GateEverything[k] = 0;
    return Apply1PGate(doc);
}

int Apply1PGate(CTarlonDoc* doc) {
    if (!doc) return 0;
    const int k = doc->m_n1PGateIndex;
    CTarlonView* view = ViewOf(doc);
    if (k < 0 || k >= kGate1PSlots || !view) return 0;
    CTarlonApp& app = TarlonApp();
    const int current = std::clamp(doc->m_nCurrentP1Region, 0, kRegionSlots - 1);
    const int top = doc->m_nMode == kMode1PGate ? app.m_rcRegion[1] : doc->m_rcP1Regions[current].top;
    const int bottom = doc->m_nMode == kMode1PGate ? app.m_rcRegion[3] : doc->m_rcP1Regions[current].bottom;
    app.m_f1PGateBounds[0] = view->LogicalYToScaleFraction(top, doc) * doc->m_nYFullScale;
    app.m_f1PGateBounds[1] = view->LogicalYToScaleFraction(bottom, doc) * doc->m_nYFullScale;
    const GatingBlock::OneP& gate = g_GatingBlock.oneP[k];
    InputDescriptor& d = cInputDescriptor_Saved;
    d.GateHigh[k] = gate.high;
    d.GateLow[k] = gate.low;
    d.GateParam[k] = gate.param;
    d.GateScale[k] = gate.scale;
    doc->m_bRegionChanged = 0;
    doc->m_nRegionTool = 2;
    doc->m_nCurrentP1Region = 0;
    // Region 0 shows the gate's channels on the window's scale.
    const int n = doc->m_nXFullScale;
    RegionStats& st = *doc->m_pRegionStats;
    if (gate.scale > 0) {
        st.R1LowChan[0] = std::max(0, gate.low * n / gate.scale);
        const int high = gate.high * n / gate.scale;
        st.R1HighChan[0] = high > n - 1 ? n : high;
    }
    doc->UpdateScales(false);
    doc->m_nEditedParam = 0;
    return 1;
}

int Set1PRegionFromRect(const platform::CRect& rect, CTarlonDoc* doc) {
    if (!doc) return 0;
    const int c = doc->m_nCurrentP1Region;
    CTarlonView* view = ViewOf(doc);
    if (c < 0 || c >= kRegionSlots || !view) return 0;
    platform::CRect client = rect;
    view->LogicalToClientRect(client);
    const int n = doc->m_nXFullScale;
    RegionStats& st = *doc->m_pRegionStats;
    st.R1LowChan[c] = std::max(0, Trunc(view->ClientXToChannel(client.left, client.top, doc)));
    const int high = Trunc(view->ClientXToChannel(client.right, client.top, doc));
    st.R1HighChan[c] = high > n - 1 ? n : high;
    // The box's height as fractions of the Y full scale, on the layout it was drawn on: the marker
    // is placed again from them whenever the window is laid out anew (a new table row, a rescale).
    doc->m_fP1BracketLow[c] = view->LogicalYToScaleFraction(std::min(rect.top, rect.bottom), doc);
    doc->m_fP1BracketHigh[c] = view->LogicalYToScaleFraction(std::max(rect.top, rect.bottom), doc);
    doc->Get_P1Region_Stats(c);
    doc->m_bRegionChanged = 0;
    doc->m_nRegionTool = 2;
    doc->UpdateScales(false);
    return 1;
}

void InstallRegionSetup() {
    ViewHooks& hooks = TheViewHooks();
    hooks.set2PGateFromVertices = &Set2PGateFromVertices;
    hooks.set2PRegionFromVertices = &Set2PRegionFromVertices;
    hooks.set1PGateFromRect = &Set1PGateFromRect;
    hooks.set1PRegionFromRect = &Set1PRegionFromRect;
    // A gate the user edits re-gates the windows it gates at once, whatever a protocol load or
    // reset left suppressed before.
    // The edit was a click in a view, which put the main window over Parameter Selection: it comes
    // back in front, without taking the keys from the view (arrow keys go on moving the gate).
    hooks.raiseGatingWindow = [] {
        if (g_pParamSelDlg != nullptr && g_pParamSelDlg->HasWindow() && g_pParamSelDlg->isVisible()) g_pParamSelDlg->raise();
    };
    hooks.updateGatingDialog = [](CTarlonDoc* doc) {
        g_bGatingRefreshSuppressed = 0;
        TarlonApp().UpdateGatingDialog(doc);
        TheViewHooks().raiseGatingWindow();
    };
    hooks.gatingWindowExists = [] { return g_pParamSelDlg != nullptr; };
    // The window wants to come back when the drawing command minimised it.
    hooks.gatingWindowWantsShow = [] { return g_pParamSelDlg != nullptr && g_pParamSelDlg->isMinimized(); };
    hooks.restoreGatingWindow = [] {
        if (g_pParamSelDlg != nullptr && g_pParamSelDlg->HasWindow()) g_pParamSelDlg->showNormal();
    };
    hooks.clearGateEverything1P = [](int gate, CTarlonDoc* doc) {
        if (g_pParamSelDlg != nullptr) g_pParamSelDlg->ClearGateEverything1P(gate, doc);
    };
    hooks.clearGateEverything2P = [](int gate, CTarlonDoc* doc) {
        if (g_pParamSelDlg != nullptr) g_pParamSelDlg->ClearGateEverything2P(gate, doc);
    };
    hooks.onGate1PRegionDeleted = [](CTarlonDoc* doc) {
        if (g_pParamSelDlg != nullptr) g_pParamSelDlg->OnGate1PRegionDeleted(doc);
    };
    hooks.onGate2PRegionDeleted = [](CTarlonDoc* doc) {
        if (g_pParamSelDlg != nullptr) g_pParamSelDlg->OnGate2PRegionDeleted(doc);
    };
    // A press on a view's caption brings Parameter Selection back (restored and in front),
    // unless an automatic analysis runs. The keys stay with the window whose caption was pressed:
    // the user works there, and its keys (Ctrl+V, the arrows) are meant for it.
    platform::CChildFrame::CaptionPressed() = [](platform::CChildFrame*) {
        if (g_bAutoAnalysisRunning || g_pParamSelDlg == nullptr || !g_pParamSelDlg->HasWindow()) return;
        g_bParamSelFocus = 1;
        CTarlonApp& app = TarlonApp();
        if (app.m_nGatingDialogState < 0 || g_bHideGatingInBatch || g_bWatchMode) return;
        app.m_nGatingDialogState = 1;
        g_pParamSelDlg->ComeForward();
    };
}
