/*
 * Edits one of the six slots of g_ModelCharacteristics and carries the result on to the settings
 * and the active document. RunModelCharacteristics puts the slot number into the application, and
 * OnInitDialog turns that slot's letters into integer members and shows them in the controls. A
 * click on a check box or a choice in a list reads the controls back and replaces the name with
 * the code text. The dialog writes the global table only in OnOK, so leaving through OnCancel
 * keeps it as it was.
 */
#include "modeldialogs/defmodeldialog.h"

#include <QLineEdit>

#include <algorithm>
#include <cstring>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/modelslots.h"
#include "platform/displaytext.h"
#include "platform/messagebox.h"

namespace {

using platform::Ctl;
using platform::IDC_STATIC;
using D = CDefModelDialog;

// Template 139.
const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Static, "Name:", 12, 12, 30, 8},
    {D::IDC_NAME, Ctl::Edit, "", 48, 10, 100, 12},
    {IDC_STATIC, Ctl::Static, "Order of S phase polynomial", 12, 32, 110, 8},
    {D::IDC_ORDER_OF_S, Ctl::DropList, "", 150, 30, 40, 50},
    {D::IDC_AGGREGATES, Ctl::Check, "Apply aggregate modelling", 12, 50, 190, 10},
    {D::IDC_SLICED, Ctl::Check, "Use sliced nuclei debris modeling", 12, 66, 190, 10},
    {D::IDC_G1CV_EQ_G2CV, Ctl::Check, "G1 CV = G2 CV (one cell cycle)", 12, 82, 190, 10},
    {IDC_STATIC, Ctl::Static, "G2/G1 =", 12, 100, 34, 8},
    {D::IDC_G2G1, Ctl::DropList, "", 48, 98, 160, 60},
    {D::IDC_REFIT_BACKGROUND, Ctl::Check, "Refit background simultaneously with cell cycle", 12, 118, 200, 10},
    {D::IDC_G1CV_EQ_OVERLAPPED, Ctl::Check, "G1 CV = Overlapped Pk CV", 12, 134, 190, 10},
    {D::IDC_G1CV_EQ_ACV, Ctl::Check, "G1 CV = A CV(s)", 12, 150, 190, 10},
    {platform::IDOK, Ctl::Button, "OK", 40, 196, 60, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 118, 196, 60, 14},
};

// The position of a letter is its index in the G2/G1 drop list of DoModal: 'N' is "No Constraint"
// at 0, 'C' the fourth entry at 3. The two orders must change together.
constexpr char kConstraintLetters[] = {'N', 'A', 'B', 'C'};

int ConstraintIndex(char letter) {
    for (int i = 0; i < 4; ++i)
        if (kConstraintLetters[i] == letter) return i;
    // Only the four letters are ever written; anything else reads as no constraint.
    return 0;
}

char Letter(int flag) { return flag ? 'Y' : 'N'; }

// The title and the size 218 by 223 are given again in DoModal, so a change here belongs there
// too.
const platform::RegisterDialogTemplate kRegisteredTemplate{{"Model Characteristics", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 218, 223}};

}  // namespace

CDefModelDialog::CDefModelDialog(QWidget* parent) : CTableDialog(parent) {}

int CDefModelDialog::DoModal() {
    // The members keep the index of the chosen entry, not its text. For the S phase list index and
    // polynomial order are the same number.
    return DoModalFromTable(kTemplate, "Model Characteristics", 218, 223,
                            {{IDC_ORDER_OF_S, {"0", "1", "2"}},
                             {IDC_G2G1,
                              {"No Constraint", "All Constrained to default", "All Constrained to model1 A2/A1 or G2/G1",
                               "Constrain to model1 A2/A1 (3 or 2 cycles) or default (1 cycle)"}}});
}

