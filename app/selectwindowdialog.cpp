/*
 * Lets the user pick one entry of a list and leaves its index in m_nChosen. OnInitDialog adds the
 * entries in the order given, so a row's number is the index into the caller's list. OK and a
 * double-click both end in OnOK, while OnCancel sets the index back to -1.
 */
#include "app/selectwindowdialog.h"

#include <span>

namespace {

using platform::Ctl;

const platform::ControlSpec kTemplate[] = {
    {platform::IDC_STATIC, Ctl::Static, "Select window:", 7, 7, 120, 9},
    {CSelectWindowDialog::IDC_WINDOW_LIST, Ctl::List, "", 7, 18, 180, 150},
    {platform::IDOK, Ctl::Button, "OK", 194, 18, 50, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 194, 36, 50, 14},
};

const platform::RegisterDialogTemplate kRegisteredTemplate{
    {"Select Window", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 251, 176}};

}  // namespace

CSelectWindowDialog::CSelectWindowDialog(const QStringList& entries, int current, QWidget* parent)
    : CTableDialog(parent), entries_(entries), current_(current) {}

// Title and size repeat those registered with the template above; change both together.
int CSelectWindowDialog::DoModal() { return DoModalFromTable(kTemplate, "Select Window", 251, 176); }

bool CSelectWindowDialog::OnInitDialog() {
    for (const QString& entry : entries_) AddString(IDC_WINDOW_LIST, entry);
    SetCurSel(IDC_WINDOW_LIST, current_);
    return true;
}

void CSelectWindowDialog::OnCommand(int id, int code) {
    if (id == IDC_WINDOW_LIST && code == platform::LBN_DBLCLK) {
        // The entry double-clicked is the one chosen: the selection is read before the dialog
        // ends.
        OnOK();
        return;
    }
    // Other notifications of the controls, such as a moved selection in the list, stop here and
    // leave the dialog open.
    if (code != platform::BN_CLICKED) return;
    if (id == platform::IDOK) OnOK();
    if (id == platform::IDCANCEL) OnCancel();
}

void CSelectWindowDialog::OnOK() {
    m_nChosen = GetCurSel(IDC_WINDOW_LIST);
    // Nothing chosen: the dialog stays, as a list without a choice has nothing to activate.
    if (m_nChosen < 0) return;
    EndDialog(platform::IDOK);
}

void CSelectWindowDialog::OnCancel() {
    m_nChosen = -1;
    EndDialog(platform::IDCANCEL);
}
