// The settings dialogs and commands, driven by control id through the running main window: the
// supervisor password and settings, Display, Labels and Layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <array>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include <cstdlib>
#include <cstring>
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
#include "platform/displaytext.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/supervisorpassword.h"
#include "res/commands.h"
#include "res/patterns.h"
#include "support/qtapp.h"
#include "support/synthhist.h"
#include "support/tempdir.h"

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Runs each step on the modal dialog open at that moment, one after the other; a dialog a step
// leaves open is closed with Esc at the end.
void DriveModals(std::vector<std::function<void(QWidget*)>> steps, std::size_t i = 0) {
    // The zero timer fires inside the event loop of the modal dialog, so this must be called
    // before the command that opens the dialog. The steps travel by value in the closure, which
    // lets the caller's vector go out of scope.
    QTimer::singleShot(0, [steps = std::move(steps), i]() mutable {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr) {
            ADD_FAILURE() << "no modal dialog for step " << i;
            return;
        }
        // The step runs to its end before the next timer is set. If it closes its dialog, the next
        // step meets the dialog the command opens afterwards, as with the password dialog followed
        // by the supervisor dialog.
        steps[i](w);
        if (i + 1 < steps.size()) {
            DriveModals(std::move(steps), i + 1);
            return;
        }
        // The active dialog is looked up again because the last step may have closed w. HasWindow
        // tells a dialog still open from one that is already ending.
        if (auto* d = dynamic_cast<platform::CTableDialog*>(QApplication::activeModalWidget()); d && d->HasWindow()) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(d, &esc);
        }
    });
}

// Gives the dialog as the type a step expects. A wrong dialog ends in an exception instead of a
// null reference that the step would go on to use.
template <typename T>
T& As(QWidget* w) {
    T* d = dynamic_cast<T*>(w);
    if (d == nullptr) throw std::runtime_error("another dialog is open");
    return *d;
}

// sendEvent delivers at once and does not take the event over, so the key may live on the stack
// and the dialog has dealt with it on return.
void PressEscape(QWidget* w) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &esc);
}

// The running program in a fresh temporary set of folders, with one pasted histogram document.
class SettingsDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureQApplication(); }

    void SetUp() override {
        // The folder variables have to be set before the program object is made and started
        // further down; otherwise the run would work in the folders of whoever starts the tests.
        common = tmp.file("common");
        std::filesystem::create_directories(common);
        for (const auto& [name, folder] : {std::pair{"TARLON_COMMON_DIR", common}, std::pair{"TARLON_USER_DIR", tmp.file("user")},
                                           std::pair{"TARLON_DESKTOP_DIR", tmp.file("Desktop")},
                                           std::pair{"TARLON_PROGRAM_DIR", tmp.file("program")},
                                           std::pair{"TARLON_LINK_DIR", tmp.file("link")}})
            ::setenv(name, folder.c_str(), 1);
        // The host link's socket in the test's own folder, closed to others as the link wants.
        std::filesystem::create_directories(tmp.file("link"));
        // Replaces the permissions as a whole: the owner keeps read, write and search, and group
        // and others are left with none.
        std::filesystem::permissions(tmp.file("link"), std::filesystem::perms::owner_all);
        // The tests start from the settings file in the source tree, copied so that saving it
        // never touches the original.
        WriteFileBytes(common + "/Supervisor.ini", ReadFileBytes(std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini"));
        RecreateTarlonApp();
        Shell() = ShellHooks{};
        ASSERT_TRUE(TarlonApp().InitInstance(""));
        // Drops whatever messages the start brought up, so that each test counts from zero.
        boxes.clear();
    }

    void TearDown() override {
        CTarlonApp& app = TarlonApp();
        // TearDown also runs when the start in SetUp has failed, and there may then be no main
        // window to close.
        if (app.m_pMainWnd) app.ExitInstance();
        // The clipboard belongs to the application object, which outlives this fixture, so the
        // pasted text would otherwise still be there for the next test.
        QGuiApplication::clipboard()->clear();
        for (const char* name :
             {"TARLON_COMMON_DIR", "TARLON_USER_DIR", "TARLON_DESKTOP_DIR", "TARLON_PROGRAM_DIR", "TARLON_LINK_DIR"})
            ::unsetenv(name);
    }

    // Valid only between a successful InitInstance and ExitInstance, as the pointer is not tested
    // here.
    CMainFrame& Frame() { return *TarlonApp().m_pMainWnd; }

    // Pastes a generated histogram: the new document is the active one.
    CTarlonDoc& PasteDocument() {
        // The fixed seed makes each paste carry the same 256 counts, so two documents in one test
        // differ only by what the test changes.
        testsupport::HistogramSpec shape;
        shape.channels = 256;
        shape.populations[0].g1Mean = 70;
        shape.seed = 3;
        const std::vector<double> counts = testsupport::MakeHistogram(shape).counts;
        std::ostringstream out;
        out << "Sample 7\r\nPaste";
        // Ten counts to a line: number 0 starts with a line break, which also ends the heading
        // "Paste", numbers 1 to 9 follow tabs, and number 10 starts the next line. The cast cuts
        // each count to a whole number.
        for (std::size_t i = 0; i < counts.size(); ++i) out << (i % 10 == 0 ? "\r\n" : "\t") << static_cast<long long>(counts[i]);
        QGuiApplication::clipboard()->setText(QString::fromStdString(out.str()));
        EXPECT_TRUE(Frame().RunCommand(cmd::ID_EDIT_PASTE));
        auto* doc = dynamic_cast<CTarlonDoc*>(Frame().MDIGetActive()->GetActiveDocument());
        // The function returns a reference, so a paste without a document must not get past this
        // line.
        if (doc == nullptr) throw std::runtime_error("no document");
        // The new view takes the focus and its display type.
        QCoreApplication::processEvents();
        boxes.clear();
        return *doc;
    }

    std::string PasswordFile() const { return common + "/Supervisor.pwd"; }

    // Members are destroyed in reverse order, so the folder goes last, after the scripted boxes
    // and choosers. Those two are in place before SetUp, which means that messages shown during
    // the start are caught as well.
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
    EXPECT_TRUE(Frame().QueryCommandState(cmd::ID_SUPERVISORY_SETTINGS).enabled);
    // The command counts as handled although it is refused. No step is queued here, so a dialog
    // opening by mistake would leave the test waiting in its event loop.
    EXPECT_TRUE(Frame().RunCommand(cmd::ID_SUPERVISORY_SETTINGS));  // no dialog opens
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("scripts/set-supervisor-password"), std::string::npos);
    EXPECT_EQ(TarlonApp().m_bSupervisor, 0);

    // A file that is no valid record counts as no password, never as an open door.
    for (const char* bad : {"", "pbkdf2-sha256$5$AAAAAAAAAAA=$AAAA\n", "plain text password\n"}) {
        // An empty file, a record of the right form but with only 5 rounds, and plain text: each
        // must lead to the same refusal, with the hint on how to set a password.
        WriteFileBytes(PasswordFile(), bad);
        boxes.clear();
        Frame().RunCommand(cmd::ID_SUPERVISORY_SETTINGS);
        EXPECT_NE(boxes.last().find("holds no valid supervisor password"), std::string::npos) << bad;
        EXPECT_NE(boxes.last().find("scripts/set-supervisor-password"), std::string::npos) << bad;
        EXPECT_EQ(TarlonApp().m_bSupervisor, 0);
    }
}

