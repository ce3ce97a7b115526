/*
 * Lets the user edit the default G2/G1 ratio. OnInitDialog fills the edit field from the saved
 * model settings, and OnOK reads it back, stores it in g_fDefaultG2G1Ratio and has the application
 * update its documents. Cancel ends the dialog without touching either.
 */
#include "app/g2g1ratiodialog.h"

#include <cmath>

#include "app/appglobals.h"
#include "app/helpwindow.h"
#include "app/tarlonapp.h"
#include "engine/blocks.h"

namespace {

using platform::Ctl;

const platform::ControlSpec kTemplate[] = {
    {CG2G1Ratio::IDC_RATIO_LABEL, Ctl::Button, "G2/G1 =", 12, 14, 50, 14},
    {CG2G1Ratio::IDC_RATIO, Ctl::Edit, "", 70, 15, 50, 12},
    {platform::IDOK, Ctl::Button, "OK", 12, 60, 50, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 70, 60, 50, 14},
    {CG2G1Ratio::ID_RATIO_HELP, Ctl::Button, "&Help", 128, 60, 50, 14},
};

constexpr float kMinRatio = 1.0f;
constexpr float kMaxRatio = 10.0f;

const platform::RegisterDialogTemplate kRegisteredTemplate{{"G2/G1 Ratio", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 186, 90}};

}  // namespace

CG2G1Ratio::CG2G1Ratio(QWidget* parent) : CTableDialog(parent) {}

int CG2G1Ratio::DoModal() { return DoModalFromTable(kTemplate, "G2/G1 Ratio", 186, 90); }

bool CG2G1Ratio::OnInitDialog() {
    // The stored ratio cut (not rounded) to three decimals.
    const double stored = cModelSets_Saved.dblDefaultG21;
    // For example 1.98765 becomes 1987.65, is cut to 1987 and shows as 1.987. NaN or infinity
    // gives 0, which lies below kMinRatio, so OK refuses it until a ratio is typed.
    m_fRatio = std::isfinite(stored) ? static_cast<float>(std::trunc(stored * 1000.0) / 1000.0) : 0.0f;
    DDX_Float(false, IDC_RATIO, m_fRatio, kMinRatio, kMaxRatio);
    // Without a help handler the button is greyed; OnCommand tests the handler again before
    // calling it.
    EnableDlgItem(ID_RATIO_HELP, static_cast<bool>(platform::DialogHelp()));
    return true;
}

void CG2G1Ratio::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    if (id == platform::IDOK) OnOK();
    if (id == platform::IDCANCEL) OnCancel();
    // "Help" explains the ratio on the program's help page; "G2/G1 =" has no action.
    if (id == ID_RATIO_HELP && platform::DialogHelp()) platform::DialogHelp()(kG2G1HelpContext);
}

void CG2G1Ratio::OnOK() {
    // A value outside 1..10 gets the range prompt and the dialog stays open.
    if (!DDX_Float(true, IDC_RATIO, m_fRatio, kMinRatio, kMaxRatio)) return;
    // SetDocG2G1Ratios takes no argument, so the global has to hold the new ratio before the call.
    g_fDefaultG2G1Ratio = m_fRatio;
    TarlonApp().SetDocG2G1Ratios();
    EndDialog(platform::IDOK);
}

void CG2G1Ratio::OnCancel() { EndDialog(platform::IDCANCEL); }

// The dialog object ends with this call; the accepted ratio outlives it only in the global.
bool RunG2G1RatioDialog(QWidget* parent) {
    CG2G1Ratio dlg(parent);
    return dlg.DoModal() == platform::IDOK;
}
