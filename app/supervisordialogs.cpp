/*
 * Runs two modal dialogs built from control tables: one asks for the supervisor password, the
 * other offers the supervisor tasks. PasswordDlg checks the typed text against its password file
 * and leaves the answer in m_bGranted. CSupervisorysetting does no password check of its own, so
 * the caller has to ask first. Its buttons pass the work on to the application object, and the
 * dialog stays open after each task until OK or Cancel.
 */
#include "app/supervisordialogs.h"

#include <QLineEdit>

#include <utility>

#include "app/appglobals.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "platform/messagebox.h"
#include "platform/supervisorpassword.h"

const char* const kNoSupervisorPasswordMessage =
    "No supervisor password has been set for this installation, so supervisor tasks are not "
    "available.\n\nAn administrator sets one with the command scripts/set-supervisor-password "
    "(see the README).";

namespace {

using platform::Ctl;

const platform::ControlSpec kPasswordTemplate[] = {
    {platform::IDC_STATIC, Ctl::Static, "Tarlon32 Version 1.0", 12, 10, 160, 10},
    {platform::IDC_STATIC, Ctl::Static, "Enter your password:", 12, 28, 160, 10},
    {PasswordDlg::IDC_PASSWORD, Ctl::Password, "", 12, 40, 120, 12},
    {platform::IDOK, Ctl::Button, "OK", 140, 39, 40, 14},
};

const platform::ControlSpec kSupervisorTemplate[] = {
    {CSupervisorysetting::IDC_REVISE_CONFIDENCE_LOGIC, Ctl::Button, "Revise Confidence Logic", 14, 14, 110, 16},
    {CSupervisorysetting::IDC_SAVE_SUPERVISOR_INI, Ctl::Button, "Save supervisor.ini NOW", 14, 38, 110, 16},
    {platform::IDOK, Ctl::Button, "OK", 140, 14, 50, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 140, 34, 50, 14},
};

// Overwrites a string's characters before it is released.
void Wipe(QString& s) {
    // The fill comes first because clear() alone would release the characters without overwriting
    // them.
    s.fill(QChar(u'\0'));
    s.clear();
}

// The title and the size 196 by 66 are repeated in PasswordDlg::DoModal; change both together.
const platform::RegisterDialogTemplate kRegisteredPasswordTemplate{{"About Tarlon32", [] { return std::span<const platform::ControlSpec>(kPasswordTemplate); }, 196, 66}};

const platform::RegisterDialogTemplate kRegisteredSupervisorTemplate{{"Supervisor setting", [] { return std::span<const platform::ControlSpec>(kSupervisorTemplate); }, 204, 66}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// PasswordDlg
// ---------------------------------------------------------------------------------------------

PasswordDlg::PasswordDlg(std::string passwordFile, QWidget* parent)
    : CTableDialog(parent), m_strPasswordFile(std::move(passwordFile)) {}

PasswordDlg::~PasswordDlg() {
    if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD))) e->clear();
}

int PasswordDlg::DoModal() { return DoModalFromTable(kPasswordTemplate, "About Tarlon32", 196, 66); }

bool PasswordDlg::OnInitDialog() {
    // Each opening starts without a grant, so an earlier right answer does not carry over when the
    // same object is shown again.
    m_bGranted = false;
    LimitText(IDC_PASSWORD, platform::kSupervisorPasswordMaxLength);
    if (QWidget* e = GetDlgItem(IDC_PASSWORD)) e->setFocus();
    return true;
}

void PasswordDlg::OnCommand(int id, int code) {
    if (id == platform::IDOK && code == platform::BN_CLICKED) OnOK();
}

// Closes with IDOK whether or not the password matched, so m_bGranted, not the closing code, tells
// the caller the result. The typed text passes through a QString, a QByteArray and a std::string,
// and each is overwritten once the next one has been made or the check is done.
void PasswordDlg::OnOK() {
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD));
    QString typed = edit ? edit->text() : QString();
    if (edit) edit->clear();
    QByteArray bytes = typed.toUtf8();
    Wipe(typed);
    std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytes.fill('\0');
    // Any result other than Right, not just a wrong password, leaves the grant false.
    m_bGranted = platform::CheckPassword(m_strPasswordFile, text) == platform::PasswordCheck::Right;
    std::fill(text.begin(), text.end(), '\0');
    EndDialog(platform::IDOK);
}

void PasswordDlg::OnCancel() {
    if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD))) e->clear();
    m_bGranted = false;
    EndDialog(platform::IDCANCEL);
}

// ---------------------------------------------------------------------------------------------
// CSupervisorysetting
// ---------------------------------------------------------------------------------------------

CSupervisorysetting::CSupervisorysetting(QWidget* parent) : CTableDialog(parent) {}

int CSupervisorysetting::DoModal() { return DoModalFromTable(kSupervisorTemplate, "Supervisor setting", 204, 66); }

// The confidence-logic button is enabled only if its hook is set when the dialog opens; a hook set
// later shows at the next opening.
bool CSupervisorysetting::OnInitDialog() {
    EnableDlgItem(IDC_SAVE_SUPERVISOR_INI, true);
    // The supervisor has given the password for this dialog, which covers the confidence logic.
    EnableDlgItem(IDC_REVISE_CONFIDENCE_LOGIC, static_cast<bool>(SettingsDialogs().reviseConfidenceLogic));
    return true;
}

void CSupervisorysetting::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    switch (id) {
        // Writes at once, so leaving the dialog with Cancel afterwards does not undo it.
        case IDC_SAVE_SUPERVISOR_INI: TarlonApp().WriteSettingsFile(g_SupervisorFile); break;
        case IDC_REVISE_CONFIDENCE_LOGIC: TarlonApp().ReviseConfidenceLogic(); break;
        case platform::IDOK: OnOK(); break;
        case platform::IDCANCEL: OnCancel(); break;
        default: break;
    }
}

void CSupervisorysetting::OnOK() { EndDialog(platform::IDOK); }
void CSupervisorysetting::OnCancel() { EndDialog(platform::IDCANCEL); }
