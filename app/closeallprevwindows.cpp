/*
 * Asks whether to close all previous windows and whether to suppress the file save prompt, using a
 * dialog built from a control table. OnInitDialog loads the boxes, clicks arrive through
 * OnCommand, and the two global flags are written only in OnOK, which passes a changed prompt
 * setting on to the documents.
 */
#include "app/closeallprevwindows.h"

#include <QWidget>

#include "app/appglobals.h"
#include "app/tarlonapp.h"

// Value of g_bSuppressSavePrompt when the dialog opened, kept so that OnOK can detect a change.
int g_bSuppressSavePromptShown = 0;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 138; the frame holds the template's picture.
const platform::ControlSpec kTemplate[] = {
    {CCloseAllPrevWindows::IDC_CLOSE_ALL, Ctl::Check, "Close All Previous Windows", 60, 14, 140, 10},
    {CCloseAllPrevWindows::IDC_SUPPRESS_PROMPT, Ctl::Check, "Suppress File Save Prompt", 60, 30, 140, 10},
    {IDC_STATIC, Ctl::Static,
     "\nIf the box is checked, all previous windows will be closed leaving only windows associated with next file "
     "active. \n\nTo (re)set this flag,  (un)check the menu item under\n\"Window\\Close All Previous Windows\".",
     60, 44, 190, 66},
    {IDC_STATIC, Ctl::Frame, "", 12, 14, 36, 36},
    {platform::IDOK, Ctl::Button, "Proceed", 103, 118, 50, 14},
};

// The title and the 257 by 142 size are repeated in DoModal, so change both together.
const platform::RegisterDialogTemplate kRegisteredTemplate{{"Close All Previous Windows Dialog", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 257, 142}};

}  // namespace

CCloseAllPrevWindows::CCloseAllPrevWindows(QWidget* parent) : CTableDialog(parent) {}

int CCloseAllPrevWindows::DoModal() {
    return DoModalFromTable(kTemplate, "Close All Previous Windows Dialog", 257, 142);
}

bool CCloseAllPrevWindows::OnInitDialog() {
    g_bSuppressSavePromptShown = g_bSuppressSavePrompt;
    // Starts clear whatever g_bCloseAllPrevWindows holds, so "Proceed" without ticking it sets
    // that flag to 0.
    CheckDlgButton(IDC_CLOSE_ALL, false);
    CheckDlgButton(IDC_SUPPRESS_PROMPT, g_bSuppressSavePrompt != 0);
    // The save prompt can be suppressed only for windows that are closed.
    if (QWidget* w = GetDlgItem(IDC_SUPPRESS_PROMPT)) w->setEnabled(false);
    return true;
}

void CCloseAllPrevWindows::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    if (id == IDC_CLOSE_ALL) OnCloseAllPreviousWindows();
    else if (id == platform::IDOK) OnOK();
}

void CCloseAllPrevWindows::OnCloseAllPreviousWindows() {
    // Only the form follows the box; the choice itself is taken by "Proceed".
    if (QWidget* w = GetDlgItem(IDC_SUPPRESS_PROMPT)) w->setEnabled(IsDlgButtonChecked(IDC_CLOSE_ALL));
}

void CCloseAllPrevWindows::OnOK() {
    g_bCloseAllPrevWindows = IsDlgButtonChecked(IDC_CLOSE_ALL) ? 1 : 0;
    g_bSuppressSavePrompt = IsDlgButtonChecked(IDC_SUPPRESS_PROMPT) ? 1 : 0;
    // Opening at 0 and ticking the box passes 1 to the documents; leaving it at 0 skips the call.
    if (g_bSuppressSavePrompt != g_bSuppressSavePromptShown) TarlonApp().SetSaveFlagsAllDocs(g_bSuppressSavePrompt);
    EndDialog(platform::IDOK);
}

void CCloseAllPrevWindows::OnCancel() { EndDialog(platform::IDCANCEL); }
