#include "modeldialogs/modeldialogs.h"

#include <vector>

#include "document/docfile.h"
#include "document/modeldialogkinds.h"
#include "document/tarlondoc.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/3cycledialog.h"

std::function<void(int context)>& ModelDialogHelp() { return platform::DialogHelp(); }

platform::CTableDialog* ModelDialogOf(CTarlonDoc& doc, int code) { return doc.ModelDialog(code); }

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
        default:
            return {};
    }
}

}  // namespace

void InstallModelDialogs() {
    // One line per kind: how to make the document's dialog (kept in its typed member too) and
    // how to open it.
    const auto openModeless = [](platform::CTableDialog& dlg) {
        if (auto* peak = dynamic_cast<CModelDialog*>(&dlg)) peak->CreateModeless();
    };
    RegisterModelDialog(MODEL_ONE_CYCLE, {[](CTarlonDoc& d) { return d.m_pDlg1Cycle = new C1CycleDialog(&d); }, openModeless});
    RegisterModelDialog(MODEL_TWO_CYCLES, {[](CTarlonDoc& d) { return d.m_pDlg2Cycle = new C2CycleDialog(&d); }, openModeless});
    RegisterModelDialog(MODEL_THREE_CYCLES, {[](CTarlonDoc& d) { return d.m_pDlg3Cycle = new C3CycleDialog(&d); }, openModeless});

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
    };
}