TEST_F(SettingsDialogs, PasswordGrantsOneSupervisorTaskAndTheSiteFileIsWrittenOnRequest) {
    std::string error;
    // The smallest round count still accepted keeps this test quick, since the digest is worked
    // out again for every password typed.
    ASSERT_TRUE(platform::WritePasswordFile(PasswordFile(), "Lab-Chief 7", error, platform::kPasswordMinIterations)) << error;
    const std::string site = common + "/Supervisor.ini";
    // A recognisable old content, so that the save requested below can be seen to replace the
    // file.
    WriteFileBytes(site, "old");
    int confidenceRuns = 0;
    ::SettingsDialogs().reviseConfidenceLogic = [&confidenceRuns] {
        ++confidenceRuns;
        return true;
    };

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
        confidenceRuns = 0;
        std::vector<std::function<void(QWidget*)>> steps;
        // Capturing the case by reference is fine because RunCommand returns only after the
        // dialogs have closed, still within this turn of the loop.
        steps.push_back([&c](QWidget* w) {
            auto& dlg = As<PasswordDlg>(w);
            dlg.TypeInto(PasswordDlg::IDC_PASSWORD, QString::fromLatin1(c.typed));
            if (c.escape) PressEscape(&dlg);
            else dlg.ClickButton(platform::IDOK);
        });
        // The second step is queued only where a second dialog is due. For a refused password it
        // would find no modal dialog and be reported as a failure.
        if (c.granted) {
            steps.push_back([&](QWidget* w) {
                auto& dlg = As<CSupervisorysetting>(w);
                supervisorDialogOpened = true;
                EXPECT_EQ(TarlonApp().m_bSupervisor, 1);
                // The password given for this dialog covers the confidence logic; the grant ends with it.
                EXPECT_TRUE(dlg.GetDlgItem(CSupervisorysetting::IDC_REVISE_CONFIDENCE_LOGIC)->isEnabled());
                // Running the confidence logic uses up the grant: the flag is 1 before this click
                // and 0 after it, while the supervisor dialog itself stays open.
                EXPECT_TRUE(dlg.ClickButton(CSupervisorysetting::IDC_REVISE_CONFIDENCE_LOGIC));
                EXPECT_EQ(confidenceRuns, 1);
                EXPECT_EQ(TarlonApp().m_bSupervisor, 0);
                // Pressed twice: the same whole file twice.
                EXPECT_TRUE(dlg.ClickButton(CSupervisorysetting::IDC_SAVE_SUPERVISOR_INI));
                // Kept for comparison with the second save. A save that appended to the file, or
                // that still had "old" at its head, would show up in the two checks that follow.
                const std::string first = ReadFileBytes(site);
                EXPECT_TRUE(dlg.ClickButton(CSupervisorysetting::IDC_SAVE_SUPERVISOR_INI));
                EXPECT_EQ(ReadFileBytes(site), first);
                EXPECT_NE(first.find("[Default_Model]"), std::string::npos);
                dlg.ClickButton(platform::IDCANCEL);
            });
        }
        DriveModals(std::move(steps));
        // Returns once the password dialog, and the supervisor dialog if granted, have been closed
        // by the queued steps.
        Frame().RunCommand(cmd::ID_SUPERVISORY_SETTINGS);
        EXPECT_EQ(supervisorDialogOpened, c.granted) << c.typed;
        // An empty last text stands for no message at all, which is what a granted task leaves
        // behind.
        EXPECT_EQ(boxes.last(), c.granted ? "" : "Not Authorized to Proceed this task") << c.typed;
        // The permission lasts one task: the next command asks again.
        EXPECT_EQ(TarlonApp().m_bSupervisor, 0);
    }
    ::SettingsDialogs() = SettingsDialogHooks{};
    // Writes the user's settings out now, so that the search for the password covers that file
    // too, along with the site file and the password record.
    TarlonApp().WriteSettingsFile(g_SettingsFile);
    for (const std::string& file : {site, std::string(g_SettingsFile), PasswordFile()})
        EXPECT_EQ(ReadFileBytes(file).find("Lab-Chief"), std::string::npos) << file;
}

// "Revise Confidence Logic" opens its dialog only for the supervisor: refused without a
// password set, refused for a wrong one, once for the right one.
TEST_F(SettingsDialogs, ConfidenceLogicOpensOnlyAfterTheSupervisorPassword) {
    int runs = 0;
    ::SettingsDialogs().reviseConfidenceLogic = [&runs] {
        ++runs;
        // Checked inside the hook because the permission is in force only while the task runs;
        // after the command the flag is expected to be 0 again.
        EXPECT_EQ(TarlonApp().m_bSupervisor, 1);
        return true;
    };
    // The hook was installed after the program had started, so the command states are refreshed
    // before they are asked for.
    Frame().UpdateCommandUI();
    EXPECT_TRUE(Frame().QueryCommandState(cmd::ID_CONFIDENCE_LOGIC).enabled);
    EXPECT_TRUE(Frame().RunCommand(cmd::ID_CONFIDENCE_LOGIC));
    EXPECT_NE(boxes.last().find("scripts/set-supervisor-password"), std::string::npos);
    EXPECT_EQ(runs, 0);

    std::string error;
    ASSERT_TRUE(platform::WritePasswordFile(PasswordFile(), "Lab-Chief 7", error, platform::kPasswordMinIterations)) << error;
    for (const auto& [typed, granted] : {std::pair{"Lab-Chief 8", false}, std::pair{"Lab-Chief 7", true}}) {
        boxes.clear();
        runs = 0;
        // A single step is enough: the hook stands in for the confidence dialog, so the password
        // dialog is the only one that opens.
        DriveModals({[typed](QWidget* w) {
            auto& dlg = As<PasswordDlg>(w);
            dlg.TypeInto(PasswordDlg::IDC_PASSWORD, QString::fromLatin1(typed));
            dlg.ClickButton(platform::IDOK);
        }});
        Frame().RunCommand(cmd::ID_CONFIDENCE_LOGIC);
        EXPECT_EQ(runs, granted ? 1 : 0) << typed;
        EXPECT_EQ(boxes.last(), granted ? "" : "Not Authorized to Proceed this task") << typed;
        EXPECT_EQ(TarlonApp().m_bSupervisor, 0);
    }
    ::SettingsDialogs() = SettingsDialogHooks{};
    // Without its dialog the command is disabled.
    Frame().UpdateCommandUI();
    // The password file is still in place here, so it is the missing hook alone that disables the
    // command.
    EXPECT_FALSE(Frame().QueryCommandState(cmd::ID_CONFIDENCE_LOGIC).enabled);
}

