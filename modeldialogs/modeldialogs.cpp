#include "modeldialogs/modeldialogs.h"

#include "document/tarlondoc.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/3cycledialog.h"
#include "view/tarlonview.h"

std::function<void(int context)>& ModelDialogHelp() { return platform::DialogHelp(); }

platform::CTableDialog* ModelDialogOf(CTarlonDoc& doc, int code) {
    switch (code) {
        case MODEL_ONE_CYCLE: return doc.m_pDlg1Cycle;
        case MODEL_TWO_CYCLES: return doc.m_pDlg2Cycle;
        case MODEL_THREE_CYCLES: return doc.m_pDlg3Cycle;
        default: return nullptr;
    }
}

namespace {

CModelDialog* PeakDialogOf(CTarlonDoc& doc, int code) { return dynamic_cast<CModelDialog*>(ModelDialogOf(doc, code)); }

}  // namespace

void InstallModelDialogs() {
    ModelDialogHooks& hooks = ModelDialogs();
    hooks.create = [](CTarlonDoc& doc) {
        doc.m_pDlg1Cycle = new C1CycleDialog(&doc);
        doc.m_pDlg2Cycle = new C2CycleDialog(&doc);
        doc.m_pDlg3Cycle = new C3CycleDialog(&doc);
    };
    hooks.destroy = [](CTarlonDoc& doc) {
        delete doc.m_pDlg1Cycle;
        doc.m_pDlg1Cycle = nullptr;
        delete doc.m_pDlg2Cycle;
        doc.m_pDlg2Cycle = nullptr;
        delete doc.m_pDlg3Cycle;
        doc.m_pDlg3Cycle = nullptr;
    };
    hooks.hasWindow = [](CTarlonDoc& doc, int code) {
        const platform::CTableDialog* dlg = ModelDialogOf(doc, code);
        return dlg && dlg->HasWindow();
    };
    hooks.close = [](CTarlonDoc& doc, int code) {
        if (platform::CTableDialog* dlg = ModelDialogOf(doc, code); dlg && dlg->HasWindow())
            dlg->SendMessage(platform::WM_CLOSE_MODEL_DIALOG);
    };
    hooks.open = [](CTarlonDoc& doc, int code) {
        if (CModelDialog* dlg = PeakDialogOf(doc, code)) dlg->CreateModeless();
    };

    ViewHooks& view = TheViewHooks();
    view.showModelDialog = [](CTarlonDoc* doc, int code) {
        if (!doc) return false;
        platform::CTableDialog* dlg = ModelDialogOf(*doc, code);
        if (!dlg || !dlg->HasWindow()) return false;
        dlg->show();
        return true;
    };
    view.hideModelDialog = [](CTarlonDoc* doc, int code) {
        if (!doc) return;
        if (platform::CTableDialog* dlg = ModelDialogOf(*doc, code); dlg && dlg->HasWindow()) dlg->hide();
    };
}
