// The supervisor password dialog and the supervisor settings dialog.
//
// The password is checked against the salted digest in the site folder (platform/
// supervisorpassword.h); the dialog keeps the typed text only until it has been checked.
#pragma once

#include <string>

#include "platform/dialogtable.h"

class PasswordDlg : public platform::CTableDialog {
public:
    enum { IDD = 30731 };
    enum : int { IDC_PASSWORD = 1039 };

    // `passwordFile` is the site's password file.
    explicit PasswordDlg(std::string passwordFile, QWidget* parent = nullptr);
    ~PasswordDlg() override;

    // Runs the dialog; IDOK or IDCANCEL. After OK, Granted() tells whether the password was right.
    int DoModal();
    bool Granted() const { return m_bGranted; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    std::string m_strPasswordFile;
    bool m_bGranted = false;
};

class CSupervisorysetting : public platform::CTableDialog {
public:
    enum { IDD = 181 };
    enum : int { IDC_SAVE_SUPERVISOR_INI = 11001, IDC_REVISE_CONFIDENCE_LOGIC = 11002 };

    explicit CSupervisorysetting(QWidget* parent = nullptr);

    int DoModal();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;
};

// The message a supervisor task gives when no password has been set.
extern const char* const kNoSupervisorPasswordMessage;