// A record asking for more digest rounds than a check may take is refused at once with a message
// saying so, before any password is asked: checking a typed password against it would keep the
// program busy for hours. Records up to that bound still grant the task.
TEST_F(SettingsDialogs, APasswordRecordOfTooManyRoundsIsRefusedAtOnce) {
    int runs = 0;
    ::SettingsDialogs().reviseConfidenceLogic = [&runs] {
        ++runs;
        return true;
    };
    // The fewest rounds trusted, the rounds a new record gets, the most a check may take.
    for (const int rounds : {platform::kPasswordMinIterations, platform::kPasswordIterations,
                             platform::kPasswordMaxIterations}) {
        // Making the record directly lets the test choose the round count; the file is then
        // written as it stands.
        const std::string record = platform::MakePasswordRecord("Lab-Chief 7", rounds);
        ASSERT_FALSE(record.empty()) << rounds;
        WriteFileBytes(PasswordFile(), record);
        boxes.clear();
        runs = 0;
        DriveModals({[](QWidget* w) {
            auto& dlg = As<PasswordDlg>(w);
            dlg.TypeInto(PasswordDlg::IDC_PASSWORD, QStringLiteral("Lab-Chief 7"));
            dlg.ClickButton(platform::IDOK);
        }});
        Frame().RunCommand(cmd::ID_CONFIDENCE_LOGIC);
        EXPECT_EQ(runs, 1) << rounds;
        // No message may appear at any of the three counts, the upper bound itself included.
        EXPECT_EQ(boxes.count(), 0u) << rounds << ": " << boxes.last();
    }

    // The same salt and digest with a round count above the bound.
    const std::string good = platform::MakePasswordRecord("Lab-Chief 7", platform::kPasswordMinIterations);
    // A record reads name, rounds, salt and digest, parted by dollar signs. In "pbkdf2-sha256$"
    // the first sign is at index 13, so the round count starts at 14 and runs up to the second
    // sign.
    const std::size_t first = good.find('$'), second = good.find('$', first + 1);
    ASSERT_NE(second, std::string::npos);
    for (const std::string& count :
         {std::to_string(platform::kPasswordMaxIterations + 1), std::string("2147483647"), std::string("99999999999999999999")}) {
        // Keeps the text up to and including the first sign, puts in the new count, and goes on
        // from the second sign. The counts tried are one above the bound, the largest 32-bit
        // signed number, and twenty nines, which do not fit into 64 bits.
        WriteFileBytes(PasswordFile(), good.substr(0, first + 1) + count + good.substr(second));
        boxes.clear();
        runs = 0;
        bool asked = false;
        // DriveModals cannot be used here, as it reports a failure when no dialog is open, and
        // none is expected. This timer only takes note of a password dialog and closes it, so that
        // a wrong result fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&asked] {
            if (auto* dlg = dynamic_cast<PasswordDlg*>(QApplication::activeModalWidget())) {
                asked = true;
                PressEscape(dlg);
            }
        });
        guard.start(0);
        // The clock covers both the command and the direct check below, so the two together must
        // stay under one second.
        QElapsedTimer clock;
        clock.start();
        Frame().RunCommand(cmd::ID_CONFIDENCE_LOGIC);
        // What the dialog's OK would check is refused as quickly.
        EXPECT_EQ(platform::CheckPassword(PasswordFile(), "Lab-Chief 7"), platform::PasswordCheck::TooManyRounds) << count;
        EXPECT_LT(clock.elapsed(), 1000) << count;
        // If no event loop has run, the timer is still pending. Stopped here, it cannot fire in a
        // later one.
        guard.stop();
        EXPECT_FALSE(asked) << count;
        EXPECT_EQ(runs, 0) << count;
        ASSERT_EQ(boxes.count(), 1u) << count;
        EXPECT_NE(boxes.last().find("more digest rounds"), std::string::npos) << boxes.last();
        EXPECT_NE(boxes.last().find("scripts/set-supervisor-password"), std::string::npos) << boxes.last();
        EXPECT_EQ(TarlonApp().m_bSupervisor, 0);
    }
    ::SettingsDialogs() = SettingsDialogHooks{};
}

TEST(SupervisorPassword, TheSettingCommandWritesOnlyASaltedDigest) {
    testsupport::EnsureQApplication();
    testsupport::TempDir tmp;
    // No program object is started in this test: the tool runs as a process of its own, and the
    // record is checked through the platform functions.
    const std::string file = tmp.file("site/Supervisor.pwd");
    // The administrator's command, fed on standard input twice: each run makes a new salt.
    std::vector<std::string> records;
    for (int run = 0; run < 2; ++run) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable is set for the child process only, so the environment of the test program
        // stays as it was.
        env.insert("TARLON_COMMON_DIR", QString::fromStdString(tmp.file("site")));
        tool.setProcessEnvironment(env);
        tool.start(QString::fromLatin1(TARLON_BINARY_DIR "/tools/set_supervisor_password"), {"--stdin"});
        ASSERT_TRUE(tool.waitForStarted());
        tool.write("Night Shift\n");
        // Closing the channel gives the tool an end of input, so it cannot go on waiting for more
        // after the one line.
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        // Read after each run, because the second run writes to the same file.
        records.push_back(ReadFileBytes(file));
    }
    EXPECT_NE(records[0], records[1]);
    // rfind with start position 0 can match only at the very beginning, which makes this a test
    // for the prefix.
    EXPECT_EQ(records[1].rfind("pbkdf2-sha256$210000$", 0), 0u) << records[1];
    EXPECT_EQ(records[1].find("Night"), std::string::npos);
    // The mask keeps the nine ordinary permission bits. 0644 lets everyone read the record but
    // only the owner write it.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    // The file now holds the record of the second run, which must match the same password even
    // though its salt differs from the first.
    EXPECT_EQ(platform::CheckPassword(file, "Night Shift"), platform::PasswordCheck::Right);
    EXPECT_EQ(platform::CheckPassword(file, "night Shift"), platform::PasswordCheck::Wrong);
    EXPECT_EQ(platform::CheckPassword(file, ""), platform::PasswordCheck::Wrong);
    EXPECT_EQ(platform::CheckPassword(tmp.file("none.pwd"), "Night Shift"), platform::PasswordCheck::NotSet);

    std::string error;
    // An empty password and one of 21 characters are both refused before the file is touched.
    EXPECT_FALSE(platform::WritePasswordFile(file, "", error));
    EXPECT_FALSE(platform::WritePasswordFile(file, std::string(21, 'x'), error));
    EXPECT_EQ(ReadFileBytes(file), records[1]);  // a refused password keeps the old one
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------

// A page box (Top, Bottom, Left, Right) of the current globals and of a display set's table.
std::array<float, 4> Box(const float* box) { return {box[0], box[1], box[2], box[3]}; }
// The table has 16 numbers for each box: four edges, each with a value for each of four display
// types. Box 1 in set 1 is read from 17, 21, 25 and 29, giving Top, Bottom, Left and Right.
std::array<float, 4> TableBox(int box, int set) {
    const CTarlonApp& app = TarlonApp();
    return {app.m_fDisplayBox[box * 16 + 0 + set], app.m_fDisplayBox[box * 16 + 4 + set],
            app.m_fDisplayBox[box * 16 + 8 + set], app.m_fDisplayBox[box * 16 + 12 + set]};
}

