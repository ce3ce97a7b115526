/*
 * Describes each model dialog class to the documents as a ModelDialogKind, a set of callbacks
 * registered under a model code. InstallModelDialogs fills the kinds, most of them through the
 * DialogKind template, whose callbacks take the base dialog and cast it back to its class. The
 * FileMembers overloads list pointers to the members a dialog keeps in the document file, and the
 * same list serves saving and loading, so its order is the file layout.
 */
#include "modeldialogs/modeldialogs.h"

#include <type_traits>
#include <vector>

#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "app/mainframe.h"
#include "document/docfile.h"
#include "document/modeldialogkinds.h"
#include "document/tarlondoc.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/3cycledialog.h"
#include "modeldialogs/aneuadddialog.h"
#include "modeldialogs/apopadddialog.h"
#include "modeldialogs/bkgdialog.h"
#include "modeldialogs/confidence.h"
#include "modeldialogs/defmodeldialog.h"
#include "modeldialogs/dipadddialog.h"
#include "modeldialogs/dnaadddialog.h"
#include "modeldialogs/exclude9.h"
#include "modeldialogs/searchlodialog.h"
#include "modeldialogs/synsdialog.h"

std::function<void(int context)>& ModelDialogHelp() { return platform::DialogHelp(); }

platform::CTableDialog* ModelDialogOf(CTarlonDoc& doc, int code) { return doc.ModelDialog(code); }

namespace {

// The members a dialog keeps in the document file, in file order.
struct FileMember {
    // Exactly one of the two pointers is set; the loops below test f and otherwise dereference i
    // unchecked. They point into the dialog itself, so a list is built for each use and not kept.
    float* f = nullptr;
    int* i = nullptr;
};
FileMember F(float& v) { return {&v, nullptr}; }
FileMember I(int& v) { return {nullptr, &v}; }

// Values have no names in the file, only positions: 0 is the background flag, 1 the CV, 7 the S
// order. Inserting or reordering an entry makes existing files load into the wrong members.
std::vector<FileMember> FileMembers(C1CycleDialog& d) {
    return {I(d.m_bBackgroundFit), F(d.m_fCVEstimate), F(d.m_fG1Mean), I(d.m_bG2CVEqG1CV),
            I(d.m_bG2G1Fixed),     F(d.m_fG2G1Ratio),  F(d.m_fG2Mean), I(d.m_nOrderOfS)};
}

std::vector<FileMember> FileMembers(C2CycleDialog& d) {
    return {F(d.m_fA1Mean),     F(d.m_fA2Mean), I(d.m_bBackgroundFit), F(d.m_fAneuploidCV),
            F(d.m_fCVEstimate), F(d.m_fG1Mean), I(d.m_bG2G1Fixed),     F(d.m_fG2G1Ratio),
            F(d.m_fG2Mean),     I(d.m_bGCVEqACV), I(d.m_nOrderOfS)};
}

std::vector<FileMember> FileMembers(C3CycleDialog& d) {
    return {F(d.m_fA1Mean),        F(d.m_fA2Mean),       F(d.m_fB1Mean),      F(d.m_fB2Mean),
            I(d.m_bBackgroundFit), F(d.m_fAneuploidCV),  F(d.m_fCVEstimate),  F(d.m_fG1Mean),
            I(d.m_bG2G1Fixed),     F(d.m_fG2G1Ratio),    F(d.m_fG2Mean),      I(d.m_bGCVEqACV),
            I(d.m_nOrderOfS)};
}

std::vector<FileMember> FileMembers(CBkgDialog& d) {
    return {I(d.m_nParentModelCode), I(d.m_nDiameterCorrection), I(d.m_nRightRegionLow),
            I(d.m_nRightRegionHigh),  I(d.m_nLeftRegionLow),      I(d.m_nLeftRegionHigh),
            I(d.m_nPeakInNoiseType),  I(d.m_bRefitWithCycle),     I(d.m_bSlicedNuclei),
            I(d.m_nClumping),         I(d.m_nPeakInNoiseChannel)};
}

std::vector<FileMember> FileMembers(CAddPeakDialog& d) {
    std::vector<FileMember> m = {I(d.m_bBackgroundFit), F(d.m_fCVEstimate), F(d.m_fG1Mean), I(d.m_bG2CVEqG1CV),
                                 I(d.m_bG2G1Fixed),     F(d.m_fG2G1Ratio),  F(d.m_fG2Mean)};
    // The synchronous S-phase dialog has no CV tie for its peak.
    if (d.ModelCode() != MODEL_SYNCHRONOUS_S) m.push_back(I(d.m_bPeakCVEqG1CV));
    // With the tie the peak mean is value 8 and the S order value 9; for the synchronous S dialog
    // they move up to 7 and 8.
    m.push_back(F(d.m_fPeakMean));
    m.push_back(I(d.m_nOrderOfS));
    return m;
}

std::vector<FileMember> FileMembers(CSearchLoDialog& d) { return {F(d.m_fG1SearchChannel)}; }

// The kind of a model dialog class D: made with the document and kept in its typed member,
// opened modeless, its file members read and written in file order.
template <class D>
ModelDialogKind DialogKind(D* CTarlonDoc::*member) {
    ModelDialogKind kind;
    // Stores the new dialog in the document's typed member as well as returning it; the unattended
    // fit below finds the background dialog through such a member.
    kind.make = [member](CTarlonDoc& doc) { return doc.*member = new D(&doc); };
    kind.open = [](platform::CTableDialog& dlg) { static_cast<D&>(dlg).CreateModeless(); };
    kind.fileValues = [](platform::CTableDialog& dlg, std::vector<DialogFileValue>& values) {
        const std::vector<FileMember> members = FileMembers(static_cast<D&>(dlg));
        values.assign(members.size(), DialogFileValue{});
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (members[k].f) values[k].f = *members[k].f;
            else values[k].i = *members[k].i;
        }
        return true;
    };
    kind.takeFileValues = [](platform::CTableDialog& dlg, const std::vector<DialogFileValue>& values) {
        D& d = static_cast<D&>(dlg);
        const std::vector<FileMember> members = FileMembers(d);
        // Stops at the shorter list, so members without a value keep what they had: five values
        // for a one-cycle dialog set it up to m_bG2G1Fixed and leave the ratio, G2 mean and S
        // order alone.
        for (std::size_t k = 0; k < members.size() && k < values.size(); ++k) {
            if (members[k].f) *members[k].f = values[k].f;
            else *members[k].i = values[k].i;
        }
        // Without a window there are no controls to refresh, and the values just stay in the
        // members.
        if (d.HasWindow()) d.ShowMembers();
    };
    // The callback needs DoBackgroundFit and DoFit from CModelDialog; for other classes it is not
    // compiled and unattendedFit stays unset.
    if constexpr (std::is_base_of_v<CModelDialog, D>) {
        kind.unattendedFit = [](platform::CTableDialog& dlg) {
            D& d = static_cast<D&>(dlg);
            // The order matters: this puts the engine state at 1090 for the background step, while
            // DoFit sets it to 4950 before running the engine.
            d.DoBackgroundFit();
            if (CTarlonDoc* doc = d.Document(); doc != nullptr && doc->m_pDlgBkg != nullptr) doc->m_pDlgBkg->DoApply();
            d.DoFit();
        };
    }
    return kind;
}

}  // namespace

