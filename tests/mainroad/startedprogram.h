// The fixture of the whole-program tests: a headless application set up as main() sets it up,
// fresh common, user, desktop and program folders with the site settings, and the program started
// with its main window at a size pictures show well.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "support/programfolders.h"

namespace testsupport {

class StartedProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_mainroad";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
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

    ProgramFolders folders;
    TempDir& tmp = folders.tmp;
    platform::ScriptedMessageBoxes boxes;
};

}  // namespace testsupport