TEST_F(SettingsDialogs, AlternativeLayoutMovesOnlyItsOwnBoxesOnOk) {
    PasteDocument();
    CTarlonApp& app = TarlonApp();
    // Display types count from 1 and the table's sets from 0, so type 2 is set 1 in the checks
    // below.
    app.m_nCurrentDisplay = 2;
    // Copies taken before the dialog opens, as the globals themselves are what OK may change.
    const auto graph = Box(g_GraphBox), data = Box(g_DataBox), noterrData = Box(g_NoterrDataBox);
    const auto set1 = TableBox(1, 0);
    int canvasW = 0, canvasH = 0;
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<LayoutDialog>(w);
        canvasW = dlg.CanvasWidth();
        canvasH = dlg.CanvasHeight();
        // Neither summary nor interpretation in the alternative layout.
        EXPECT_TRUE(dlg.PaneWindow(LayoutDialog::kGraph)->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.PaneWindow(LayoutDialog::kSummary)->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.PaneWindow(LayoutDialog::kInterp)->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.GetDlgItem(LayoutDialog::IDC_FRONT_SUMMARY)->isEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(LayoutDialog::IDC_FRONT_INTERP)->isEnabled());
        // The user drags the graph pane to the right half, upper half.
        dlg.PaneWindow(LayoutDialog::kGraph)->setGeometry(canvasW / 2, 0, canvasW - canvasW / 2, canvasH / 2);
        dlg.ClickButton(platform::IDOK);
    }});
    ASSERT_TRUE(Frame().RunCommand(cmd::ID_ALT_CONFIDENCE_LAYOUT));
    // The expected edge goes through the same cut to whole pixels as the pane. On a canvas 401
    // wide, half is 200 / 401, about 0.4988 and not 0.5, which is why the comparison can be exact.
    const float half = static_cast<float>(canvasW / 2) / static_cast<float>(canvasW);
    const float halfH = static_cast<float>(canvasH / 2) / static_cast<float>(canvasH);
    const std::array<float, 4> moved = {0.0f, halfH, half, 1.0f};
    EXPECT_EQ(Box(g_NoterrGraphBox), moved);
    EXPECT_EQ(TableBox(1, 1), moved);  // display type 2's table
    EXPECT_EQ(TableBox(1, 0), set1);   // other display types keep theirs
    // The ordinary layout has boxes of its own, which OK in the alternative layout must leave
    // alone.
    EXPECT_EQ(Box(g_GraphBox), graph);
    EXPECT_EQ(Box(g_DataBox), data);
    // The data pane came back where it was, up to the cut to whole pixels.
    for (int e = 0; e < 4; ++e) EXPECT_NEAR(g_NoterrDataBox[e], noterrData[static_cast<std::size_t>(e)], 1.0 / 300) << e;
}

TEST_F(SettingsDialogs, LayoutPanesFollowTheBoxesAndCancelAsksFirst) {
    PasteDocument();
    // These two switches decide which panes the ordinary layout shows: with them the summary is
    // hidden and the interpretation visible.
    cAnalysisVars_Saved.summaryerr = 0;
    cAnalysisVars_Saved.interpchar = 'Y';
    // A box off the page and turned inside out still gives a pane on the canvas.
    const float interp[4] = {1.2f, -0.1f, 0.9f, 0.3f};
    // Top 1.2 and Bottom -0.1 are clamped to 1 and 0 and then change places; Left 0.9 and Right
    // 0.3 only change places. The pane thus covers the full height, from 0.3 to 0.9 of the width.
    std::copy(interp, interp + 4, g_InterpBox);
    const float graph[4] = {0.0f, 0.25f, 0.5f, 1.0f};  // Top, Bottom, Left, Right
    std::copy(graph, graph + 4, g_GraphBox);
    const auto before = TableBox(0, 0);
    DriveModals({[&](QWidget* w) {
                     auto& dlg = As<LayoutDialog>(w);
                     const int cw = dlg.CanvasWidth(), ch = dlg.CanvasHeight();
                     // Each edge is cut to a whole pixel by itself and the width is the difference
                     // of the two, so the right edge falls exactly on the canvas edge.
                     EXPECT_EQ(dlg.PaneWindow(LayoutDialog::kGraph)->geometry(),
                               QRect(static_cast<int>(cw * 0.5f), 0, cw - static_cast<int>(cw * 0.5f),
                                     static_cast<int>(ch * 0.25f)));
                     EXPECT_FALSE(dlg.PaneWindow(LayoutDialog::kSummary)->isVisibleTo(&dlg));
                     EXPECT_TRUE(dlg.PaneWindow(LayoutDialog::kInterp)->isVisibleTo(&dlg));
                     EXPECT_EQ(dlg.PaneWindow(LayoutDialog::kInterp)->geometry(),
                               QRect(static_cast<int>(cw * 0.3f), 0,
                                     static_cast<int>(cw * 0.9f) - static_cast<int>(cw * 0.3f), ch));
                     dlg.PaneWindow(LayoutDialog::kGraph)->move(0, 0);
                     // One "No" is queued, for the first Cancel. The second Cancel finds no queued
                     // answer and gets the default of the scripted boxes, which lets the dialog
                     // close.
                     boxes.Answer(kAnswerNo);
                     dlg.ClickButton(platform::IDCANCEL);  // "No" keeps the dialog open
                     EXPECT_TRUE(dlg.HasWindow());
                     EXPECT_EQ(dlg.PaneWindow(LayoutDialog::kGraph)->pos(), QPoint(0, 0));
                     dlg.ClickButton(platform::IDCANCEL);  // "Yes" closes it
                 }});
    Frame().RunCommand(cmd::ID_POST_CONFIDENCE_LAYOUT);
    EXPECT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.last(), "Exit without change?");
    // The pane was moved to the corner before the Cancel, so unchanged numbers here show that the
    // move was dropped.
    EXPECT_EQ(Box(g_GraphBox), (std::array<float, 4>{0.0f, 0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(TableBox(0, 0), before);

    // OK stores the clamped, ordered interpretation box.
    DriveModals({[](QWidget* w) { As<LayoutDialog>(w).ClickButton(platform::IDOK); }});
    Frame().RunCommand(cmd::ID_POST_CONFIDENCE_LAYOUT);
    const std::array<float, 4> interpStored = {0.0f, 1.0f, 0.3f, 0.9f};
    // The box went through whole pixels on its way back, so it may be off by part of a pixel;
    // 1/300 allows for that on a canvas of 300 pixels or more.
    for (int e = 0; e < 4; ++e) EXPECT_NEAR(g_InterpBox[e], interpStored[static_cast<std::size_t>(e)], 1.0 / 300) << e;
}

// ---------------------------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------------------------

platform::ScriptedCommonDialogs::FontAnswer Courier(int height, platform::ColorRef color) {
    platform::ScriptedCommonDialogs::FontAnswer a;
    // A negative height asks for the height of the characters, without the extra leading of the
    // line; a weight of 700 is bold.
    a.font.lfHeight = height;
    a.font.lfWeight = 700;
    TextCopy(a.font.lfFaceName, "Courier");
    a.color = color;
    return a;
}

TEST_F(SettingsDialogs, LabelFontsApplyAtOnceAndEscDropsTheTexts) {
    CTarlonDoc& doc = PasteDocument();
    CTarlonApp& app = TarlonApp();
    const std::string title(TextView(doc.m_pSampleTexts->SampleDescription));
    // Entry 8 is saved because it is the font the "Axis Font" button might be taken to change,
    // whereas the button works on entry 2.
    const platform::LogFont axisFont = app.m_pFont[8];
    const int set = g_nDisplayIndex;
    // Answers are used up in order: the first font button clicked gets height -25 and colour 255,
    // the second height -11 and colour 65280.
    choosers.AnswerFont(Courier(-25, 255));
    choosers.AnswerFont(Courier(-11, 65280));
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<LabelsDialog>(w);
        EXPECT_EQ(dlg.GetDlgItemText(LabelsDialog::IDC_TITLE).toStdString(), title);
        EXPECT_EQ(dlg.GetDlgItemText(LabelsDialog::IDC_DELIMITER), "/");
        // The step leaves the dialog open, so DriveModals ends it with Esc. The typed title must
        // be lost then, while the fonts chosen afterwards stay.
        dlg.TypeInto(LabelsDialog::IDC_TITLE, "Typed but not kept");
        dlg.ClickButton(LabelsDialog::IDC_Y_FONT);
        dlg.ClickButton(LabelsDialog::IDC_TIC_FONT);  // "Axis Font" edits the axis numbers
    }});
    Frame().RunCommand(cmd::ID_LABELS_FONTS);
    EXPECT_EQ(choosers.fontCalls, 2);
    // The Y label keeps its turn; the fonts are in force and in the display type's table.
    EXPECT_EQ(app.m_pFont[1].lfEscapement, 2700);
    EXPECT_EQ(app.m_pFont[1].lfHeight, -25);
    EXPECT_STREQ(app.m_pFont[1].lfFaceName, "Courier");
    EXPECT_EQ(app.m_pFontColor[1], 255u);
    // The table is laid out font by font with kDisplaySets entries each, so font 1 of the current
    // type is at 1 * kDisplaySets + set.
    EXPECT_EQ(app.m_pDisplayFont[1 * kDisplaySets + set].lfHeight, -25);
    EXPECT_EQ(app.m_pFont[2].lfHeight, -11);
    EXPECT_EQ(app.m_pDisplayFontColor[2 * kDisplaySets + set], 65280u);
    EXPECT_EQ(app.m_pFont[8].lfHeight, axisFont.lfHeight);  // "Axis Font=" is not offered
    EXPECT_EQ(std::string(TextView(doc.m_pSampleTexts->SampleDescription)), title);
}