bool CDefModelDialog::OnInitDialog() {
    CTarlonApp& app = TarlonApp();
    // The message only warns: the dialog goes on loading the slot afterwards.
    if (g_BatchIndex > 0) {
        platform::ShowMessage(
            "Warning: Changing models in the middle of a fitting series will give potentially inconsistent results!",
            "Tarlon", kMsgOk | kMsgIconExclamation);
    }
    // Slots count from 1 but the table's arrays from 0. A request for slot 0 opens slot 1, one for
    // slot 9 opens slot 6.
    m_nSlot = std::clamp(app.m_nEditModel, 1, 6);
    const int i = m_nSlot - 1;
    m_SlotCopy = g_ModelCharacteristics;
    // The length is bounded by the field, so a name that fills it without a closing zero is still
    // read correctly.
    m_strName.assign(m_SlotCopy.Name[i], ::strnlen(m_SlotCopy.Name[i], sizeof m_SlotCopy.Name[i]));
    // This column holds an aggregate type letter instead of 'Y', so everything but 'N' ticks the
    // box.
    m_bApplyAggregate = m_SlotCopy.Aggregates[i] != 'N' ? 1 : 0;
    m_bSlicedNuclei = m_SlotCopy.Sliced[i] == 'Y';
    m_bG1CVEqG2CV = m_SlotCopy.G2CV[i] == 'Y';
    m_nG2G1Constraint = ConstraintIndex(m_SlotCopy.G2G1[i]);
    m_bRefitBackground = m_SlotCopy.BkgRefit[i] == 'Y';
    m_bG1CVEqOverlappedCV = m_SlotCopy.AddedCV[i] == 'Y';
    m_bG1CVEqACV = m_SlotCopy.AnCV[i] == 'Y';
    m_nOrderOfS = std::clamp<int>(m_SlotCopy.SOrder[i], 0, 2);
    // The snapshot's name of this slot becomes its code text; the name shown is the stored one.
    const std::string code = ModelCodeText();
    std::memset(m_SlotCopy.Name[i], 0, sizeof m_SlotCopy.Name[i]);
    // At most one byte less than the field is copied into the cleared field, which keeps a closing
    // zero.
    std::memcpy(m_SlotCopy.Name[i], code.data(), std::min(code.size(), sizeof m_SlotCopy.Name[i] - 1));

    // The edit limit counts characters, while the stored name is limited in bytes; DoDataExchange
    // makes the byte cut when it reads the name.
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(IDC_NAME))) {
        name->setMaxLength(kNameLength);
        // Model #1's name is not edited by hand.
        name->setEnabled(m_nSlot != 1);
    }
    DoDataExchange(false);
    return true;
}

void CDefModelDialog::DoDataExchange(bool save) {
    if (save) {
        // The name's field holds 15 bytes: a name of 15 characters is cut there at a whole
        // character, never in the middle of one.
        m_strName = platform::StoredText(GetDlgItemText(IDC_NAME).left(kNameLength), kNameLength);
    } else {
        SetDlgItemText(IDC_NAME, platform::DisplayText(m_strName));
    }
    // With save true these calls fill the members from the controls, otherwise the controls from
    // the members.
    DDX_CBIndex(save, IDC_ORDER_OF_S, m_nOrderOfS);
    DDX_Check(save, IDC_AGGREGATES, m_bApplyAggregate);
    DDX_Check(save, IDC_SLICED, m_bSlicedNuclei);
    DDX_Check(save, IDC_G1CV_EQ_G2CV, m_bG1CVEqG2CV);
    DDX_CBIndex(save, IDC_G2G1, m_nG2G1Constraint);
    DDX_Check(save, IDC_REFIT_BACKGROUND, m_bRefitBackground);
    DDX_Check(save, IDC_G1CV_EQ_OVERLAPPED, m_bG1CVEqOverlappedCV);
    DDX_Check(save, IDC_G1CV_EQ_ACV, m_bG1CVEqACV);
}

std::string CDefModelDialog::ModelCodeText() const {
    char text[16] = {};
    // The constraint goes in only as present or absent: choices 1, 2 and 3 all pass 'Y', though
    // OnOK stores them as 'A', 'B' and 'C'. A negative order is passed as 0.
    CMODEL_CODE('Y', Letter(m_bSlicedNuclei), m_bApplyAggregate ? g_cAggregateType : 'N', Letter(m_bG1CVEqACV),
                Letter(m_bG1CVEqG2CV), Letter(m_bG1CVEqOverlappedCV), m_nG2G1Constraint > 0 ? 'Y' : 'N',
                static_cast<int16_t>(std::max(m_nOrderOfS, 0)), text, sizeof text);
    return std::string(text, ::strnlen(text, sizeof text));
}

