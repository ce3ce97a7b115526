/*
 * Lets the user edit the thresholds and points of the confidence logic in a modal dialog. One
 * table, kFields, ties each edit to its member, its field in the settings block and its default,
 * and loading, exchanging, restoring and storing all walk that table. The constructor copies the
 * saved block into the members, DoDataExchange moves them to and from the controls, and only OnOK
 * writes back, first to the saved block and then to the one the engine uses. A new setting needs a
 * table row, a member and a control with the same id.
 */
#include "modeldialogs/confidence.h"

#include <cfloat>
#include <cstdint>

#include "engine/blocks.h"

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// One edit of the dialog: its control, its member (int or float), its block field and the
// value of "Restore to default". In the error thresholds the dialog's "a" is the constant and
// "b" the factor of SPF; the block's (and the settings keys') names say it the other way round.
struct Field {
    // Must match the id of an edit in kTemplate, since the exchange finds the control by it.
    int id;
    // Each row fills either the int member with the short field or the float member with the
    // double field, and leaves the other pair null. The loops test only intMember and then use the
    // partner without a check, so a mixed row would go through a null member pointer.
    int CConfidence::*intMember;
    float CConfidence::*floatMember;
    int16_t ConfidenceLogic::*shortField;
    double ConfidenceLogic::*doubleField;
    // Held as a double for both kinds; OnRestoreToDefault converts it to the member's type, so
    // defaults of int rows should be whole numbers.
    double byDefault;
};

// The rows run in the order of the edits on the dialog, which is also the order in which values
// are checked. For the error thresholds the dialog's formula is a+b*SPF: with the worst intramodel
// defaults a = 4.0 and b = 0.25, an SPF of 10 gives a threshold of 4.0 + 2.5 = 6.5. Because a
// pairs with the block field ending in b, straightening the names in one row would swap constant
// and factor.
const Field kFields[] = {
    {1200, &CConfidence::m_nThresh1, nullptr, &ConfidenceLogic::THRESH1, nullptr, 1},
    {1201, &CConfidence::m_nThresh2, nullptr, &ConfidenceLogic::THRESH2, nullptr, 3},
    {1202, &CConfidence::m_nThresh3, nullptr, &ConfidenceLogic::THRESH3, nullptr, 7},
    {1203, &CConfidence::m_nBad1, nullptr, &ConfidenceLogic::zbad1, nullptr, 30},
    {1204, &CConfidence::m_nBad1Points, nullptr, &ConfidenceLogic::zbad1p, nullptr, 3},
    {1205, &CConfidence::m_nBad2, nullptr, &ConfidenceLogic::zbad2, nullptr, 20},
    {1206, &CConfidence::m_nBad2Points, nullptr, &ConfidenceLogic::zbad2p, nullptr, 1},
    {1207, &CConfidence::m_nPerc1, nullptr, &ConfidenceLogic::zperc1, nullptr, 20},
    {1208, &CConfidence::m_nPerc1Points, nullptr, &ConfidenceLogic::zperc1p, nullptr, 2},
    {1209, &CConfidence::m_nPerc2, nullptr, &ConfidenceLogic::zperc2, nullptr, 30},
    {1210, &CConfidence::m_nPerc2Points, nullptr, &ConfidenceLogic::zperc2p, nullptr, 1},
    {1211, nullptr, &CConfidence::m_fIntra1A, nullptr, &ConfidenceLogic::zitra1b, 4.0},
    {1212, nullptr, &CConfidence::m_fIntra1B, nullptr, &ConfidenceLogic::zitra1a, 0.25},
    {1213, &CConfidence::m_nIntra1Points, nullptr, &ConfidenceLogic::zitra1p, nullptr, 3},
    {1214, nullptr, &CConfidence::m_fIntra2A, nullptr, &ConfidenceLogic::zitra2b, 2.5},
    {1215, nullptr, &CConfidence::m_fIntra2B, nullptr, &ConfidenceLogic::zitra2a, 0.15},
    {1216, &CConfidence::m_nIntra2Points, nullptr, &ConfidenceLogic::zitra2p, nullptr, 2},
    {1217, nullptr, &CConfidence::m_fInter1A, nullptr, &ConfidenceLogic::ziter1b, 6.0},
    {1218, nullptr, &CConfidence::m_fInter1B, nullptr, &ConfidenceLogic::ziter1a, 0.55},
    {1219, &CConfidence::m_nInter1Points, nullptr, &ConfidenceLogic::ziter1p, nullptr, 2},
    {1220, nullptr, &CConfidence::m_fInter2A, nullptr, &ConfidenceLogic::ziter2b, 4.0},
    {1221, nullptr, &CConfidence::m_fInter2B, nullptr, &ConfidenceLogic::ziter2a, 0.25},
    {1222, &CConfidence::m_nInter2Points, nullptr, &ConfidenceLogic::ziter2p, nullptr, 1},
};