TEST_F(SettingsDialogs, LabelTextsAndANewDelimiterAreTakenOnOk) {
    CTarlonDoc& other = PasteDocument();
    // Gives the first document a gate string with the old delimiter, to show below that the new
    // delimiter rewrites only the document whose labels are edited.
    TextCopy(other.m_szGateString, "P1/P2");
    CTarlonDoc& doc = PasteDocument();
    ASSERT_NE(&doc, &other);
    const platform::LogFont yFont = TarlonApp().m_pFont[1];
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<LabelsDialog>(w);
        dlg.TypeInto(LabelsDialog::IDC_TITLE, "Biopsy 12");
        dlg.TypeInto(LabelsDialog::IDC_X_LABEL, "DNA");
        dlg.TypeInto(LabelsDialog::IDC_Y_LABEL, "Cells counted in the gate");  // 25 characters
        dlg.TypeInto(LabelsDialog::IDC_GATE_STRING, "CD45/FSC/SSC");
        dlg.TypeInto(LabelsDialog::IDC_DELIMITER, "");
        // The refusal must leave the dialog open with the texts typed so far, since the second OK
        // takes them over without their being typed again.
        dlg.ClickButton(platform::IDOK);  // an empty delimiter is refused
        EXPECT_TRUE(dlg.HasWindow());
        dlg.TypeInto(LabelsDialog::IDC_DELIMITER, "|+");  // the edit takes one character
        dlg.ClickButton(platform::IDOK);
    }});
    Frame().RunCommand(cmd::ID_LABELS_FONTS);
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_STREQ(doc.m_pSampleTexts->SampleDescription, "Biopsy 12");
    EXPECT_STREQ(doc.m_pSampleTexts->XAxisLabel, "DNA");
    // Of the 25 characters typed, the first 19 are kept, so the text ends in the middle of "the".
    EXPECT_STREQ(doc.m_pFitWeights->CountAxisLabel, "Cells counted in th");
    // Typed with "/" and stored with "|": a change of delimiter replaces the old one throughout
    // the gate string.
    EXPECT_STREQ(doc.m_szGateString, "CD45|FSC|SSC");
    EXPECT_STREQ(doc.m_szGateDelimiter, "|");
    EXPECT_STREQ(TarlonApp().m_szGateDelimiter, "|");
    EXPECT_STREQ(other.m_szGateString, "P1/P2");  // another document keeps its gate string
    EXPECT_STREQ(other.m_szGateDelimiter, "/");
    EXPECT_EQ(TarlonApp().m_pFont[1].lfHeight, yFont.lfHeight);

    // The same delimiter again leaves the gate string as typed.
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<LabelsDialog>(w);
        // The delimiter is "|" by now and does not change, so the "/" in this text is an ordinary
        // character and stays.
        dlg.TypeInto(LabelsDialog::IDC_GATE_STRING, "A/B|C");
        dlg.ClickButton(platform::IDOK);
    }});
    Frame().RunCommand(cmd::ID_LABELS_FONTS);
    EXPECT_STREQ(doc.m_szGateString, "A/B|C");
}

