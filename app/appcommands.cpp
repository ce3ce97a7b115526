// The application's own commands and the About box.
#include "app/tarlonapp.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "res/commands.h"
#include "document/tarlondoc.h"

void CTarlonApp::MapAppCommands() {
    using platform::CCmdUI;
    MapCommand(cmd::ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(cmd::ID_FILE_NEW, [this] { OnFileNew(); });
    // One data file for now; not while a batch file is left or a Parameter Selection runs.
    MapCommand(cmd::ID_FILE_OPEN_BATCH, [this] { OnFileOpen(); },
               [this](CCmdUI& ui) { ui.Enable(g_BatchIndex >= g_BatchLast && m_nGatingDialogState == -1); });
    for (int n = 1; n <= kDisplaySets; ++n) {
        MapCommand(
            cmd::ID_DISPLAY_1 + n - 1,
            [this, n] {
                m_nCurrentDisplay = n;
                ApplyDisplayToActiveDoc();
            },
            [this, n](CCmdUI& ui) {
                ui.SetCheck(m_nCurrentDisplay == n ? 1 : 0);
                ui.Enable(true);
            });
    }
    MapCommand(
        cmd::ID_NEXT_DISPLAY,
        [this] {
            m_nCurrentDisplay = m_nCurrentDisplay >= kDisplaySets ? 1 : m_nCurrentDisplay + 1;
            ApplyDisplayToActiveDoc();
        },
        [this](CCmdUI& ui) {
            const CTarlonDoc* doc = ActiveDocument();
            ui.Enable(doc != nullptr && doc->m_nMode == 1);
        });
    for (int n = 1; n <= 6; ++n) {
        MapCommand(
            cmd::ID_AUTOFIT_MODEL_1 + n - 1, [this, n] { SetAutofitShowModel(n); },
            [this, n](CCmdUI& ui) {
                ui.SetCheck(m_nAutofitShowModel == n ? 1 : 0);
                ui.Enable(true);
            });
    }
    MapPrintCommands();
    MapAllFilesCommands();
    MapSettingsCommands();
}

void CTarlonApp::SetAutofitShowModel(int n) {
    m_nAutofitShowModel = n;
    cModelSelect_Saved.iAutoSlot = static_cast<int16_t>(n);
}

// ---------------------------------------------------------------------------------------------
// About box
// ---------------------------------------------------------------------------------------------

namespace {

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("About Tarlon"));
        auto* icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
        auto* text = new QLabel(QStringLiteral("Tarlon  DNA content and cell-cycle analysis\n"
                                               "Version " TARLON_VERSION_TEXT "\n"
                                               "Release date " __DATE__),
                                this);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        auto* row = new QHBoxLayout;
        row->addWidget(icon);
        row->addWidget(text, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addWidget(buttons);
    }
};

}  // namespace

void CTarlonApp::OnAppAbout() {
    CAboutDlg dlg(m_pMainWnd);
    dlg.exec();
}