// Template 30739: the labels in their groups, an edit beside each.
const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Group, "Point Total Thresholds", 7, 4, 186, 40},
    {IDC_STATIC, Ctl::Static, "Good <", 14, 16, 40, 8},
    {1200, Ctl::Edit, "", 14, 26, 40, 12},
    {IDC_STATIC, Ctl::Static, "Fair <", 76, 16, 40, 8},
    {1201, Ctl::Edit, "", 76, 26, 40, 12},
    {IDC_STATIC, Ctl::Static, "Poor <", 138, 16, 40, 8},
    {1202, Ctl::Edit, "", 138, 26, 40, 12},
    {IDC_STATIC, Ctl::Group, "Bad Thresholds and Points", 7, 48, 186, 44},
    {IDC_STATIC, Ctl::Static, "Worst >", 14, 60, 50, 8},
    {1203, Ctl::Edit, "", 70, 58, 36, 12},
    {IDC_STATIC, Ctl::Static, "Points =", 112, 60, 30, 8},
    {1204, Ctl::Edit, "", 146, 58, 36, 12},
    {IDC_STATIC, Ctl::Static, "Intermediate >", 14, 76, 54, 8},
    {1205, Ctl::Edit, "", 70, 74, 36, 12},
    {IDC_STATIC, Ctl::Static, "Points =", 112, 76, 30, 8},
    {1206, Ctl::Edit, "", 146, 74, 36, 12},
    {IDC_STATIC, Ctl::Group, "Percent aneuploid cells threshold and points", 7, 96, 186, 44},
    {IDC_STATIC, Ctl::Static, "Worst <", 14, 108, 50, 8},
    {1207, Ctl::Edit, "", 70, 106, 36, 12},
    {IDC_STATIC, Ctl::Static, "Points =", 112, 108, 30, 8},
    {1208, Ctl::Edit, "", 146, 106, 36, 12},
    {IDC_STATIC, Ctl::Static, "Intermediate <", 14, 124, 54, 8},
    {1209, Ctl::Edit, "", 70, 122, 36, 12},
    {IDC_STATIC, Ctl::Static, "Points =", 112, 124, 30, 8},
    {1210, Ctl::Edit, "", 146, 122, 36, 12},
    {IDC_STATIC, Ctl::Group, "Intramodel error thresholds and points", 7, 144, 186, 78},
    {IDC_STATIC, Ctl::Static, "Intramodel error > a+b*SPF", 14, 155, 170, 8},
    {IDC_STATIC, Ctl::Static, "Worst category", 14, 166, 80, 8},
    {IDC_STATIC, Ctl::Static, "a =", 14, 178, 14, 8},
    {1211, Ctl::Edit, "", 30, 176, 36, 12},
    {IDC_STATIC, Ctl::Static, "b =", 72, 178, 14, 8},
    {1212, Ctl::Edit, "", 88, 176, 36, 12},
    {IDC_STATIC, Ctl::Static, "Points =", 128, 178, 30, 8},
    {1213, Ctl::Edit, "", 158, 176, 28, 12},
    {IDC_STATIC, Ctl::Static, "Intermediate category", 14, 194, 80, 8},
    {IDC_STATIC, Ctl::Static, "a =", 14, 206, 14, 8},
    {1214, Ctl::Edit, "", 30, 204, 36, 12},
    {IDC_STATIC, Ctl::Static, "b =", 72, 206, 14, 8},
    {1215, Ctl::Edit, "", 88, 204, 36, 12},
    {IDC_STATIC, Ctl::Static, "Points =", 128, 206, 30, 8},
    {1216, Ctl::Edit, "", 158, 204, 28, 12},
    {IDC_STATIC, Ctl::Group, "Intermodel error thresholds and points", 7, 226, 186, 78},
    {IDC_STATIC, Ctl::Static, "Intermodel error > a+b*SPF", 14, 237, 170, 8},
    {IDC_STATIC, Ctl::Static, "Worst category", 14, 248, 80, 8},
    {IDC_STATIC, Ctl::Static, "a =", 14, 260, 14, 8},
    {1217, Ctl::Edit, "", 30, 258, 36, 12},
    {IDC_STATIC, Ctl::Static, "b =", 72, 260, 14, 8},
    {1218, Ctl::Edit, "", 88, 258, 36, 12},
    {IDC_STATIC, Ctl::Static, "Points =", 128, 260, 30, 8},
    {1219, Ctl::Edit, "", 158, 258, 28, 12},
    {IDC_STATIC, Ctl::Static, "Intermediate category", 14, 276, 80, 8},
    {IDC_STATIC, Ctl::Static, "a =", 14, 288, 14, 8},
    {1220, Ctl::Edit, "", 30, 286, 36, 12},
    {IDC_STATIC, Ctl::Static, "b =", 72, 288, 14, 8},
    {1221, Ctl::Edit, "", 88, 286, 36, 12},
    {IDC_STATIC, Ctl::Static, "Points =", 128, 288, 30, 8},
    {1222, Ctl::Edit, "", 158, 286, 28, 12},
    {CConfidence::IDC_RESTORE_DEFAULT, Ctl::Button, "Restore to default", 55, 314, 90, 14},
    {platform::IDOK, Ctl::Button, "OK", 30, 338, 60, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 110, 338, 60, 14},
};