TEST_F(SettingsDialogs, TypedLabelsKeepEveryCharacterOnScreenAndInTheSavedDocument) {
    CTarlonDoc& doc = PasteDocument();
    // The accented letter, the micro sign and the beta each take two bytes in UTF-8, so a
    // conversion that works byte by byte would show up in the comparison.
    const QString title = QString::fromUtf8("\u00c9chantillon \u00b5-\u03b2 7");
    // 60 betas take 120 bytes; the X label's field holds 79: 39 whole characters fit.
    const QString betas(60, QChar(0x03B2));
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<LabelsDialog>(w);
        dlg.TypeInto(LabelsDialog::IDC_TITLE, title);
        dlg.TypeInto(LabelsDialog::IDC_X_LABEL, betas);
        dlg.TypeInto(LabelsDialog::IDC_DELIMITER, QString::fromUtf8("\u00a7"));
        dlg.ClickButton(platform::IDOK);  // a delimiter of two bytes cannot stand between gates
        EXPECT_TRUE(dlg.HasWindow());
        dlg.TypeInto(LabelsDialog::IDC_DELIMITER, "|");
        dlg.ClickButton(platform::IDOK);
    }});
    Frame().RunCommand(cmd::ID_LABELS_FONTS);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("delimiter"), std::string::npos) << boxes.last();
    EXPECT_EQ(platform::DisplayText(TextView(doc.m_pSampleTexts->SampleDescription)), title);
    // 39 betas take 78 bytes; a 40th would need 80, more than the 79 there are. The cut must fall
    // between characters, never inside one.
    EXPECT_EQ(platform::DisplayText(TextView(doc.m_pSampleTexts->XAxisLabel)), QString(39, QChar(0x03B2)));
    EXPECT_STREQ(doc.m_szGateDelimiter, "|");

    // The dialog shows the texts again as they were typed.
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<LabelsDialog>(w);
        // Compares what the dialog reads back from the document, which would differ if the bytes
        // were converted only on the way in.
        EXPECT_EQ(dlg.GetDlgItemText(LabelsDialog::IDC_TITLE), title);
        dlg.ClickButton(platform::IDOK);
    }});
    Frame().RunCommand(cmd::ID_LABELS_FONTS);

    // A saved document opens with the same title.
    const std::string path = tmp.file("sample.trln");
    ASSERT_TRUE(doc.SaveToFile(path));
    g_bCloseAllPrevAsked = 1;  // answered: the windows stay
    g_bCloseAllPrevWindows = 0;
    TarlonApp().OpenExistingDocuments({path});
    CTarlonDoc* opened = TarlonApp().ActiveDocument();
    ASSERT_NE(opened, nullptr);
    // The opened document must be a new object. If the pasted one were still active, its title
    // would say nothing about the file.
    ASSERT_NE(opened, &doc);
    EXPECT_EQ(platform::DisplayText(TextView(opened->m_pSampleTexts->SampleDescription)), title);
}

TEST_F(SettingsDialogs, LabelsAndLayoutNeedAnAnalysisDocument) {
    // Asked before anything is pasted, with only the main window open; the same commands are asked
    // for again after the paste.
    for (int id : {cmd::ID_LABELS_FONTS, cmd::ID_POST_CONFIDENCE_LAYOUT, cmd::ID_ALT_CONFIDENCE_LAYOUT})
        EXPECT_FALSE(Frame().QueryCommandState(id).enabled) << id;
    PasteDocument();
    for (int id : {cmd::ID_LABELS_FONTS, cmd::ID_POST_CONFIDENCE_LAYOUT, cmd::ID_ALT_CONFIDENCE_LAYOUT, cmd::ID_DISPLAY})
        EXPECT_TRUE(Frame().QueryCommandState(id).enabled) << id;
    // Features not built yet stay disabled.
    for (int id : {cmd::ID_REVISE_MODEL_1, cmd::ID_CONFIDENCE_LOGIC}) EXPECT_FALSE(Frame().QueryCommandState(id).enabled) << id;
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------------------------

bool SameFlags(const DisplayFlagSet& a, const DisplayFlagSet& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(SettingsDialogs, DisplayClosedAtOnceChangesNoSettingButLoadsTheDocument) {
    CTarlonDoc& doc = PasteDocument();
    CTarlonApp& app = TarlonApp();
    // The display type and the document are given opposite values for two switches, so that
    // loading the one into the other can be seen.
    app.m_nDisplayCurveFlags[0].X10_onscreen = 1;
    app.m_nDisplayCurveFlags[0].errchar[0] = 'N';
    doc.m_pTicFlags->X10_onscreen = 0;
    doc.m_pAnalysisVars->errchar = 'Y';
    // A full copy of the flags of all display types, because Esc must leave each of them byte for
    // byte as it was.
    DisplayFlagSet flags[kDisplaySets];
    std::copy(std::begin(app.m_nDisplayCurveFlags), std::end(app.m_nDisplayCurveFlags), flags);
    const auto patterns = std::to_array(app.m_nDisplayCurvePattern[0]);
    const auto colours = std::to_array(app.m_crDisplayCurveColor[0]);
    const std::string userFile = ReadFileBytes(g_SettingsFile);
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<CDisplayDialog>(w);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CDisplayDialog::IDC_DISPLAY_1));
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CDisplayDialog::IDC_X10));
        EXPECT_FALSE(dlg.IsDlgButtonChecked(CDisplayDialog::IDC_CONFIDENCE));
        // The list opens on the curve remembered in the global from the last use of the dialog.
        EXPECT_EQ(dlg.GetCurSel(CDisplayDialog::IDC_CURVES), g_nDisplayDlgCurve);
        EXPECT_FALSE(dlg.GetDlgItem(CDisplayDialog::IDC_DASHED)->isEnabled());
        PressEscape(&dlg);
    }});
    ASSERT_TRUE(Frame().RunCommand(cmd::ID_DISPLAY));
    for (int set = 0; set < kDisplaySets; ++set) EXPECT_TRUE(SameFlags(app.m_nDisplayCurveFlags[set], flags[set])) << set;
    EXPECT_EQ(std::to_array(app.m_nDisplayCurvePattern[0]), patterns);
    EXPECT_EQ(std::to_array(app.m_crDisplayCurveColor[0]), colours);
    // The document now holds the display type's switches.
    EXPECT_EQ(doc.m_pTicFlags->X10_onscreen, 1);
    EXPECT_EQ(doc.m_pAnalysisVars->errchar, 'N');
    EXPECT_EQ(ReadFileBytes(g_SettingsFile), userFile);  // settings reach the file at exit only
}

TEST_F(SettingsDialogs, DisplayCheckBoxChangesExactlyItsSetting) {
    PasteDocument();
    CTarlonApp& app = TarlonApp();
    const DisplayFlagSet before = app.m_nDisplayCurveFlags[0];
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<CDisplayDialog>(w);
        dlg.ClickButton(CDisplayDialog::IDC_DATE);
        dlg.ClickButton(CDisplayDialog::IDC_MINIMAL);
        PressEscape(&dlg);
    }});
    Frame().RunCommand(cmd::ID_DISPLAY);
    // The expected flags are the old ones with two fields changed. As the whole structure is
    // compared, a click that disturbed any other switch would fail the test.
    DisplayFlagSet expected = before;
    expected.ShowDate = !before.ShowDate;
    expected.NFormat[0] = 'M';
    EXPECT_TRUE(SameFlags(app.m_nDisplayCurveFlags[0], expected));
    // One click has to arrive in several places: the display type's table, the current globals,
    // the saved blocks and the open document.
    EXPECT_EQ(app.m_bShowDate, expected.ShowDate);
    EXPECT_EQ(cFlagChars_Saved.NFormat, 'M');
    EXPECT_EQ(TarlonApp().ActiveDocument()->m_pFlagChars->NFormat, 'M');
}

