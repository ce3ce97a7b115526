#include "modeldialogs/modeldialogs.h"

#include <vector>

#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/3cycledialog.h"
#include "modeldialogs/aneuadddialog.h"
#include "modeldialogs/apopadddialog.h"
#include "modeldialogs/bkgdialog.h"
#include "modeldialogs/closeallprevwindows.h"
#include "modeldialogs/dipadddialog.h"
#include "modeldialogs/dnaadddialog.h"
#include "modeldialogs/exclude9.h"
#include "modeldialogs/searchlodialog.h"
#include "modeldialogs/synsdialog.h"
#include "view/tarlonview.h"

std::function<void(int context)>& ModelDialogHelp() { return platform::DialogHelp(); }

platform::CTableDialog* ModelDialogOf(CTarlonDoc& doc, int code) {
    switch (code) {
        case MODEL_ONE_CYCLE: return doc.m_pDlg1Cycle;
        case MODEL_TWO_CYCLES: return doc.m_pDlg2Cycle;
        case MODEL_THREE_CYCLES: return doc.m_pDlg3Cycle;
        case MODEL_STANDARD_DNA: return doc.m_pDlgDnaAdd;
        case MODEL_APOPTOTIC: return doc.m_pDlgApopAdd;
        case MODEL_ANEUPLOID: return doc.m_pDlgAneuAdd;
        case MODEL_DIPLOID: return doc.m_pDlgDipAdd;
        case MODEL_SYNCHRONOUS_S: return doc.m_pDlgSynS;
        case MODEL_BACKGROUND: return doc.m_pDlgBkg;
        case MODEL_G1_SEARCH: return doc.m_pDlgSearchLo;
        case MODEL_EXCLUDE: return doc.m_pDlgExclude;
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
        case MODEL_STANDARD_DNA:
        case MODEL_APOPTOTIC:
        case MODEL_ANEUPLOID:
        case MODEL_DIPLOID:
        case MODEL_SYNCHRONOUS_S: {
            auto* d = dynamic_cast<CAddPeakDialog*>(ModelDialogOf(doc, code));
            if (!d) return {};
            std::vector<FileMember> m = {I(d->m_bBackgroundFit), F(d->m_fCVEstimate), F(d->m_fG1Mean),
                                         I(d->m_bG2CVEqG1CV),    I(d->m_bG2G1Fixed),  F(d->m_fG2G1Ratio),
                                         F(d->m_fG2Mean)};
            // The synchronous S-phase dialog has no CV tie for its peak.
            if (code != MODEL_SYNCHRONOUS_S) m.push_back(I(d->m_bPeakCVEqG1CV));
            m.push_back(F(d->m_fPeakMean));
            m.push_back(I(d->m_nOrderOfS));
            return m;
        }
        case MODEL_G1_SEARCH:
            if (!doc.m_pDlgSearchLo) return {};
            return {F(doc.m_pDlgSearchLo->m_fG1SearchChannel)};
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
        doc.m_pDlgDnaAdd = new CDnaAddDialog(&doc);
        doc.m_pDlgApopAdd = new ApopAddDialog(&doc);
        doc.m_pDlgAneuAdd = new CAneuAddDialog(&doc);
        doc.m_pDlgDipAdd = new CDipAddDialog(&doc);
        doc.m_pDlgSynS = new SynSDialog(&doc);
        doc.m_pDlgSearchLo = new CSearchLoDialog(&doc);
        doc.m_pDlgExclude = new CEXCLUDE9(&doc);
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
        delete doc.m_pDlgDnaAdd;
        doc.m_pDlgDnaAdd = nullptr;
        delete doc.m_pDlgApopAdd;
        doc.m_pDlgApopAdd = nullptr;
        delete doc.m_pDlgAneuAdd;
        doc.m_pDlgAneuAdd = nullptr;
        delete doc.m_pDlgDipAdd;
        doc.m_pDlgDipAdd = nullptr;
        delete doc.m_pDlgSynS;
        doc.m_pDlgSynS = nullptr;
        delete doc.m_pDlgSearchLo;
        doc.m_pDlgSearchLo = nullptr;
        delete doc.m_pDlgExclude;
        doc.m_pDlgExclude = nullptr;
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
        else if (code == MODEL_G1_SEARCH && doc.m_pDlgSearchLo) doc.m_pDlgSearchLo->CreateModeless();
        else if (code == MODEL_EXCLUDE && doc.m_pDlgExclude) doc.m_pDlgExclude->CreateModeless();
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
        else if (code == MODEL_G1_SEARCH && doc.m_pDlgSearchLo && doc.m_pDlgSearchLo->HasWindow()) {
            // The dialog shows the document's pick value: the stored limit becomes it.
            doc.m_fPickMarkValue = doc.m_pDlgSearchLo->m_fG1SearchChannel;
            doc.m_pDlgSearchLo->ShowMembers();
        }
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
    view.excludeDialogOpen = [](CTarlonDoc* doc) { return doc && doc->m_pDlgExclude && doc->m_pDlgExclude->HasWindow(); };
    view.validateExcludePick = [](CTarlonDoc* doc) {
        if (doc && doc->m_pDlgExclude && doc->m_pDlgExclude->HasWindow())
            doc->m_pDlgExclude->SendMessage(platform::WM_VALIDATE_PICK);
    };
    // The question asked when a file opens beside open analyses.
    DocumentShell().askCloseAllPrevWindows = [] {
        CCloseAllPrevWindows dlg;
        dlg.DoModal();
    };
    view.hideModelDialog = [](CTarlonDoc* doc, int code) {
        if (!doc) return;
        if (platform::CTableDialog* dlg = ModelDialogOf(*doc, code); dlg && dlg->HasWindow()) dlg->hide();
    };
}