// The size 200 by 363 is repeated in DoModal; change both together.
const platform::RegisterDialogTemplate kRegisteredTemplate{{"Revise Confidence Logic", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 200, 363}};

}  // namespace

// Reads the saved block, not the engine's working copy, so the dialog shows what was last stored.
// Every member gets its value here, before any control exists.
CConfidence::CConfidence(QWidget* parent) : CTableDialog(parent) {
    const ConfidenceLogic& block = cConfidenceLogic_Saved;
    for (const Field& f : kFields) {
        if (f.intMember) this->*f.intMember = block.*f.shortField;
        else this->*f.floatMember = static_cast<float>(block.*f.doubleField);
    }
}

int CConfidence::DoModal() { return DoModalFromTable(kTemplate, "Revise Confidence Logic", 200, 363); }

// Runs in both directions through the same table: with save false the members fill the controls,
// with save true the controls fill the members. The block is not touched in either case.
bool CConfidence::DoDataExchange(bool save) {
    for (const Field& f : kFields) {
        // The block keeps the whole numbers in shorts: a value beyond them is refused with the
        // range prompt rather than stored wrapped. Nothing narrower: a value the settings file
        // holds (negative ones too) must pass OK untouched.
        const bool ok = f.intMember ? DDX_Int(save, f.id, this->*f.intMember, INT16_MIN, INT16_MAX)
                                    : DDX_Float(save, f.id, this->*f.floatMember, -FLT_MAX, FLT_MAX);
        // The first refused value stops the loop, so members of later rows keep what they held
        // before. That does no harm to the settings, as OnOK stores nothing after a false result.
        if (!ok) return false;
    }
    return true;
}

bool CConfidence::OnInitDialog() {
    DoDataExchange(false);
    return true;
}

void CConfidence::OnCommand(int id, int code) {
    // Other notifications, such as typing in an edit, are ignored; the values are read together
    // when OK is pressed.
    if (code != platform::BN_CLICKED) return;
    if (id == IDC_RESTORE_DEFAULT) OnRestoreToDefault();
    else if (id == platform::IDOK) OnOK();
    else if (id == platform::IDCANCEL) OnCancel();
}

void CConfidence::OnRestoreToDefault() {
    // Only the controls change: the defaults take effect when OK is pressed.
    for (const Field& f : kFields) {
        // Overwrites all members, including those of edits the user had just changed. Cancel still
        // leaves the old settings in force, because the block is written only in OnOK.
        if (f.intMember) this->*f.intMember = static_cast<int>(f.byDefault);
        else this->*f.floatMember = static_cast<float>(f.byDefault);
    }
    // Without this call the controls would keep the old text, and the next OK would read that text
    // back over the defaults.
    DoDataExchange(false);
}

void CConfidence::OnOK() {
    // A refused value has had its prompt; the dialog stays open and nothing is stored.
    if (!DoDataExchange(true)) return;
    // By this point every row has passed its range check, so the block receives the complete set
    // or, after a refusal, nothing at all.
    ConfidenceLogic& block = cConfidenceLogic_Saved;
    for (const Field& f : kFields) {
        // The cast to short cannot wrap, since DoDataExchange has held the value between INT16_MIN
        // and INT16_MAX.
        if (f.intMember) block.*f.shortField = static_cast<int16_t>(this->*f.intMember);
        else block.*f.doubleField = this->*f.floatMember;
    }
    // The engine takes them at once.
    cConfidenceLogic = cConfidenceLogic_Saved;
    // Ends the modal loop only after both blocks are updated, so a caller that sees IDOK can use
    // the new values straight away.
    EndDialog(platform::IDOK);
}

// The members are simply abandoned with the dialog; neither block has been changed.
void CConfidence::OnCancel() { EndDialog(platform::IDCANCEL); }

// Builds a fresh dialog for each run, so edits cancelled earlier do not reappear. True means OK
// was pressed and the settings were stored, even if no value differs from before.
bool RunConfidenceDialog(QWidget* parent) {
    CConfidence dlg(parent);
    return dlg.DoModal() == platform::IDOK;
}
