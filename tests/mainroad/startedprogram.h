// The fixture of the whole-program tests: a headless application set up as main() sets it up,
// fresh common, user, desktop and program folders with the site settings, and the program started
// with its main window at a size pictures show well.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sstream>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/enginestate.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/synthhist.h"
#include "support/programfolders.h"
#include "support/qtapp.h"

namespace testsupport {

class StartedProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQApplication();
        // What main() installs before the application starts.
        platform::ConnectEngineMessages();
        InstallModelDialogs();
    }

    void SetUp() override {
        RecreateTarlonApp();
        Shell() = ShellHooks{};
    }

    void TearDown() override {
        CTarlonApp& app = TarlonApp();
        if (app.m_pMainWnd) app.ExitInstance();
        QGuiApplication::clipboard()->clear();
    }

    // The program as a user starts it.
    CMainFrame& Start() {
        CTarlonApp& app = TarlonApp();
        EXPECT_TRUE(app.InitInstance(""));
        EXPECT_NE(app.m_pMainWnd, nullptr);
        CMainFrame& frame = *app.m_pMainWnd;
        frame.showNormal();
        frame.resize(1000, 750);
        QApplication::processEvents();
        boxes.clear();
        return frame;
    }

    // The program ended as a user ends it (File, Exit's settings write) and started again: only
    // what it wrote to its folders is left, as on the next day.
    CMainFrame& Restart() {
        TarlonApp().ExitInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ResetEngineGlobals();
        ResetAppGlobals();
        RecreateTarlonApp();
        Shell() = ShellHooks{};
        return Start();
    }

    // File, Open with the file and its type chosen in the open dialog, as a user does.
    static void OpenWithDialog(CMainFrame& frame, const std::string& path, const char* type = "FCS (*)") {
        QTimer::singleShot(0, [path, type] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            dialog->selectNameFilter(QString::fromLatin1(type));
            dialog->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        frame.UpdateCommandUI();
        EXPECT_TRUE(frame.RunCommand(cmd::ID_FILE_OPEN_BATCH));
        QApplication::processEvents();
    }

    // While it lives, the question whether opening a file closes the earlier windows is
    // answered "Proceed" with nothing ticked: they stay.
    struct KeepEarlierWindows {
        QTimer answer;
        KeepEarlierWindows() {
            QObject::connect(&answer, &QTimer::timeout, [] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr || !dialog->windowTitle().startsWith(QStringLiteral("Close All Previous"))) return;
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    if (button->text() == QStringLiteral("Proceed")) button->click();
                }
            });
            answer.start(50);
        }
    };

    // A histogram pasted as the host's clipboard text (one diploid cycle whose G2/M holds
    // `g2Share` percent): a new DNA document waiting for its model.
    static CTarlonDoc* PasteHistogram(CMainFrame& frame, const std::string& name, double g2Share = 15.0) {
        HistogramSpec shape;
        shape.totalEvents = 20000;
        shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, g2Share}};
        shape.seed = 7;
        return PasteShape(frame, name, shape);
    }

    // A generated histogram pasted as the host's clipboard text: the new DNA document.
    static CTarlonDoc* PasteShape(CMainFrame& frame, const std::string& name, const HistogramSpec& shape) {
        const SyntheticHistogram h = MakeHistogram(shape);
        std::ostringstream text;
        text << name << "\r\nPaste";
        for (double c : h.counts) text << "\r\n" << static_cast<long long>(c);
        QGuiApplication::clipboard()->setText(QString::fromStdString(text.str()));
        EXPECT_TRUE(frame.RunCommand(cmd::ID_EDIT_PASTE));
        QApplication::processEvents();
        platform::CChildFrame* child = frame.MDIGetActive();
        return child ? dynamic_cast<CTarlonDoc*>(child->GetActiveDocument()) : nullptr;
    }

    // The pasted histogram fitted with one cycle through its dialog's OK; null when the fit did
    // not finish.
    static CTarlonDoc* FittedHistogram(CMainFrame& frame, const std::string& name, double g2Share = 15.0) {
        CTarlonDoc* doc = PasteHistogram(frame, name, g2Share);
        if (doc == nullptr || !frame.RunCommand(cmd::ID_1CYCLE)) return nullptr;
        if (!doc->m_pDlg1Cycle->ClickButton(850)) return nullptr;
        QApplication::processEvents();
        return doc->m_pStates->states == 8001 ? doc : nullptr;
    }

    // Presses a key on the main window, as the user does; the key must be the accelerator of
    // `expectedCommand`.
    static bool PressKey(CMainFrame& frame, Qt::Key key, int expectedCommand, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QAction* action = frame.Action(expectedCommand);
        if (action == nullptr || !action->shortcuts().contains(QKeySequence(QKeyCombination(modifiers, key)))) return false;
        // The idle pass brings the commands' states up to date before the key is pressed.
        TarlonApp().OnIdle(1);
        frame.UpdateCommandUI();
        if (!action->isEnabled()) return false;
        frame.activateWindow();
        if (!QTest::qWaitForWindowActive(&frame)) return false;
        QTest::keyClick(&frame, key, modifiers);
        QApplication::processEvents();
        return true;
    }

    ProgramFolders folders;
    TempDir& tmp = folders.tmp;
    platform::ScriptedMessageBoxes boxes;
};

}  // namespace testsupport
