// "Select Window": every open child window in one list, for the Window menu's "More Windows..."
// when there are more windows than the menu can show on the screen.
#pragma once

#include <QStringList>

#include "platform/dialogtable.h"

class CSelectWindowDialog : public platform::CTableDialog {
public:
    enum : int { IDC_WINDOW_LIST = 100 };

    // The entries in the order shown, and the one selected as the dialog opens (-1 none).
    CSelectWindowDialog(const QStringList& entries, int current, QWidget* parent = nullptr);

    // Runs the dialog; IDOK (with m_nChosen set) or IDCANCEL.
    int DoModal();

    // The entry chosen by OK or by a double-click (-1 none).
    int m_nChosen = -1;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    QStringList entries_;
    int current_;
};
