// What the application does with whole two-parameter documents: restoring region windows from
// region records, the projection of a two-parameter map onto a cell-cycle histogram and its
// link to the map's window, the stretch and shift of the map, and the subtraction dialog.
#include "app/tarlonapp.h"

#include <QMdiArea>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/appglobals.h"
#include "app/dataload.h"
#include "app/mainframe.h"
#include "document/tarlondoc.h"
#include "gating/paramseldlg.h"
#include "gating/regionsetup.h"
#include "gating/subtract2pdialog.h"
#include "input/inputblocks.h"
#include "input/map2p.h"
#include "platform/displaytext.h"
#include "res/commands.h"
#include "view/tarlonview.h"

namespace {

// The direction of an X projection: the map's size along X, nothing along Y.
constexpr int kXProjectionA = map2p::kMapSize;

// The tail of a region restore: the Parameter Selection window comes back unless an automatic
// analysis or watch mode runs.
void ShowGatingAfterRestore(CTarlonApp& app) {
    if ((app.m_nGatingDialogState != 0 && app.m_nGatingDialogState != 1) || g_pParamSelDlg == nullptr) return;
    if (g_bAutoAnalysisRunning) {
        g_pParamSelDlg->hide();
        app.m_nGatingDialogState = 0;
    } else if (!g_bWatchMode) {
        g_pParamSelDlg->show();
        app.m_nGatingDialogState = 1;
    }
}

bool IsTwoParameterDoc(const CTarlonDoc* doc) { return doc != nullptr && IsTwoParameterWindow(doc->m_nMode); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------

CTarlonDoc* CTarlonApp::OpenFrameDocument(platform::CChildFrame* frame) const {
    if (frame == nullptr || m_pMainWnd == nullptr) return nullptr;
    for (platform::CChildFrame* child : m_pMainWnd->Children()) {
        if (child == frame) return dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Region windows restored from region records
// ---------------------------------------------------------------------------------------------

void CTarlonApp::SetDocRectRegion(int left, int top, int right, int bottom, int slot, CTarlonDoc* doc, CTarlonView* view) {
    if (doc == nullptr || slot < 0 || slot >= kRegionSlots) return;
    m_rcRegion[0] = left;
    m_rcRegion[1] = top;
    m_rcRegion[2] = right;
    m_rcRegion[3] = bottom;
    doc->m_nMode = kMode1PGate;
    doc->m_bRegionChanged = 0;
    doc->m_nRegionTool = 2;
    // The region table is laid out for the regions in use (only in a view of this document).
    if (view != nullptr && view->GetDocument() == doc) {
        int used = 0;
        for (int k = 0; k < kRegionSlots; ++k) used += doc->m_pRegionStats->R1Count[k] >= 0 ? 1 : 0;
        view->Compute1PLayout(used, doc, 400);
    }
    doc->m_nCurrentP1Region = slot;
    doc->m_rcP1Regions[slot] = platform::CRect(left, top, right, bottom);
    // The range keeps the channels it was stored with (the rectangle is where its marker is
    // drawn, on a page of any size): it is counted on the histogram the window holds now.
    doc->Get_P1Region_Stats(slot);
    doc->UpdateScales(false);
    ShowGatingAfterRestore(*this);
}

void CTarlonApp::SetupRegionDocument(int slot, CTarlonDoc* doc, CTarlonView*) {
    if (slot < 0 || slot >= kRegionSlots) return;
    if (m_pMainWnd != nullptr && m_pMainWnd->MDIGetActive() == nullptr) {
        NewDocument("", kMode2PGate);
        doc = ActiveDocument();
    }
    if (doc == nullptr) return;
    doc->m_nMode = kMode2PGate;
    doc->m_bRegionChanged = 0;
    doc->m_nRegionTool = 4;
    doc->Current_P2Region = slot;
    const int gate = doc->m_n2PGateIndex;
    if (slot == 0 && gate >= 0 && gate < kGate2PSlots && g_pParamSelDlg != nullptr &&
        OpenFrameDocument(g_Gate2PFrames[gate]) == doc) {
        // The gate window of a Parameter Selection run takes its gate as the gating tables hold
        // it (with a quick gate's level as just read). A document reopened on its own keeps the
        // polygon it was saved with: the gating tables are another run's.
        if (g_bQuickGateLevelSet && g_GatingBlock.twoP[gate].polygon.K_Vtxs >= 5)
            g_GatingBlock.twoP[gate].polygon.Y(5) = static_cast<int16_t>(g_nQuickGateLevel);
        cInputDescriptor_Saved.RegionGateOn[gate] = 0;
        if (Fill2PGateMap(doc)) doc->m_nEditedParam = 0;
    }
    m_bGateRegionChanged = 1;
    doc->m_n2PRegionEdit = 0;
    // The polygon is already in the document (its reader put it there): its cells in the
    // document's mask and its statistics are made again.
    if (doc->m_pP2Vertices[slot] && TheViewHooks().set2PRegionFromVertices)
        TheViewHooks().set2PRegionFromVertices(doc->PolyObject_Vertex_Count[slot], doc->m_pP2Vertices[slot], doc, 1);
    ShowGatingAfterRestore(*this);
}

int CTarlonApp::FindFreeP2RegionSlot(CTarlonDoc* doc) { return ::FindFreeP2RegionSlot(doc); }

int CTarlonApp::FindFreeP1RegionSlot(CTarlonDoc* doc) { return ::FindFreeP1RegionSlot(doc); }

// ---------------------------------------------------------------------------------------------
// Projections
// ---------------------------------------------------------------------------------------------

void CTarlonApp::OnCreateXProjection() {
    CTarlonDoc* source = ActiveDocument();
    if (!IsTwoParameterDoc(source) || m_pMainWnd == nullptr) return;
    platform::CChildFrame* sourceFrame = m_pMainWnd->MDIGetActive();
    // The map is the source's: its copies go into the saved blocks first.
    source->RestoreCoreState();

    const char autoDetect = cFlagChars_Saved.AutoDetectCycle;
    ApplyDataDefaults();
    cDataFileInfo_Saved.DataMode = 'X';
    TextCopy(cDataFileInfo_Saved.DataFileType, "XPROJECT");
    cRegionStats_Saved.PanelLineCount = 0;
    // Every channel the projection does not fill is cleared: the 2P block's one-parameter
    // histogram holds nothing of this map.
    map2p::ProjectMap(cHistData_Saved.Histogram2D, kXProjectionA, 0, &cHistData_Saved.InputHistogram(1));
    RunInputCore(1, 1);
    RunInputCore(1, 2);
    cFlagChars_Saved.AutoDetectCycle = autoDetect;

    // The window, as a data-file load makes it.
    OpenAnalysisWindow();
    g_cLoadedDataMode = 'X';
    CTarlonDoc* projection = ActiveDocument();
    platform::CChildFrame* projectionFrame = m_pMainWnd->MDIGetActive();
    if (projection == nullptr || projection == source) return;

    for (CTarlonDoc* d : {source, projection}) {
        d->m_pSource2PFrame = sourceFrame;
        d->m_pProjectionFrame = projectionFrame;
        d->m_nProjectionState = 0;
        d->m_nProjectionA = kXProjectionA;
        d->m_nProjectionB = 0;
    }
    m_bRegionDrawing = 0;
    projection->m_strAnalysisFile = m_strCurrentFile;
    projection->StoreCoreState();
    projection->UpdateScales(true);
    OnWindowTileVert();
    ActivateDocumentFrame(sourceFrame);
}

void CTarlonApp::MakeProjection(platform::CChildFrame* projection, platform::CChildFrame* source, int a, int b) {
    CTarlonDoc* doc = OpenFrameDocument(projection);
    CTarlonDoc* src = OpenFrameDocument(source);
    if (doc == nullptr || src == nullptr) return;
    ActivateDocumentFrame(projection);
    doc->m_nProjectionA = a;
    doc->m_nProjectionB = b;
    // A projection that was fitted (its own engine state is the finished fit's) is fitted again
    // along the new direction: the user sees the new line's analysis, never the old one's.
    const bool fitted = doc->m_pStates->states == 8001;
    // The projection's own blocks, with the source's map in them.
    doc->RestoreCoreState();
    std::memcpy(cHistData_Saved.Histogram2D, src->m_pHistData->Histogram2D, sizeof cHistData_Saved.Histogram2D);
    const int16_t mapSize = src->m_pHistData->Hist2DSize;
    const int channels = map2p::ProjectMap(cHistData_Saved.Histogram2D, a, b, &cHistData_Saved.InputHistogram(1));
    const int16_t length = static_cast<int16_t>(channels > 0 ? channels : map2p::kMapSize);
    cHistData_Saved.NumChannels = length;
    // The stored-projection read takes the histogram's length from the block's size field: for
    // the read it is the projection's length (a diagonal has more channels than the map has
    // columns), and then the map's size again, which is what the field holds for everything else.
    cHistData_Saved.Hist2DSize = length;
    RunInputCore(1, 1);
    RunInputCore(1, 2);
    cHistData_Saved.Hist2DSize = mapSize;
    doc->StoreCoreState();
    if (fitted) doc->AutoFit();
    doc->UpdateScales(false);
    ActivateDocumentFrame(source);
    src->UpdateScales(false);
}

void CTarlonApp::ResetProjection(platform::CChildFrame* frame) {
    CTarlonDoc* doc = ClearProjection(frame);
    if (doc != nullptr) doc->UpdateScales(false);
}

CTarlonDoc* CTarlonApp::ClearProjection(platform::CChildFrame* frame) {
    // The partner may have gone already (both windows closing together): nothing to unlink then.
    CTarlonDoc* doc = OpenFrameDocument(frame);
    if (doc == nullptr) return nullptr;
    ActivateDocumentFrame(frame);
    doc->m_nProjectionState = -1;
    doc->m_nProjectionA = -1;
    doc->m_nProjectionB = -1;
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Stretch and shift of the map
// ---------------------------------------------------------------------------------------------

void CTarlonApp::Shift2PData(float a, float b, CTarlonDoc* doc) {
    HistData& hd = cHistData_Saved;
    const map2p::MapSummary s = map2p::StretchAndShift(hd.Histogram2D, a, b);
    hd.Peak2DX = s.peakX;
    hd.Peak2DY = s.peakY;
    hd.HistTotal = s.total;

    // The subtraction's positive document keeps its G0 values with its data: the means move,
    // the widths keep their CVs (a mean of 0 has no CV: its width stays).
    if (doc == nullptr || g_pPositive2PFrame == nullptr || OpenFrameDocument(g_pPositive2PFrame) != doc) return;
    if (a != 0.0f) {
        const float mean = a * doc->m_fG0XMean;
        if (doc->m_fG0XMean != 0.0f) doc->m_fG0XSD = doc->m_fG0XSD / doc->m_fG0XMean * mean;
        doc->m_fG0XMean = mean;
        doc->m_fG0XPeak = mean;
    }
    const float yMean = b + doc->m_fG0YMean;
    if (doc->m_fG0YMean != 0.0f) doc->m_fG0YSD = doc->m_fG0YSD / doc->m_fG0YMean * yMean;
    doc->m_fG0YMean = yMean;
    doc->m_fG0YPeak = yMean;
    doc->m_pHistData->Peak2DX = s.peakX;
    doc->m_pHistData->Peak2DY = s.peakY;
}

// ---------------------------------------------------------------------------------------------
// Subtraction
// ---------------------------------------------------------------------------------------------

void CTarlonApp::OnSubtractNeg() {
    OnWindowTileVert();
    // A subtraction under way keeps its dialog (its Cancel is the only way back to the data it
    // changed): the command brings it up.
    if (m_pSubtract2P != nullptr && m_pSubtract2P->HasWindow()) {
        m_pSubtract2P->show();
        m_pSubtract2P->raise();
        return;
    }
    delete m_pSubtract2P;
    // A window of the main window's own: a click in a map to pick a side or a G0 never sends it
    // behind the main window.
    m_pSubtract2P = new CSubstract2P(m_pMainWnd);
    m_pSubtract2P->CreateModeless();
}

CTarlonDoc* CTarlonApp::SetSubtractPositive() { return m_pSubtract2P ? m_pSubtract2P->SetPositive() : nullptr; }

CTarlonDoc* CTarlonApp::SetSubtractNegative() { return m_pSubtract2P ? m_pSubtract2P->SetNegative() : nullptr; }

void CTarlonApp::OnDocumentClosing(CTarlonDoc* doc) {
    if (m_pSubtract2P != nullptr) m_pSubtract2P->ForgetDocument(doc);
}

// ---------------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------------

void CTarlonApp::MapTwoParameterCommands() {
    using platform::CCmdUI;
    // Only on a two-parameter window, and not while the Parameter Selection runs.
    const auto twoP = [this] {
        const CTarlonDoc* doc = ActiveDocument();
        return IsTwoParameterDoc(doc) && m_nGatingDialogState == -1;
    };
    MapCommand(cmd::ID_SUBTRACT_NEG, [this] { OnSubtractNeg(); }, [twoP](CCmdUI& ui) { ui.Enable(twoP()); });
    MapCommand(cmd::ID_X_PROJECTION, [this] { OnCreateXProjection(); }, [this, twoP](CCmdUI& ui) {
        ui.Enable(twoP() && ActiveDocument()->m_nProjectionState < 0);
    });
    MapUpdate(cmd::ID_SHIFTING_2P, [twoP](CCmdUI& ui) { ui.Enable(twoP()); });
}