void InstallModelDialogs() {
    // The class is deduced from the member pointer, so the compiler cannot notice a code paired
    // with the wrong dialog.
    RegisterModelDialog(MODEL_ONE_CYCLE, DialogKind(&CTarlonDoc::m_pDlg1Cycle));
    RegisterModelDialog(MODEL_TWO_CYCLES, DialogKind(&CTarlonDoc::m_pDlg2Cycle));
    RegisterModelDialog(MODEL_THREE_CYCLES, DialogKind(&CTarlonDoc::m_pDlg3Cycle));
    RegisterModelDialog(MODEL_BACKGROUND, DialogKind(&CTarlonDoc::m_pDlgBkg));
    RegisterModelDialog(MODEL_STANDARD_DNA, DialogKind(&CTarlonDoc::m_pDlgDnaAdd));
    RegisterModelDialog(MODEL_APOPTOTIC, DialogKind(&CTarlonDoc::m_pDlgApopAdd));
    RegisterModelDialog(MODEL_ANEUPLOID, DialogKind(&CTarlonDoc::m_pDlgAneuAdd));
    RegisterModelDialog(MODEL_DIPLOID, DialogKind(&CTarlonDoc::m_pDlgDipAdd));
    RegisterModelDialog(MODEL_SYNCHRONOUS_S, DialogKind(&CTarlonDoc::m_pDlgSynS));
    RegisterModelDialog(MODEL_G1_SEARCH, DialogKind(&CTarlonDoc::m_pDlgSearchLo));
    RegisterExcludeRegionDialog();
    // The application's settings dialogs of the default models and the confidence logic.
    SettingsDialogHooks& settings = SettingsDialogs();
    // The main window is looked up when the hook runs, so it need not exist yet at installation.
    settings.reviseDefaultModel = [](int model) { RunModelCharacteristics(model, TarlonApp().m_pMainWnd); };
    settings.reviseConfidenceLogic = [] { return RunConfidenceDialog(TarlonApp().m_pMainWnd); };
}

void RegisterExcludeRegionDialog() {
    // The exclusion dialog keeps nothing in the document file.
    ModelDialogKind exclude;
    // Filled by hand because DialogKind would require a FileMembers list for the class.
    exclude.make = [](CTarlonDoc& doc) { return doc.m_pDlgExclude = new CEXCLUDE9(&doc); };
    exclude.open = [](platform::CTableDialog& dlg) { static_cast<CEXCLUDE9&>(dlg).CreateModeless(); };
    RegisterModelDialog(MODEL_EXCLUDE, std::move(exclude));
}
