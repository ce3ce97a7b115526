// The life of a view: its end, and the tile or cascade redraw after a file is loaded.
#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "view/tarlonview.h"

void CTarlonView::OnDestroy() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    if (g_pActiveDoc == doc) g_pActiveDoc = nullptr;
    doc->SetModifiedFlag(false);
    if (TarlonApp().m_pModelDialogDoc == doc) {
        HideModelDialog(doc);
        TarlonApp().m_pModelDialogDoc = nullptr;
    }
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
