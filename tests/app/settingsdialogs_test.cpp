// The settings dialogs and commands, driven by control id through the running main window: the
// supervisor password and settings, Display, Labels and Layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/displaydialog.h"
#include "app/labelsdialog.h"
#include "app/layoutdialog.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/supervisordialogs.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "platform/commondialogs.h"
#include "platform/messagebox.h"
#include "platform/supervisorpassword.h"
#include "res/commands.h"
#include "support/synthhist.h"
#include "support/tempdir.h"

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Runs each step on the modal dialog open at that moment, one after the other; a dialog a step
// leaves open is closed with Esc at the end.
void DriveModals(std::vector<std::function<void(QWidget*)>> steps, std::size_t i = 0) {
    QTimer::singleShot(0, [steps = std::move(steps), i]() mutable {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr) {
            ADD_FAILURE() << "no modal dialog for step " << i;
            return;
        }
        steps[i](w);
        if (i + 1 < steps.size()) {
            DriveModals(std::move(steps), i + 1);
            return;
        }
        if (auto* d = dynamic_cast<platform::CTableDialog*>(QApplication::activeModalWidget()); d && d->HasWindow()) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(d, &esc);
        }
    });
}

template <typename T>
T& As(QWidget* w) {
    T* d = dynamic_cast<T*>(w);
    if (d == nullptr) throw std::runtime_error("another dialog is open");
    return *d;
}

void PressEscape(QWidget* w) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &esc);
}

void EnsureApplication() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// The running program in a fresh temporary set of folders, with one pasted histogram document.
class SettingsDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override {
        common = tmp.file("common");
        std::filesystem::create_directories(common);
        for (const auto& [name, folder] : {std::pair{"TARLON_COMMON_DIR", common}, std::pair{"TARLON_USER_DIR", tmp.file("user")},
                                           std::pair{"TARLON_DESKTOP_DIR", tmp.file("Desktop")},
                                           std::pair{"TARLON_PROGRAM_DIR", tmp.file("program")}})
            ::setenv(name, folder.c_str(), 1);
        WriteFileBytes(common + "/Supervisor.ini", ReadFileBytes(std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini"));
        RecreateTarlonApp();
        Shell() = ShellHooks{};
        ASSERT_TRUE(TarlonApp().InitInstance(""));
        boxes.clear();
    }

    void TearDown() override {
        CTarlonApp& app = TarlonApp();
        if (app.m_pMainWnd) app.ExitInstance();
        QGuiApplication::clipboard()->clear();
        for (const char* name : {"TARLON_COMMON_DIR", "TARLON_USER_DIR", "TARLON_DESKTOP_DIR", "TARLON_PROGRAM_DIR"})
            ::unsetenv(name);
    }

    CMainFrame& Frame() { return *TarlonApp().m_pMainWnd; }

    // Pastes a generated histogram: the new document is the active one.
    CTarlonDoc& PasteDocument() {
        testsupport::HistogramSpec shape;
        shape.channels = 256;
        shape.populations[0].g1Mean = 70;
        shape.seed = 3;
        const std::vector<double> counts = testsupport::MakeHistogram(shape).counts;
        std::ostringstream out;
        out << "Sample 7\r\nPaste";
        for (std::size_t i = 0; i < counts.size(); ++i) out << (i % 10 == 0 ? "\r\n" : "\t") << static_cast<long long>(counts[i]);
        QGuiApplication::clipboard()->setText(QString::fromStdString(out.str()));
        EXPECT_TRUE(Frame().RunCommand(cmd::ID_EDIT_PASTE));
        auto* doc = dynamic_cast<CTarlonDoc*>(Frame().MDIGetActive()->GetActiveDocument());
        if (doc == nullptr) throw std::runtime_error("no document");
        boxes.clear();
        return *doc;
    }

    std::string PasswordFile() const { return common + "/Supervisor.pwd"; }

    testsupport::TempDir tmp;
    std::string common;
    platform::ScriptedMessageBoxes boxes;
    platform::ScriptedCommonDialogs choosers;
};

// ---------------------------------------------------------------------------------------------
// Supervisor password and settings
// ---------------------------------------------------------------------------------------------

TEST_F(SettingsDialogs, WithoutAPasswordSupervisorTasksAreRefusedWithHowToSetOne) {
    ASSERT_FALSE(std::filesystem::exists(PasswordFile()));
    EXPECT_TRUE(Frame().QueryCommand(cmd::ID_SUPERVISORY_SETTINGS).enabled);
    EXPECT_TRUE(Frame().RunCommand(cmd::ID_SUPERVISORY_SETTINGS));  // no dialog opens
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("scripts/set-supervisor-password"), std::string::npos);
    EXPECT_EQ(TarlonApp().m_bSupervisor, 0);

    // A file that is no valid record counts as no password, never as an open door.
    for (const char* bad : {"", "pbkdf2-sha256$5$AAAAAAAAAAA=$AAAA\n", "plain text password\n"}) {
        WriteFileBytes(PasswordFile(), bad);
        boxes.clear();
        Frame().RunCommand(cmd::ID_SUPERVISORY_SETTINGS);
        EXPECT_NE(boxes.last().find("No supervisor password"), std::string::npos) << bad;
    }
}

