/*
 * Edits the application's print settings through a dialog built from a control table. The
 * constructor copies three flags from the application, OnInitDialog shows them together with the
 * current graph count, and OnOK writes the choices back, while Cancel leaves the settings as they
 * were. Ejecting the page also takes the OK path, so it saves the choices too. Turning on the
 * alternative method passes through a warning whose asked-already state is shared through
 * g_bAltPrintWarned.
 */
#include "app/printoptionsdialog.h"

#include "app/tarlonapp.h"
#include "engine/hooks.h"
#include "platform/messagebox.h"

int g_bAltPrintWarned = 0;

namespace {

using platform::Ctl;

const platform::ControlSpec kTemplate[] = {
    {platform::IDC_STATIC, Ctl::Group, "Printing", 7, 7, 178, 62},
    {CPSETUP::IDC_FINE_SHADING, Ctl::Check, "Fine Shading Patterns", 15, 20, 160, 12},
    {CPSETUP::IDC_BLACK_WHITE, Ctl::Check, "Black and White", 15, 35, 160, 12},
    {CPSETUP::IDC_ALT_METHOD, Ctl::Check, "Alternative Print Method", 15, 50, 160, 12},
    {platform::IDC_STATIC, Ctl::Group, "Graph per Page", 7, 75, 178, 32},
    {CPSETUP::IDC_GRAPHS_1, Ctl::Radio, "1", 15, 88, 28, 12},
    {CPSETUP::IDC_GRAPHS_1 + 1, Ctl::Radio, "2", 48, 88, 28, 12},
    {CPSETUP::IDC_GRAPHS_1 + 2, Ctl::Radio, "3", 81, 88, 28, 12},
    {CPSETUP::IDC_GRAPHS_1 + 3, Ctl::Radio, "4", 114, 88, 28, 12},
    {CPSETUP::IDC_GRAPHS_6, Ctl::Radio, "6", 147, 88, 28, 12},
    {CPSETUP::ID_EJECT_PAPER, Ctl::Button, "Eject Paper Now", 7, 118, 178, 16},
    {platform::IDOK, Ctl::Button, "OK", 7, 150, 56, 16},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 68, 150, 56, 16},
    {CPSETUP::ID_PRINT_HELP, Ctl::Button, "&Help", 129, 150, 56, 16},
};

constexpr int kHelpContext = 1014;
// Indexed by a radio button's id minus IDC_GRAPHS_1, so the order here must follow the consecutive
// ids. There is no 5: index 4 stands for 6 graphs.
constexpr int kGraphChoices[] = {1, 2, 3, 4, 6};

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Print Options", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 192, 180}};

}  // namespace

// Id 1755 gives index 4 and so 6 graphs; an id outside the five buttons gives 1.
int GraphsPerPageOfButton(int id) {
    const int i = id - CPSETUP::IDC_GRAPHS_1;
    return i >= 0 && i < 5 ? kGraphChoices[i] : 1;
}

// A count without a button, such as 5, falls back to the first button, so the dialog opens with a
// choice made.
int ButtonOfGraphsPerPage(int graphs) {
    for (int i = 0; i < 5; ++i)
        if (kGraphChoices[i] == graphs) return CPSETUP::IDC_GRAPHS_1 + i;
    return CPSETUP::IDC_GRAPHS_1;
}

CPSETUP::CPSETUP(QWidget* parent) : CTableDialog(parent) {
    const CTarlonApp& app = TarlonApp();
    m_bBlackWhite = app.m_bBWPrint;
    m_bFineShading = app.m_bFinePrint;
    m_bAltMethod = app.m_bAltPrintMethod;
}

int CPSETUP::DoModal() { return DoModalFromTable(kTemplate, "Print Options", 192, 180); }

bool CPSETUP::OnInitDialog() {
    DDX_Check(false, IDC_BLACK_WHITE, m_bBlackWhite);
    DDX_Check(false, IDC_FINE_SHADING, m_bFineShading);
    DDX_Check(false, IDC_ALT_METHOD, m_bAltMethod);
    // The graph count has no member copy: it is read from the application here and written
    // straight back in OnOK.
    CheckDlgButton(ButtonOfGraphsPerPage(TarlonApp().m_nGraphPerPage), true);
    EnableDlgItem(ID_PRINT_HELP, static_cast<bool>(platform::DialogHelp()));
    return true;
}

bool ConfirmAlternativePrintMethod() {
    if (g_bAltPrintWarned) return true;
    // Set before the question is shown, so a declined warning counts as asked: the first call
    // returns false on Cancel, the next returns true without a message.
    g_bAltPrintWarned = 1;
    return platform::ShowMessage("You have chosen the alternative print option. Try this option only if your printout "
                                 "didn't look right! (e.g. shading is not transparent)\nTo proceed with alternative "
                                 "print method, press OK.",
                                 "Tarlon", kMsgOkCancel) == kAnswerOk;
}

void CPSETUP::OnAlternativePrintMethod() {
    if (IsDlgButtonChecked(IDC_ALT_METHOD) && !ConfirmAlternativePrintMethod()) CheckDlgButton(IDC_ALT_METHOD, false);
}

void CPSETUP::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    switch (id) {
        case IDC_ALT_METHOD: OnAlternativePrintMethod(); break;
        case ID_EJECT_PAPER:
            // This must come before OnOK: EndPrintJob looks at m_bAltPrintMethod to decide how the
            // open page is finished, and OnOK may change that flag.
            TarlonApp().EndPrintJob();
            OnOK();
            break;
        case ID_PRINT_HELP:
            if (platform::DialogHelp()) platform::DialogHelp()(kHelpContext);
            break;
        case platform::IDOK: OnOK(); break;
        case platform::IDCANCEL: OnCancel(); break;
        default: break;
    }
}

void CPSETUP::OnOK() {
    CTarlonApp& app = TarlonApp();
    for (int id = IDC_GRAPHS_1; id <= IDC_GRAPHS_6; ++id)
        if (IsDlgButtonChecked(id)) app.m_nGraphPerPage = GraphsPerPageOfButton(id);
    // Catches a box that was already on when the dialog opened and so was never clicked. Declining
    // clears the box before it is read below; the dialog still closes and saves the rest.
    if (IsDlgButtonChecked(IDC_ALT_METHOD) && !ConfirmAlternativePrintMethod()) CheckDlgButton(IDC_ALT_METHOD, false);
    DDX_Check(true, IDC_BLACK_WHITE, m_bBlackWhite);
    DDX_Check(true, IDC_FINE_SHADING, m_bFineShading);
    DDX_Check(true, IDC_ALT_METHOD, m_bAltMethod);
    app.m_bBWPrint = m_bBlackWhite;
    app.m_bFinePrint = m_bFineShading;
    app.m_bAltPrintMethod = m_bAltMethod;
    EndDialog(platform::IDOK);
}

void CPSETUP::OnCancel() { EndDialog(platform::IDCANCEL); }