// The controls must be read first, because the code text is built from the members. That read also
// fetches a typed name, which the code text then replaces.
void CDefModelDialog::UpdateModelName() {
    DoDataExchange(true);
    m_strName = ModelCodeText();
    SetDlgItemText(IDC_NAME, QString::fromStdString(m_strName));
}

// Typing in the name field falls to the default case, so a name entered by hand stays until a
// characteristic is next changed.
void CDefModelDialog::OnCommand(int id, int code) {
    switch (id) {
        case IDC_ORDER_OF_S:
        case IDC_G2G1:
            if (code == platform::CBN_SELENDOK) UpdateModelName();
            return;
        case IDC_AGGREGATES:
        case IDC_SLICED:
        case IDC_G1CV_EQ_G2CV:
        case IDC_REFIT_BACKGROUND:
        case IDC_G1CV_EQ_OVERLAPPED:
        case IDC_G1CV_EQ_ACV:
            if (code == platform::BN_CLICKED) UpdateModelName();
            return;
        case platform::IDOK:
            if (code == platform::BN_CLICKED) OnOK();
            return;
        case platform::IDCANCEL:
            if (code == platform::BN_CLICKED) OnCancel();
            return;
        default: return;
    }
}

void CDefModelDialog::OnOK() {
    DoDataExchange(true);
    const int i = m_nSlot - 1;
    ModelCharacteristicsTable& t = g_ModelCharacteristics;
    // Clearing the whole field first leaves no tail of a longer old name behind a shorter new one.
    std::memset(t.Name[i], 0, sizeof t.Name[i]);
    std::memcpy(t.Name[i], m_strName.data(), std::min<std::size_t>(m_strName.size(), kNameLength));
    t.G2CV[i] = Letter(m_bG1CVEqG2CV);
    t.AnCV[i] = Letter(m_bG1CVEqACV);
    t.AddedCV[i] = Letter(m_bG1CVEqOverlappedCV);
    t.BkgRefit[i] = Letter(m_bRefitBackground);
    t.Sliced[i] = Letter(m_bSlicedNuclei);
    // Reverses ConstraintIndex: index 2 is stored as 'B', and 'B' loads as 2 again. The clamp
    // keeps a negative index inside the array.
    t.G2G1[i] = kConstraintLetters[std::clamp(m_nG2G1Constraint, 0, 3)];
    // A ticked box stores the aggregate type in force at this moment, whichever type letter the
    // slot had before.
    t.Aggregates[i] = m_bApplyAggregate ? g_cAggregateType : 'N';
    t.SOrder[i] = static_cast<int16_t>(std::clamp(m_nOrderOfS, 0, 2));
    EndDialog(platform::IDOK);
}

void CDefModelDialog::OnCancel() {
    // Any answer but Yes leaves the dialog open with its edits.
    if (platform::ShowMessage("Exit without change?", "Tarlon", kMsgYesNo) == kAnswerYes) EndDialog(platform::IDCANCEL);
}

void RunModelCharacteristics(int slot, QWidget* parent) {
    CTarlonApp& app = TarlonApp();
    // Must be set before DoModal, since OnInitDialog takes the slot from here and limits it to
    // 1..6.
    app.m_nEditModel = slot;
    int result = platform::IDCANCEL;
    {
        CDefModelDialog dlg(parent);
        result = dlg.DoModal();
    }
    // "Exit without change?" answered Yes: the settings file and the models stay as they were.
    if (result != platform::IDOK) return;
    // Both calls come before the copy below, which reads cModelSets_Saved.
    app.WriteDefaultModels();
    app.LoadModelOptions();
    // The active analysis takes the six revised models, and model #1 becomes its current one.
    if (CTarlonDoc* doc = app.ActiveDocument(); doc != nullptr && app.m_nAnalysisDocs > 0) {
        for (int n = 1; n <= 6; ++n) {
            // Options count from 0 to 6, slots from 1 to 6.
            for (int option = 0; option < 7; ++option)
                doc->m_pModelSets->SlotOption(option, n) = cModelSets_Saved.SlotOption(option, n);
            doc->m_pModelSets->SlotSOrder(n) = cModelSets_Saved.SlotSOrder(n);
            std::memcpy(doc->m_pModelSets->SlotCodeText(n), cModelSets_Saved.SlotCodeText(n), 16);
        }
    }
    // Stands outside the document test, so it runs after every OK.
    app.ApplyModel1ToActiveDoc();
}
