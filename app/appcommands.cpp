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
#include <memory>
#include <vector>
#include <string>

#include "app/appglobals.h"
#include "app/helpwindow.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "res/commands.h"
#include "document/tarlondoc.h"
#include "input/inputblocks.h"

void CTarlonApp::MapAppCommands() {
    using platform::CCmdUI;
    MapCommand(cmd::ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(cmd::ID_FILE_NEW, [this] { OnFileNew(); });
    // Not while a Parameter Selection runs or a batch walks its files; a greyed Open says why.
    MapCommand(cmd::ID_FILE_OPEN_BATCH, [this] { OnFileOpen(); }, [this](CCmdUI& ui) {
        const char* why = WhyDataFilesCannotOpen();
        ui.Enable(why == nullptr);
        ui.SetDisabledHint(why);
    });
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
    MapCommand(cmd::ID_HELP_FINDER, [this] { ShowHelpWindow(m_pMainWnd); });
    MapCommand(
        cmd::ID_CLOSE_ALL_PREV_WINDOWS, [] { g_bCloseAllPrevWindows = g_bCloseAllPrevWindows ? 0 : 1; },
        [](CCmdUI& ui) { ui.SetCheck(g_bCloseAllPrevWindows ? 1 : 0); });
    MapCommand(
        cmd::ID_SUPPRESS_SAVE_PROMPT, [this] { OnSuppressSavePrompt(); },
        [](CCmdUI& ui) { ui.SetCheck(g_bSuppressSavePrompt ? 1 : 0); });
    // Window management. Tiling and closing need child windows to act on; Next Window needs a
    // window to go to besides the active one.
    const auto hasChildren = [this](CCmdUI& ui) { ui.Enable(m_pMainWnd && !m_pMainWnd->Children().empty()); };
    MapCommand(cmd::ID_WINDOW_TILE_VERT, [this] { OnWindowTileVert(); }, hasChildren);
    MapCommand(cmd::ID_CLOSE_ALL_WINDOWS, [this] { OnCloseAllWindows(); }, hasChildren);
    // Closing the gate and region windows waits for a Parameter Selection in progress, and needs
    // such a window to close.
    MapCommand(cmd::ID_CLOSE_GATE_WINDOWS, [this] { CloseGateAndRegionWindows(); },
               [this](CCmdUI& ui) { ui.Enable(m_nGatingDialogState == -1 && HasGateOrRegionWindow()); });
    MapCommand(cmd::ID_NEXT_WINDOW, [this] { OnNextWindow(); }, [this](CCmdUI& ui) {
        ui.Enable(ActiveDocument() != nullptr && m_pMainWnd->Children().size() > 1);
    });
    MapPrintCommands();
    MapAllFilesCommands();
    MapSettingsCommands();
    MapTwoParameterCommands();
}

const char* CTarlonApp::WhyDataFilesCannotOpen() const {
    if (m_nGatingDialogState != -1)
        return "Parameter Selection is open: end it with OK or Cancel, then open other files.";
    // A running batch holds Open until it ends. Files left of a selection opened for manual fits
    // (the batch options cancelled, or no batch chosen) do not: a new selection takes their place.
    if (m_nBatchMode >= 1 && g_BatchIndex < g_BatchLast)
        return "A batch is running: File, Open is back when it ends. Cancel in \"Batch Fitting in Progress\" "
               "ends it after the file in hand.";
    return nullptr;
}

void CTarlonApp::SetAutofitShowModel(int n) {
    // AutoFit shows one model slot whichever road runs it: F7 and the batch's AutoFit read
    // their own members, and a choice made for one only would give the same data two answers.
    m_nAutofitShowModel = m_nBatchShowModel = m_nAutoModel = n;
    cModelSelect_Saved.iAutoSlot = static_cast<int16_t>(n);
}

void CTarlonApp::OnSuppressSavePrompt() {
    g_bSuppressSavePrompt = g_bSuppressSavePrompt ? 0 : 1;
    // Every open document takes the new rule at once: with the prompt suppressed none is marked
    // modified, without it every one is, so that closing asks.
    SetSaveFlagsAllDocs(g_bSuppressSavePrompt);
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
