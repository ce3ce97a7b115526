#include "modeldialogs/modeldialogs.h"

#include <vector>

#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/3cycledialog.h"
#include "modeldialogs/bkgdialog.h"
#include "view/tarlonview.h"

std::function<void(int context)>& ModelDialogHelp() { return platform::DialogHelp(); }

platform::CTableDialog* ModelDialogOf(CTarlonDoc& doc, int code) {
    switch (code) {
        case MODEL_ONE_CYCLE: return doc.m_pDlg1Cycle;
        case MODEL_TWO_CYCLES: return doc.m_pDlg2Cycle;
        case MODEL_THREE_CYCLES: return doc.m_pDlg3Cycle;
        case MODEL_BACKGROUND: return doc.m_pDlgBkg;
        default: return nullptr;
    }
}

namespace {

CModelDialog* PeakDialogOf(CTarlonDoc& doc, int code) { return dynamic_cast<CModelDialog*>(ModelDialogOf(doc, code)); }

// The members a dialog keeps in the document file, in file order.
struct FileMember {
    float* f = nullptr;
    int* i = nullptr;
};

std::vector<FileMember> FileMembers(CTarlonDoc& doc, int code) {
    auto F = [](float& v) { return FileMember{&v, nullptr}; };
    auto I = [](int& v) { return FileMember{nullptr, &v}; };
    switch (code) {
        case MODEL_ONE_CYCLE: {
            auto* d = dynamic_cast<C1CycleDialog*>(doc.m_pDlg1Cycle);
            if (!d) return {};
            return {I(d->m_bBackgroundFit), F(d->m_fCVEstimate), F(d->m_fG1Mean), I(d->m_bG2CVEqG1CV),
                    I(d->m_bG2G1Fixed),     F(d->m_fG2G1Ratio),  F(d->m_fG2Mean), I(d->m_nOrderOfS)};
        }
        case MODEL_TWO_CYCLES: {
            auto* d = dynamic_cast<C2CycleDialog*>(doc.m_pDlg2Cycle);
            if (!d) return {};
            return {F(d->m_fA1Mean),     F(d->m_fA2Mean),    I(d->m_bBackgroundFit), F(d->m_fAneuploidCV),
                    F(d->m_fCVEstimate), F(d->m_fG1Mean),    I(d->m_bG2G1Fixed),     F(d->m_fG2G1Ratio),
                    F(d->m_fG2Mean),     I(d->m_bGCVEqACV),  I(d->m_nOrderOfS)};
        }
        case MODEL_THREE_CYCLES: {
            auto* d = dynamic_cast<C3CycleDialog*>(doc.m_pDlg3Cycle);
            if (!d) return {};
            return {F(d->m_fA1Mean),       F(d->m_fA2Mean),     F(d->m_fB1Mean),    F(d->m_fB2Mean),
                    I(d->m_bBackgroundFit), F(d->m_fAneuploidCV), F(d->m_fCVEstimate), F(d->m_fG1Mean),
                    I(d->m_bG2G1Fixed),    F(d->m_fG2G1Ratio),  F(d->m_fG2Mean),    I(d->m_bGCVEqACV),
                    I(d->m_nOrderOfS)};
        }
        case MODEL_BACKGROUND: {
            CBkgDialog* d = doc.m_pDlgBkg;
            if (!d) return {};
            return {I(d->m_nParentModelCode), I(d->m_nDiameterCorrection), I(d->m_nRightRegionLow),
                    I(d->m_nRightRegionHigh),  I(d->m_nLeftRegionLow),      I(d->m_nLeftRegionHigh),
                    I(d->m_nPeakInNoiseType),  I(d->m_bRefitWithCycle),     I(d->m_bSlicedNuclei),
                    I(d->m_nClumping),         I(d->m_nPeakInNoiseChannel)};
        }
        default:
            return {};
    }
}

}  // namespace

void InstallModelDialogs() {
    ModelDialogHooks& hooks = ModelDialogs();
    hooks.create = [](CTarlonDoc& doc) {
        doc.m_pDlg1Cycle = new C1CycleDialog(&doc);
        doc.m_pDlg2Cycle = new C2CycleDialog(&doc);
        doc.m_pDlg3Cycle = new C3CycleDialog(&doc);
        doc.m_pDlgBkg = new CBkgDialog(&doc);
    };
    hooks.destroy = [](CTarlonDoc& doc) {
        delete doc.m_pDlg1Cycle;
        doc.m_pDlg1Cycle = nullptr;
        delete doc.m_pDlg2Cycle;
        doc.m_pDlg2Cycle = nullptr;
        delete doc.m_pDlg3Cycle;
        doc.m_pDlg3Cycle = nullptr;
        delete doc.m_pDlgBkg;
        doc.m_pDlgBkg = nullptr;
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
        else if (code == MODEL_BACKGROUND && doc.m_pDlgBkg) doc.m_pDlgBkg->CreateModeless();
    };

    // The document file keeps the values of the document's model dialog.
    DocFileDialogs().get = [](CTarlonDoc& doc, int code, std::vector<DialogFileValue>& values) {
        const std::vector<FileMember> members = FileMembers(doc, code);
        if (members.empty()) return false;
        values.assign(members.size(), DialogFileValue{});
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (members[k].f) values[k].f = *members[k].f;
            else values[k].i = *members[k].i;
        }
        return true;
    };
    DocFileDialogs().set = [](CTarlonDoc& doc, int code, const std::vector<DialogFileValue>& values) {
        const std::vector<FileMember> members = FileMembers(doc, code);
        for (std::size_t k = 0; k < members.size() && k < values.size(); ++k) {
            if (members[k].f) *members[k].f = values[k].f;
            else *members[k].i = values[k].i;
        }
        if (CModelDialog* dlg = PeakDialogOf(doc, code); dlg && dlg->HasWindow()) dlg->ShowMembers();
        else if (code == MODEL_BACKGROUND && doc.m_pDlgBkg && doc.m_pDlgBkg->HasWindow()) doc.m_pDlgBkg->ShowMembers();
    };

    ViewHooks& view = TheViewHooks();
    view.showModelDialog = [](CTarlonDoc* doc, int code) {
        if (!doc) return false;
        platform::CTableDialog* dlg = ModelDialogOf(*doc, code);
        if (!dlg || !dlg->HasWindow()) return false;
        dlg->show();
        return true;
    };
    view.validatePick = [](CTarlonDoc* doc, int code) {
        if (!doc) return;
        if (platform::CTableDialog* dlg = ModelDialogOf(*doc, code); dlg && dlg->HasWindow())
            dlg->SendMessage(platform::WM_VALIDATE_PICK);
    };
    view.hideModelDialog = [](CTarlonDoc* doc, int code) {
        if (!doc) return;
        if (platform::CTableDialog* dlg = ModelDialogOf(*doc, code); dlg && dlg->HasWindow()) dlg->hide();
    };
}
