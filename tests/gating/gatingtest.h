// The headless program of the gating tests: the folders in a fresh temporary folder, the shipped
// settings, a started application, message boxes recorded, and File, Open driven through its
// dialog as a user drives it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "app/appglobals.h"
#include "app/closeallprevwindows.h"
#include "app/dataload.h"
#include "app/filenamedialogs.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "gating/paramseldlg.h"
#include "modeldialogs/modeldialogs.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/tempdir.h"

namespace gatingtest {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

inline const std::string kData = std::string(TARLON_SHARED_DATA_DIR) + "/fcs/";

inline QComboBox* combo(CMDIDialog& dlg, int id) { return qobject_cast<QComboBox*>(dlg.GetDlgItem(id)); }

// A mouse event sent to a window as Qt delivers the user's (the left button's).
inline void SendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// A polygon clicked corner by corner (pressed, released, the pointer moved on to the next) and
// closed by a double-click on the last corner.
inline void ClickPolygon(QWidget& w, const std::vector<QPoint>& corners) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
        SendMouse(w, QEvent::MouseButtonPress, corners[i], Qt::LeftButton);
        SendMouse(w, QEvent::MouseButtonRelease, corners[i], Qt::NoButton);
        if (i + 1 < corners.size()) SendMouse(w, QEvent::MouseMove, corners[i + 1], Qt::NoButton);
    }
    SendMouse(w, QEvent::MouseButtonDblClick, corners.back(), Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, corners.back(), Qt::NoButton);
}

class FileOpen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_gating";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        const std::string common = tmp.file("common");
        std::filesystem::create_directories(common);
        ::setenv("TARLON_COMMON_DIR", common.c_str(), 1);
        ::setenv("TARLON_USER_DIR", tmp.file("user").c_str(), 1);
        ::setenv("TARLON_DESKTOP_DIR", tmp.file("Desktop").c_str(), 1);
        ::setenv("TARLON_PROGRAM_DIR", tmp.file("program").c_str(), 1);
        // The host link's socket in the test's own folder.
        std::filesystem::create_directories(tmp.file("link"));
        std::filesystem::permissions(tmp.file("link"), std::filesystem::perms::owner_all);
        ::setenv("TARLON_LINK_DIR", tmp.file("link").c_str(), 1);
        const std::string site = ReadFileBytes(std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini");
        WriteFileBytes(common + "/Supervisor.ini", site);
        std::filesystem::create_directories(tmp.file("user"));
        WriteFileBytes(tmp.file("user") + "/Tarlon.ini", site);
        StartProgram();
    }

    // The program's start: every global as a new process has it, the application started.
    void StartProgram() {
        ResetGatingGlobals();
        ResetLoaderGlobals();
        ResetAppGlobals();
        g_bCloseAllPrevAsked = 0;
        g_bPlaceholderPending = 0;
        cFreeDynamic_Ydat();
        RecreateTarlonApp();
        Shell() = ShellHooks{};
        ASSERT_TRUE(TarlonApp().InitInstance(""));
        trln = tmp.file("trln");
        std::filesystem::create_directories(trln);
        TextCopy(g_TrlnDir, trln);
    }

    // The program ends as a user ends it and starts again: only what it wrote to its folders is
    // left (the settings, the protocols), as on the next day.
    void RestartProgram() {
        TarlonApp().ExitInstance();
        Settle();
        cFreeDynamic_Ydat();
        ResetEngineGlobals();
        StartProgram();
    }

    void TearDown() override {
        CTarlonApp& app = TarlonApp();
        // Shut-down takes a Parameter Selection that is still open with it.
        if (app.m_pMainWnd) app.ExitInstance();
        EXPECT_EQ(g_pParamSelDlg, nullptr);
        Settle();
        cFreeDynamic_Ydat();
        for (const char* name :
             {"TARLON_COMMON_DIR", "TARLON_USER_DIR", "TARLON_DESKTOP_DIR", "TARLON_PROGRAM_DIR", "TARLON_LINK_DIR"})
            ::unsetenv(name);
    }

    // Lets closed windows go.
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A menu command on the main window as the user gives it (the menu's states first), then the
    // windows it closed let go.
    static bool Run(int command) {
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        const bool ran = frame.RunCommand(command);
        Settle();
        return ran;
    }

    // F7 on the active window as the user presses it (after the idle pass that sets the menus).
    static bool PressAutoFit() {
        TarlonApp().OnIdle(1);
        return Run(cmd::ID_AUTOFIT);
    }

    // The interpretation lines of a window's page, each followed by `end`.
    static std::string PageText(const CTarlonDoc& doc, const char* end = "|") {
        std::string text;
        for (int i = 1; i <= doc.m_pResultBlock->InterpLineCount; ++i)
            text += std::string(TextView(doc.m_pResultBlock->InterpLines(i))) + end;
        return text;
    }

    // Lets the program's events run until `done` holds, at most `ms` milliseconds: whether it does.
    static bool WaitUntil(const std::function<bool()>& done, int ms = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    // Lets a batch's messages run until it ends.
    static bool RunToEnd(int seconds = 120) {
        QElapsedTimer clock;
        clock.start();
        while (TarlonApp().m_nBatchMode >= 1 && clock.elapsed() < seconds * 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Settle();
            // A batch that found none of its files never starts: there is nothing to wait for.
            if (g_BatchLast < 0 && clock.elapsed() > 2000) break;
        }
        return TarlonApp().m_nBatchMode < 1;
    }

    // File, Open with the file and its type chosen in the open dialog, as a user does.
    void Open(const std::string& path, const char* filter = "FCS (*)") {
        // A file that is not there would keep the open dialog waiting: the test fails with its path.
        if (std::error_code ec; !std::filesystem::exists(path, ec)) {
            ADD_FAILURE() << "missing test data: " << path;
            return;
        }
        QTimer::singleShot(0, [path, filter] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectNameFilter(QString::fromLatin1(filter));
            dialog->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_OPEN_BATCH));
        Settle();
    }

    // A file dropped from the desktop onto the main window: opened without the open dialog.
    static void DropOnMainWindow(const std::string& path) {
        QMimeData data;
        // As a file manager gives it: the name's bytes percent-encoded, whatever they are.
        data.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"))});
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame, &drop);
        Settle();
    }
    // Answers the close-previous-windows question when it comes, with its box ticked or not.
    static void AnswerCloseQuestionWith(bool closeAll) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, closeAll] {
            auto* dlg = dynamic_cast<CCloseAllPrevWindows*>(QApplication::activeModalWidget());
            if (dlg == nullptr) return;
            if (closeAll) dlg->ClickButton(CCloseAllPrevWindows::IDC_CLOSE_ALL);
            dlg->ClickButton(platform::IDOK);
            timer->deleteLater();
        });
        timer->start(5);
    }
    static CTarlonDoc* Active() { return TarlonApp().ActiveDocument(); }
    static std::size_t Windows() { return TarlonApp().m_pMainWnd->Children().size(); }

    static int Slot(const char* name) {
        for (int p = 0; p < cInputFlags_Saved.NumParameters; ++p)
            if (std::strcmp(cInputDescriptor_Saved.ParameterName[p], name) == 0) return p;
        return -1;
    }

    testsupport::TempDir tmp;
    std::string trln;
    platform::ScriptedMessageBoxes boxes;
};

