// The life of a view: its end, and the tile or cascade redraw after a file is loaded.
#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "gating/paramseldlg.h"
#include "view/tarlonview.h"

namespace {

// Empties the slots of `table` that hold `frame`; calls `unhook` with each emptied slot.
template <std::size_t N, typename Fn>
void EmptySlotsOf(QPointer<platform::CChildFrame> (&table)[N], const platform::CChildFrame* frame, Fn unhook) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].isNull() || table[i].data() != frame) continue;
        table[i] = nullptr;
        unhook(static_cast<int>(i));
    }
}

bool Is2PWindow(int mode) { return mode == kMode2PGate || mode == kMode2PRegion; }
bool Is1PWindow(int mode) { return mode == kMode1PGate || mode == kMode1PRegion; }

}  // namespace

// The one end of every window's life, whichever road closed it (its close box, Close All, the
// gate-window and analysis-window closers, the batch, the close-previous-windows question,
// shut-down): the window leaves the Parameter Selection window's tables here and every other
// table through the application, so nothing keeps pointing at it.
void CTarlonView::OnDestroy() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    CTarlonApp& app = TarlonApp();
    if (g_pActiveDoc == doc) g_pActiveDoc = nullptr;
    doc->SetModifiedFlag(false);
    if (app.m_pModelDialogDoc == doc) HideModelDialog(doc);

    const platform::CChildFrame* frame = doc->m_pChildFrame.data();
    CMDIDialog* dlg = g_pParamSelDlg;
    // The dialog's check boxes and links follow only while it is in use.
    const bool inUse = dlg != nullptr && (app.m_nGatingDialogState == 0 || app.m_nGatingDialogState == 1);
    bool held2P = false, held1P = false;
    if (frame != nullptr) {
        EmptySlotsOf(g_Gate2PFrames, frame, [&](int i) {
            held2P = true;
            if (!inUse) return;
            dlg->CheckDlgButton(psel::kGate2P + i, false);
            dlg->ClearGate2PLinks(i, nullptr);
        });
        EmptySlotsOf(g_DnaFrames, frame, [&](int i) {
            // The DNA list loses this window's entry with it.
            if (dlg != nullptr) dlg->OnDnaWindowClosed(i);
        });
        EmptySlotsOf(g_Gate1PFrames, frame, [&](int i) {
            held1P = true;
            if (!inUse) return;
            dlg->CheckDlgButton(psel::kGate1P + i, false);
            dlg->ClearGate1PLinks(i, nullptr);
        });
    }
    // A window of an earlier gating (no longer in the tables) is not this dialog's to report:
    // its slot may hold a window the dialog opened since. A window closing while a protocol is
    // replayed is not reported either; the replay sets the slot up itself.
    if (dlg != nullptr) {
        if (held2P && Is2PWindow(doc->m_nMode) && !g_bGatingSetupPending) dlg->OnGate2PWindowClosed(doc->m_n2PGateIndex);
        if (held1P && Is1PWindow(doc->m_nMode)) dlg->OnGate1PWindowClosed(doc->m_n1PGateIndex);
    }
    app.ForgetWindow(doc, doc->m_pChildFrame.data());
}

void CTarlonView::TileViewObjects() {
    const CTarlonApp& app = TarlonApp();
    // In the middle of a batch that draws the automatic model, the next file comes anyway.
    if (app.m_nBatchMode == 1 && cModelSelect_Saved.iDrawnSlot == 7 && g_BatchIndex < g_BatchLast) return;
    g_bViewObjectsTiled = 1;
    CascadeOrTileRedraw();
}

void CTarlonView::CascadeViewObjects() {
    g_bViewObjectsTiled = 0;
    CascadeOrTileRedraw();
}

void CTarlonView::CascadeOrTileRedraw() {
    CTarlonDoc* doc = GetDocument();
    update();
    if (!doc) return;
    doc->UpdateAllViews(nullptr);
    doc->SetModifiedFlag(g_bSuppressSavePrompt == 0);
    doc->UpdateAllViews(nullptr);
}