TEST_F(SettingsDialogs, DisplayTypeSwitchStoresTheEditedTypeFirstAndStaysCurrent) {
    PasteDocument();
    CTarlonApp& app = TarlonApp();
    const DisplayFlagSet second = app.m_nDisplayCurveFlags[1];
    // Switched off in type 3 only to make the switch visible: the box must be cleared once that
    // type is shown.
    app.m_nDisplayCurveFlags[2].ShowModelName = 0;
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<CDisplayDialog>(w);
        const bool data = dlg.IsDlgButtonChecked(CDisplayDialog::IDC_DATA);
        dlg.ClickButton(CDisplayDialog::IDC_GATE);  // display type 1 loses its gate string
        // The radio buttons have consecutive ids, so adding 1 selects display type 2 and adding 2
        // selects type 3.
        dlg.ClickButton(CDisplayDialog::IDC_DISPLAY_1 + 1);
        dlg.ClickButton(CDisplayDialog::IDC_DISPLAY_1 + 2);
        EXPECT_FALSE(dlg.IsDlgButtonChecked(CDisplayDialog::IDC_MODEL_NAME));
        EXPECT_EQ(dlg.IsDlgButtonChecked(CDisplayDialog::IDC_DATA), data);  // kept across a switch
        PressEscape(&dlg);
    }});
    Frame().RunCommand(cmd::ID_DISPLAY);
    // The gate box was clicked while type 1 was shown, so its flags must be stored before those of
    // type 2 are loaded over the boxes.
    EXPECT_EQ(app.m_nDisplayCurveFlags[0].ShowGate, 0);
    // Type 2 was shown only in passing; leaving it stores its flags again and must not change
    // them.
    EXPECT_TRUE(SameFlags(app.m_nDisplayCurveFlags[1], second));
    // The chosen type stays current although the dialog ended with Esc. It is 3 counted from 1,
    // and index 2 counted from 0.
    EXPECT_EQ(app.m_nCurrentDisplay, 3);
    EXPECT_EQ(cFlagChars_Saved.CurrentDisplay, 3);
    EXPECT_EQ(g_nDisplayIndex, 2);
}

TEST_F(SettingsDialogs, DisplayPatternsAndColoursOfTheSelectedCurve) {
    PasteDocument();
    CTarlonApp& app = TarlonApp();
    // Valid ids run from 100 to 115, so 99 has no entry in the pattern list.
    app.m_nDisplayCurvePattern[0][4] = 99;  // a stored id outside the patterns
    const auto colours = std::to_array(app.m_crDisplayCurveColor[0]);
    // The first colour request is answered as cancelled and the second with a colour, matching the
    // two clicks below.
    choosers.AnswerColor(std::nullopt);
    choosers.AnswerColor(0x123456);
    DriveModals({[&](QWidget* w) {
        auto& dlg = As<CDisplayDialog>(w);
        // "Total Fit": the dashed line may be chosen until a fill pattern is picked.
        ASSERT_TRUE(dlg.SelectListItem(CDisplayDialog::IDC_CURVES, 1));
        EXPECT_TRUE(dlg.GetDlgItem(CDisplayDialog::IDC_DASHED)->isEnabled());
        dlg.CheckDlgButton(CDisplayDialog::IDC_DASHED, true);
        // Picking a fill pattern clears the dashed line, as a curve is drawn with one or the
        // other. Row 1 of the list stands for id 101.
        ASSERT_TRUE(dlg.SelectListItem(CDisplayDialog::IDC_PATTERNS, 1));  // "Solid"
        EXPECT_FALSE(dlg.IsDlgButtonChecked(CDisplayDialog::IDC_DASHED));
        EXPECT_TRUE(dlg.SamplePainted());
        dlg.ClickButton(CDisplayDialog::IDC_COLOR);  // cancelled
        dlg.ClickButton(CDisplayDialog::IDC_COLOR);
        // A curve whose pattern is unknown selects no pattern and paints no sample.
        ASSERT_TRUE(dlg.SelectListItem(CDisplayDialog::IDC_CURVES, 4));
        EXPECT_EQ(dlg.GetCurSel(CDisplayDialog::IDC_PATTERNS), -1);
        EXPECT_FALSE(dlg.SamplePainted());
        EXPECT_FALSE(dlg.GetDlgItem(CDisplayDialog::IDC_DASHED)->isEnabled());
        dlg.ClickButton(platform::IDOK);
    }});
    Frame().RunCommand(cmd::ID_DISPLAY);
    EXPECT_EQ(choosers.colorCalls, 2);
    // The second request still showed the original colour, so the cancelled first one changed
    // nothing.
    EXPECT_EQ(choosers.lastColorShown, colours[1]);
    EXPECT_EQ(app.m_nDisplayCurvePattern[0][1], 101);
    EXPECT_EQ(app.m_nCurvePattern[1], 101);
    EXPECT_EQ(app.m_crDisplayCurveColor[0][1], 0x123456u);
    EXPECT_EQ(app.m_crCurveColor[1], 0x123456u);
    EXPECT_EQ(app.m_nDisplayCurvePattern[0][4], 99);  // untouched
    // Puts the old colour back into entry 1 of a copy; if the rest then equals the table saved at
    // the start, no other curve was recoloured.
    auto others = std::to_array(app.m_crDisplayCurveColor[0]);
    others[1] = colours[1];
    EXPECT_EQ(others, colours);
    EXPECT_EQ(g_nDisplayDlgCurve, 4);  // kept for the next opening
    // These globals outlive the program object and the fixture, so they are set back for the tests
    // that follow.
    g_nDisplayDlgCurve = 2;
    g_nDisplayDlgLastPattern = 0;
}