// File, Open with the writers' messages reaching the message boxes, as the program's start
// connects them: for tests of what a batch's outputs say.
class FileOpenWithEngineMessages : public FileOpen {
protected:
    // While it lives, a question the save dialog asks (whether to replace a statistics file
    // chosen again: rows are appended, nothing is replaced) is answered Yes, as the user does.
    struct YesToReplace {
        QTimer timer;
        YesToReplace() {
            QObject::connect(&timer, &QTimer::timeout, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            });
            timer.start(20);
        }
    };

    void SetUp() override {
        FileOpen::SetUp();
        platform::ConnectEngineMessages();
    }
    void TearDown() override {
        SetEngineMessageSink({});
        FileOpen::TearDown();
    }

    // The batch's end message (the last message), or empty.
    std::string EndMessage() const { return boxes.count() ? boxes.last() : std::string(); }
};

// The same with the model dialogs installed, as the program's start installs them: for tests that
// fit through the analysis commands.
class FileOpenWithModelDialogs : public FileOpen {
protected:
    static void SetUpTestSuite() {
        FileOpen::SetUpTestSuite();
        InstallModelDialogs();
    }

    // A key as the user presses it on the active window (after the idle pass that sets the menus).
    static bool Press(int command) {
        TarlonApp().OnIdle(1);
        return Run(command);
    }

    // File, Save of the active window's analysis of the data file named `data` with the save
    // dialog's proposed name; the file is then named `as` in the document folder, as the user keeps
    // two analyses of one data file apart.
    std::string SaveAs(const std::string& data, const std::string& as) {
        QTimer::singleShot(0, [] {
            if (auto* dlg = dynamic_cast<CExportTrlnDlg*>(QApplication::activeModalWidget())) dlg->OnOK();
        });
        EXPECT_TRUE(Press(cmd::ID_FILE_SAVE));
        const std::string saved = trln + "/" + data + ".Trln";
        const std::string named = trln + "/" + as;
        std::error_code ec;
        std::filesystem::rename(saved, named, ec);
        EXPECT_FALSE(ec) << saved;
        return named;
    }

    // File, Open Existing Document with `path` chosen in its dialog: the window it opens, or null.
    CTarlonDoc* Reopen(const std::string& path) {
        CTarlonDoc* before = Active();
        QTimer::singleShot(0, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_TRUE(Press(cmd::ID_OPEN_EXISTING_DOCUMENT));
        Settle();
        CTarlonDoc* doc = Active();
        return doc != nullptr && doc != before && doc->m_bOpenedFromFile == 1 ? doc : nullptr;
    }
};

// The gating window of a real list-mode file (dna/188-15.LMD) open, and no message left.
class ParamSelOpen : public FileOpen {
protected:
    void SetUp() override {
        FileOpen::SetUp();
        Open(kData + "dna/188-15.LMD");
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        boxes.clear();
    }
    CMDIDialog& Dlg() { return *g_pParamSelDlg; }
};


}  // namespace gatingtest