TEST_F(SettingsDialogs, PasswordGrantsOneSupervisorTaskAndTheSiteFileIsWrittenOnRequest) {
    std::string error;
    ASSERT_TRUE(platform::WritePasswordFile(PasswordFile(), "Lab-Chief 7", error, platform::kPasswordMinIterations)) << error;
    const std::string site = common + "/Supervisor.ini";
    WriteFileBytes(site, "old");

    struct Case {
        const char* typed;
        bool escape;
        bool granted;
    } cases[] = {
        {"Lab-Chief 7", false, true},
        {"lab-Chief 7", false, false},  // one letter in another case
        {"Lab-Chief 7 ", false, false}, // no trimming
        {"", false, false},
        {"Lab-Chief 7", true, false},   // Esc grants nothing
    };
    for (const Case& c : cases) {
        boxes.clear();
        bool supervisorDialogOpened = false;
        std::vector<std::function<void(QWidget*)>> steps;
        steps.push_back([&c](QWidget* w) {
            auto& dlg = As<PasswordDlg>(w);
            dlg.TypeInto(PasswordDlg::IDC_PASSWORD, QString::fromLatin1(c.typed));
            if (c.escape) PressEscape(&dlg);
            else dlg.ClickButton(platform::IDOK);
        });
        if (c.granted) {
            steps.push_back([&](QWidget* w) {
                auto& dlg = As<CSupervisorysetting>(w);
                supervisorDialogOpened = true;
                EXPECT_EQ(TarlonApp().m_bSupervisor, 1);
                EXPECT_FALSE(dlg.GetDlgItem(CSupervisorysetting::IDC_REVISE_CONFIDENCE_LOGIC)->isEnabled());
                // Pressed twice: the same whole file twice.
                EXPECT_TRUE(dlg.ClickButton(CSupervisorysetting::IDC_SAVE_SUPERVISOR_INI));
                const std::string first = ReadFileBytes(site);
                EXPECT_TRUE(dlg.ClickButton(CSupervisorysetting::IDC_SAVE_SUPERVISOR_INI));
                EXPECT_EQ(ReadFileBytes(site), first);
                EXPECT_NE(first.find("[Default_Model]"), std::string::npos);
                dlg.ClickButton(platform::IDCANCEL);
            });
        }
        DriveModals(std::move(steps));
        Frame().RunCommand(cmd::ID_SUPERVISORY_SETTINGS);
        EXPECT_EQ(supervisorDialogOpened, c.granted) << c.typed;
        EXPECT_EQ(boxes.last(), c.granted ? "" : "Not Authorized to Proceed this task") << c.typed;
        // The permission lasts one task: the next command asks again.
        EXPECT_EQ(TarlonApp().m_bSupervisor, 0);
    }
    TarlonApp().WriteSettingsFile(g_SettingsFile);
    for (const std::string& file : {site, std::string(g_SettingsFile), PasswordFile()})
        EXPECT_EQ(ReadFileBytes(file).find("Lab-Chief"), std::string::npos) << file;
}

TEST(SupervisorPassword, TheSettingCommandWritesOnlyASaltedDigest) {
    EnsureApplication();
    testsupport::TempDir tmp;
    const std::string file = tmp.file("site/Supervisor.pwd");
    // The administrator's command, fed on standard input twice: each run makes a new salt.
    std::vector<std::string> records;
    for (int run = 0; run < 2; ++run) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARLON_COMMON_DIR", QString::fromStdString(tmp.file("site")));
        tool.setProcessEnvironment(env);
        tool.start(QString::fromLatin1(TARLON_BINARY_DIR "/tools/set_supervisor_password"), {"--stdin"});
        ASSERT_TRUE(tool.waitForStarted());
        tool.write("Night Shift\n");
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        records.push_back(ReadFileBytes(file));
    }
    EXPECT_NE(records[0], records[1]);
    EXPECT_EQ(records[1].rfind("pbkdf2-sha256$210000$", 0), 0u) << records[1];
    EXPECT_EQ(records[1].find("Night"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    EXPECT_EQ(platform::CheckPassword(file, "Night Shift"), platform::PasswordCheck::Right);
    EXPECT_EQ(platform::CheckPassword(file, "night Shift"), platform::PasswordCheck::Wrong);
    EXPECT_EQ(platform::CheckPassword(file, ""), platform::PasswordCheck::Wrong);
    EXPECT_EQ(platform::CheckPassword(tmp.file("none.pwd"), "Night Shift"), platform::PasswordCheck::NotSet);

    std::string error;
    EXPECT_FALSE(platform::WritePasswordFile(file, "", error));
    EXPECT_FALSE(platform::WritePasswordFile(file, std::string(21, 'x'), error));
    EXPECT_EQ(ReadFileBytes(file), records[1]);  // a refused password keeps the old one
}

}  // namespace