TEST(DisplayPatterns, BrushesOnlyForTheSixteenPatterns) {
    // A brush's pattern is a bitmap, which needs the application's graphics.
    testsupport::EnsureQApplication();
    // The nearest ids on both sides of the range, and two far from it, give no brush.
    for (int id : {99, 116, 1100, -1}) EXPECT_FALSE(CDisplayDialog::MakePatternBrush(id, 0).has_value()) << id;
    for (int id = 100; id <= 115; ++id) {
        const std::optional<QBrush> brush = CDisplayDialog::MakePatternBrush(id, 0x0000FF);
        ASSERT_TRUE(brush.has_value()) << id;
        // The colour number holds red in its lowest byte, so 0x0000FF is pure red.
        EXPECT_EQ(brush->color(), QColor(255, 0, 0));
        // The brush's ink is where the pattern's bits are 0.
        const QImage ink = brush->texture().toImage().convertToFormat(QImage::Format_Mono);
        // Each row of a pattern is one byte with the leftmost pixel in its highest bit, hence the
        // shift by 7 - x. A row with only the highest bit set leaves x = 0 blank and inks the
        // other seven.
        const res::PatternRows& rows = *res::LoadPatternBitmap(id);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(ink.pixelIndex(x, y) != 0, ((rows[static_cast<std::size_t>(y)] >> (7 - x)) & 1) == 0)
                    << id << " " << x << "," << y;
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// Linearization file, drawn-model selector, model 1
// ---------------------------------------------------------------------------------------------

TEST_F(SettingsDialogs, LinearizationFileChosenCancelledOrRefused) {
    const std::string before(TextView(g_LinearizationFile));
    // A limit of the window looked at last stands in the saved blocks.
    cDataVars_Saved.SearchLo = 0.3;
    // The three answers serve the three commands in turn. The second path has 6 + 300 + 4 = 310
    // characters, too many for the limit of 259.
    choosers.AnswerFile(std::nullopt);
    choosers.AnswerFile("/site/" + std::string(300, 'l') + ".txt");
    choosers.AnswerFile("/site/lin/dvlinear2.txt");
    Frame().RunCommand(cmd::ID_CHOOSE_LINEARIZATION_FILE);  // cancelled
    EXPECT_EQ(std::string(TextView(g_LinearizationFile)), before);
    EXPECT_EQ(choosers.lastFileRequest.pattern, "*.txt");
    EXPECT_EQ(choosers.lastFileRequest.folder, std::string(TextView(g_CnfDir)));
    EXPECT_EQ(choosers.lastFileRequest.proposed, before);
    boxes.clear();
    Frame().RunCommand(cmd::ID_CHOOSE_LINEARIZATION_FILE);  // a path over 259 characters
    EXPECT_EQ(boxes.count(), 2u);
    EXPECT_NE(boxes.last().find("longer than 259"), std::string::npos);
    // The long path is refused as a whole; a shortened one would name another file.
    EXPECT_EQ(std::string(TextView(g_LinearizationFile)), before);
    Frame().RunCommand(cmd::ID_CHOOSE_LINEARIZATION_FILE);
    EXPECT_STREQ(g_LinearizationFile, "/site/lin/dvlinear2.txt");
    EXPECT_STREQ(cFitMisc_Saved.LinearFileName, "/site/lin/dvlinear2.txt");
    // The data defaults in force again (the G2/G1 ratio set during the run among them).
    EXPECT_EQ(cDataVars_Saved.SearchLo, TarlonApp().m_dDefaultSearchLo);
    // The default is a float and the block holds a double, so it is widened before the exact
    // comparison.
    EXPECT_EQ(cDataVars_Saved.dblG2G1Ratio, double(g_fDefaultG2G1Ratio));
}

TEST_F(SettingsDialogs, DrawnModelSelectorAndModelOne) {
    CTarlonApp& app = TarlonApp();
    cModelSelect_Saved.iDrawnSlot = 3;
    app.ToggleAutoLevel();  // no analysis document
    EXPECT_EQ(cModelSelect_Saved.iDrawnSlot, 3);
    // Without a document there is nowhere to apply the model, and the saved options must stay the
    // same byte for byte.
    const FitOptions options = cFitOptions_Saved;
    app.ApplyModel1ToActiveDoc();
    EXPECT_EQ(std::memcmp(&options, &cFitOptions_Saved, sizeof options), 0);

    CTarlonDoc& doc = PasteDocument();
    doc.m_pModelSets->lgConfidenceDue = 0;
    doc.m_bAutoFitDone = 0;
    // Set again after the paste, so that the steps start from a known slot: the first toggle goes
    // from 3 to 7, the second from 7 to 0.
    cModelSelect_Saved.iDrawnSlot = 3;
    app.ToggleAutoLevel();
    EXPECT_EQ(cModelSelect_Saved.iDrawnSlot, 7);
    EXPECT_EQ(doc.m_bAutoFitDone, 0);  // no current model slot: no AutoFit
    app.ToggleAutoLevel();
    EXPECT_EQ(cModelSelect_Saved.iDrawnSlot, 0);
    // Back to automatic with a current model slot: the document's AutoFit runs.
    doc.m_pModelSets->lgConfidenceDue = 1;
    // The same call as before, but with lgConfidenceDue set; that flag alone decides whether the
    // AutoFit runs.
    app.ToggleAutoLevel();
    EXPECT_EQ(doc.m_bAutoFitDone, 1);

    // One letter for each option of slot 1, by position. The one "B" and the one "S" make it
    // visible if an option lands in the wrong field.
    const char letters[] = "YYBYNSN";
    for (int option = 0; option < 7; ++option) doc.m_pModelSets->SlotOption(option, 1) = letters[option];
    doc.m_pModelSets->SlotSOrder(1) = 2;
    cAnalysisVars_Saved.interpchar = 'N';
    app.ApplyModel1ToActiveDoc();
    const FitOptions& o = *doc.m_pFitOptions;
    // The first six letters go to the fit options in order, and the seventh to cSlicedNuclei in
    // another block, checked next.
    EXPECT_EQ(std::string({o.OptG2CV, o.OptAnCV, o.OptG2G1, o.OptAddedCV, o.OptBkgRefit, o.OptAggregates}), "YYBYNS");
    EXPECT_EQ(doc.m_pFitArrays->cSlicedNuclei, 'N');
    EXPECT_EQ(doc.m_pFitArrays->iSOrder, 2);
    EXPECT_EQ(doc.m_pShowFlags->Flag10, 0);
    EXPECT_EQ(doc.m_pShowFlags->ToShowData, 1);
    EXPECT_EQ(doc.m_pModelSets->iConfidenceCommand, -1);
    // Applying the model copies out of the slot, so the slot still holds the letter it was given.
    EXPECT_EQ(doc.m_pModelSets->SlotOption(kSlotOptG2G1, 1), 'B');
}

}  // namespace

namespace {

TEST_F(SettingsDialogs, DisplayRebuildsTheTextsOfAFinishedAnalysisOnly) {
    CTarlonDoc& doc = PasteDocument();
    // Joins the 66 panel lines, counted from 1, into one text. It reads the document at each call,
    // so earlier results can be compared with later ones.
    const auto panel = [&doc] {
        std::string text;
        for (int line = 1; line <= 66; ++line) text += std::string(TextView(doc.m_pResultBlock->PanelLines(line))) + "\n";
        return text;
    };
    // Before a fit only the switches change.
    const std::string empty = panel();
    // The dialog is left to be closed with Esc, so the switch to the minimal format takes effect
    // without OK.
    DriveModals({[](QWidget* w) { As<CDisplayDialog>(w).ClickButton(CDisplayDialog::IDC_MINIMAL); }});
    Frame().RunCommand(cmd::ID_DISPLAY);
    EXPECT_EQ(panel(), empty);
    EXPECT_EQ(doc.m_pFlagChars->NFormat, 'M');

    ASSERT_TRUE(Frame().RunCommand(cmd::ID_AUTOFIT));
    QCoreApplication::processEvents();
    // The fit may end in either of two states, and the comparison below makes sense only after one
    // of them has been reached.
    ASSERT_TRUE(states_Saved == 8001 || states_Saved == 6004) << states_Saved;
    // Taken while the minimal format is in force, so that the change to the full format has
    // something to differ from.
    const std::string minimal = panel();
    DriveModals({[](QWidget* w) { As<CDisplayDialog>(w).ClickButton(CDisplayDialog::IDC_FULL); }});
    Frame().RunCommand(cmd::ID_DISPLAY);
    EXPECT_EQ(doc.m_pFlagChars->NFormat, 'D');
    EXPECT_NE(panel(), minimal);  // the full panel has been written
}

}  // namespace
