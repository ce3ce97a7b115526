// Start-up, shut-down, the main window and the clipboard histogram import, run headless.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/blocks.h"
#include "platform/folders.h"
#include "platform/classfactory.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/terminate.h"
#include "res/commands.h"
#include "support/fcswriter.h"
#include "support/programfolders.h"
#include "support/synthhist.h"
#include "support/tempdir.h"
#include "view/tarlonview.h"

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// The program's folders inside a fresh temporary folder, the shipped site file in place, and a
// new application object.
class StartUp : public ::testing::Test {
protected:
    // A process can hold only one QApplication, so an existing one is kept. It refers to argc and
    // argv for its whole life, which is why they are static, and it is never deleted because later
    // tests need it too.
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_app";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    // The application object and the shell hooks are shared by the whole process. Clearing the
    // hooks also drops lambdas that refer to the local variables of an earlier test.
    void SetUp() override {
        RecreateTarlonApp();
        Shell() = ShellHooks{};
    }

    // ExitInstance runs only while there is a main window, so a test whose start-up halted is left
    // alone. The members still exist here, so boxes raised during the exit go to the scripted
    // ones. The clipboard is shared by the process and must not carry text into the next test.
    void TearDown() override {
        CTarlonApp& app = TarlonApp();
        if (app.m_pMainWnd) app.ExitInstance();
        QGuiApplication::clipboard()->clear();
    }

    // Starts the program; the user's settings file first when given.
    CTarlonApp& Start(const std::string& userSettings = {}) {
        // An empty text writes no file at all, which is the case of a missing user file and brings
        // up its warning.
        if (!userSettings.empty()) {
            std::filesystem::create_directories(tmp.file("user"));
            WriteFileBytes(tmp.file("user") + "/Tarlon.ini", userSettings);
        }
        CTarlonApp& app = TarlonApp();
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(app.InitInstance(""));
        return app;
    }

    static std::string HistogramText(const std::string& name, const std::string& keyword, const std::vector<double>& counts) {
        std::ostringstream out;
        out << name << "\r\n" << keyword;
        for (std::size_t i = 0; i < counts.size(); ++i) out << (i % 10 == 0 ? "\r\n" : "\t") << static_cast<long long>(counts[i]);
        out << "\r\n";
        return out.str();
    }

    // The fixed seed gives the same counts on every run. The first population's mean lies at 30
    // percent of the range, at 76.8 for 256 channels.
    static std::vector<double> Counts(int channels) {
        testsupport::HistogramSpec shape;
        shape.channels = channels;
        shape.populations[0].g1Mean = channels * 0.3;
        shape.seed = 7;
        return testsupport::MakeHistogram(shape).counts;
    }

    // The two references below are bound to parts of folders, so it has to be declared before
    // them.
    testsupport::ProgramFolders folders;
    testsupport::TempDir& tmp = folders.tmp;
    const std::string& common = folders.common;
    platform::ScriptedMessageBoxes boxes;
};

TEST_F(StartUp, WithTheSiteFileReachesTheMainWindow) {
    // The user's file gets the shipped site text, so neither file is missing and no warning may
    // appear.
    CTarlonApp& app = Start(ReadFileBytes(std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini"));
    ASSERT_NE(app.m_pMainWnd, nullptr);
    CMainFrame& frame = *app.m_pMainWnd;
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(app.m_bUserStarted, 1);
    // Menus, toolbar and status bar of a desktop program; the start menu while no document is open.
    EXPECT_EQ(frame.CurrentMenuResource(), 128);
    EXPECT_FALSE(frame.menuBar()->actions().isEmpty());
    ASSERT_NE(frame.ToolBar(), nullptr);
    ASSERT_NE(frame.RegionToolBar(), nullptr);
    // Both bars are counted together, so moving an action from one to the other keeps the sum, but
    // adding or removing one changes it.
    EXPECT_EQ(frame.ToolBar()->actions().size() + frame.RegionToolBar()->actions().size(), 45);
    EXPECT_TRUE(frame.statusBar()->isVisible());
    // Folders and files of the run.
    EXPECT_EQ(std::string(g_SupervisorFile), common + "/Supervisor.ini");
    EXPECT_EQ(std::string(g_SettingsFile), tmp.file("user") + "/Tarlon.ini");
    EXPECT_EQ(std::string(g_LinearizationFile), common + "/dvlinear.ini");
    EXPECT_EQ(std::string(g_CnfDir), common);
    EXPECT_TRUE(std::filesystem::is_directory(g_TempFolder.str()));
    // The private temporary folder is the documents' too, and only its owner may enter it.
    EXPECT_EQ(platform::PrivateTempFolder(), std::string(g_TempFolder));
    // The mask leaves only the read, write and execute bits, so a sticky or set-id bit on the
    // folder does not matter. The check is on the parent of the temporary folder.
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(g_TempFolder.str()).parent_path()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(platform::RegisteredClassObjects(), 2u);
    EXPECT_EQ(cDataFileInfo_Saved.DataMode, 'U');
    EXPECT_EQ(app.m_bFinePrint, 0);
    EXPECT_EQ(app.m_bAutoPrint, 0);
    // The picture exports' name dialog and report converter are the shell's.
    EXPECT_TRUE(TheViewHooks().choosePictureFile);
    EXPECT_TRUE(TheViewHooks().startConverter);

    // The path is copied because it is still needed after the exit. The file written into the
    // folder makes sure the exit also removes a folder that is not empty.
    const std::string temp = g_TempFolder;
    WriteFileBytes(temp + "/copy.Trln", "x");
    app.ExitInstance();
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_TRUE(platform::PrivateTempFolder().empty());
    // The two class objects registered at start-up must be revoked by the exit.
    EXPECT_EQ(platform::RegisteredClassObjects(), 0u);
}

TEST_F(StartUp, WithoutTheSiteFileHaltsThroughTheTerminateHook) {
    std::filesystem::remove(common + "/Supervisor.ini");
    // While this object lives, a request to end the process arrives as a TerminateRequest
    // exception, so the test can look at the exit code instead of ending with the program.
    platform::TerminateInterceptor intercept;
    try {
        TarlonApp().InitInstance("");
        FAIL() << "start-up went on without Supervisor.ini";
    } catch (const platform::TerminateRequest& r) {
        EXPECT_EQ(r.exitCode, 1);
    }
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.messages()[0].text, "Halt! \n\n" + common + "/Supervisor.ini is missing.  \nContact Quillon for assistance");
    EXPECT_EQ(boxes.messages()[0].caption, "Warning!");
    // The halt comes before the main window is made, so TearDown has nothing to exit.
    EXPECT_EQ(TarlonApp().m_pMainWnd, nullptr);
}

// Follows one value through its whole way: changed in the site file, read at start-up because the
// user has no file, and written into the user's new file by ExitInstance.
TEST_F(StartUp, MissingUserFileWarnsReadsTheSiteValuesAndIsWrittenAtExit) {
    // A site value that differs from the program's defaults.
    std::string site = ReadFileBytes(common + "/Supervisor.ini");
    const std::string from = "ExportFileName=Tarlon.xls";
    ASSERT_NE(site.find(from), std::string::npos);
    site.replace(site.find(from), from.size(), "ExportFileName=SiteStats.xls");
    WriteFileBytes(common + "/Supervisor.ini", site);

    CTarlonApp& app = Start();
    // Only the first message is fixed here; further ones may follow it.
    ASSERT_GE(boxes.count(), 1u);
    EXPECT_EQ(boxes.messages()[0].text, "Warning! \n" + tmp.file("user") + "/Tarlon.ini is missing.  \nGet it from " +
                                            common + "/Supervisor.ini");
    EXPECT_STREQ(app.m_szExportFileName, "SiteStats.xls");
    app.ExitInstance();
    const std::string written = ReadFileBytes(tmp.file("user") + "/Tarlon.ini");
    EXPECT_NE(written.find("ExportFileName=SiteStats.xls"), std::string::npos);
}

TEST_F(StartUp, EmbeddingFlagIsExactAndCaseSensitive) {
    struct Case {
        const char* line;
        int userStarted;
    };
    // The whole command line is compared, so a different case or anything after the flag counts as
    // a start by the user. A leading slash and a leading dash are both accepted.
    for (const Case& c : {Case{"/Embedding", 0}, Case{"-Embedding", 0}, Case{"/embedding", 1},
                          Case{"/Embedding x", 1}, Case{"", 1}}) {
        RecreateTarlonApp();
        CTarlonApp& app = TarlonApp();
        ASSERT_TRUE(app.InitInstance(c.line));
        EXPECT_EQ(app.m_bUserStarted, c.userStarted) << c.line;
        app.ExitInstance();
    }
}

TEST_F(StartUp, PlacementCorrectionsAndTheNormalRectangleWhenMaximised) {
    const std::string site = ReadFileBytes(common + "/Supervisor.ini");
    struct Case {
        int left, top, width, height, wantLeft, wantTop;
    };
    // Each axis is corrected alone: a left of 900 goes to 0 while its top of 20 stays, and a top
    // of 600 goes to 0 while its left of 100 stays. The third window fits and is not moved.
    for (const Case& c : {Case{900, 20, 640, 480, 0, 20}, Case{100, 600, 640, 480, 100, 0}, Case{100, 50, 640, 480, 100, 50}}) {
        RecreateTarlonApp();
        std::filesystem::create_directories(tmp.file("user"));
        const std::string user = tmp.file("user") + "/Tarlon.ini";
        // The file is a full copy of the site's with only the four placement keys replaced below,
        // so the position is the one thing that varies.
        WriteFileBytes(user, site);
        const char* s = "DWindows_WinDrvn_coordinate";
        platform::WritePrivateProfileString(s, "Left_WinDrvn_coordinate", std::to_string(c.left).c_str(), user);
        platform::WritePrivateProfileString(s, "Top_WinDrvn_coordinate", std::to_string(c.top).c_str(), user);
        platform::WritePrivateProfileString(s, "Width_WinDrvn_coordinate", std::to_string(c.width).c_str(), user);
        platform::WritePrivateProfileString(s, "Height_WinDrvn_coordinate", std::to_string(c.height).c_str(), user);
        CTarlonApp& app = TarlonApp();
        ASSERT_TRUE(app.InitInstance(""));
        EXPECT_EQ(app.m_rcMainWnd[0], c.wantLeft) << c.left;
        EXPECT_EQ(app.m_rcMainWnd[1], c.wantTop) << c.top;
        // The width is kept even when the position is corrected. The four elements are left, top,
        // width and height.
        EXPECT_EQ(app.m_rcMainWnd[2], c.width);
        app.ExitInstance();
    }

    // Closed maximised: the flag and the normal rectangle are kept.
    RecreateTarlonApp();
    CTarlonApp& app = TarlonApp();
    ASSERT_TRUE(app.InitInstance(""));
    CMainFrame& frame = *app.m_pMainWnd;
    // The geometry must be set in the normal state, since that is the rectangle to be remembered.
    // Maximising comes after it, and the events are processed so that the new state has reached
    // the window before OnDestroy reads it.
    frame.showNormal();
    frame.setGeometry(120, 80, 700, 500);
    frame.showMaximized();
    QApplication::processEvents();
    // Called directly, so the placement is stored while the frame still exists; TearDown does the
    // real exit.
    frame.OnDestroy();
    EXPECT_EQ(app.m_bMaximize, 1);
    EXPECT_EQ(app.m_rcMainWnd[0], 120);
    EXPECT_EQ(app.m_rcMainWnd[1], 80);
    EXPECT_EQ(app.m_rcMainWnd[2], 700);
    EXPECT_EQ(app.m_rcMainWnd[3], 500);
}

TEST_F(StartUp, ExitResumesTheHostOncePlusOncePerHostDocumentOnlyWhenItRuns) {
    for (bool running : {false, true}) {
        RecreateTarlonApp();
        CTarlonApp& app = TarlonApp();
        ASSERT_TRUE(app.InitInstance(""));
        int resumed = 0;
        // Both host functions are replaced, so no real process is looked for or resumed. The
        // second one counts its calls and reports success.
        app.m_fnFindHostProcess = [running] { return running; };
        app.m_fnResumeHostProcess = [&resumed](const char*) { return ++resumed > 0; };
        g_nHostDocsOpened = 3;
        app.ExitInstance();
        // With three host documents opened, a running host is resumed 1 + 3 = 4 times; without a
        // running host there is no call.
        EXPECT_EQ(resumed, running ? 4 : 0);
    }
    // The real resume refuses anything but a live process id of this user.
    CTarlonApp plain;
    // The texts stand for different refusals: empty, no digits, a letter after digits, the
    // system's first process, a negative number, which kill would take as a process group, one too
    // large for an int, and 4194304, which is 2 to the power 22 and past the highest Linux process
    // id.
    for (const char* bad : {"", "abc", "12x", "1", "-5", "99999999999", "4194304"}) EXPECT_FALSE(plain.ResumeHostProcess(bad)) << bad;
}

TEST_F(StartUp, PastedHistogramBecomesADocumentWithItsCounts) {
    CTarlonApp& app = Start();
    // Start had no user file, so its warning is dropped here before the paste.
    boxes.clear();
    CMainFrame& frame = *app.m_pMainWnd;
    const std::vector<double> counts = Counts(256);
    QGuiApplication::clipboard()->setText(QString::fromStdString(HistogramText("Sample 12 from host", "Paste", counts)));
    // The paste keyword has code 2; the Drop text in the next test gives 1.
    EXPECT_EQ(frame.GetClipboardKeyword(), 2);
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EDIT_PASTE));

    ASSERT_EQ(frame.Children().size(), 1u);
    // The cast gives null for a document of another class, which the check below turns into a
    // failure before any member is used.
    auto* doc = dynamic_cast<CTarlonDoc*>(frame.MDIGetActive()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_nMode, 1);
    EXPECT_EQ(doc->GetTitle(), "Sample 12 from host");
    EXPECT_EQ(frame.CurrentMenuResource(), 129);
    // The raw curve holds the counts, channel 0 first.
    const Arr1<float, kChannels>& raw = doc->m_pResultBlock->Curve[kRawHistogram];
    // Becomes the last channel with a count of at least one. Smaller counts were written as 0 and
    // do not extend the histogram.
    int last = 0;
    for (int c = 0; c < 256; ++c) {
        // The curve counts from 1, so channel c is element c + 1. The cast through long long cuts
        // the fraction just as HistogramText did.
        EXPECT_FLOAT_EQ(raw(c + 1), static_cast<float>(static_cast<long long>(counts[c]))) << c;
        if (counts[c] >= 1.0) last = c;
    }
    // The size doubles from 32 until it holds channel last: a last channel of 200 needs 201
    // channels and ends at 256.
    int resolution = 32;
    while (resolution < last + 1) resolution *= 2;
    EXPECT_EQ(doc->m_pHistData->NumChannels, resolution);
    // The short name keeps the first 13 characters of the title.
    EXPECT_STREQ(doc->m_pDataFileInfo->DataFileShortName, "Sample 12 fro");
    EXPECT_STREQ(doc->m_pDataFileInfo->ReadStatus, "NoError");
    EXPECT_EQ(app.m_nAnalysisDocs, 1);
    EXPECT_EQ(app.m_nDocuments, 1);
    // A paste takes the text off the clipboard, so the same histogram is not imported twice.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(StartUp, PasteCountsAndKeywords) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    struct Case {
        const char* keyword;
        int numbers;
        bool made;
        bool emptied;
    };
    // A histogram needs at least 32 numbers. The keyword ignores case and may have more letters
    // after it, but "Pas" is too short. With a matching keyword the clipboard is emptied even if
    // nothing is made, as with 31 numbers; text under another keyword is left there. Drop has to
    // stay last, because the check after the loop reads its text.
    for (const Case& c : {Case{"Paste", 31, false, true}, Case{"Paste", 32, true, true}, Case{"PASTE", 40, true, true},
                          Case{"Pastes", 40, true, true}, Case{"Pas", 40, false, false},
                          Case{"Drop", 40, false, false}}) {
        // Closes the document of the case before, so the number of children shows what this paste
        // did.
        frame.MdiArea()->closeAllSubWindows();
        std::vector<double> counts(static_cast<std::size_t>(c.numbers), 5.0);
        QGuiApplication::clipboard()->setText(QString::fromStdString(HistogramText("h", c.keyword, counts)));
        EXPECT_EQ(frame.PasteHistogramText("Paste"), c.made) << c.keyword << " " << c.numbers;
        EXPECT_EQ(frame.Children().size(), c.made ? 1u : 0u) << c.keyword << " " << c.numbers;
        EXPECT_EQ(QGuiApplication::clipboard()->text().isEmpty(), c.emptied) << c.keyword;
    }
    EXPECT_EQ(frame.GetClipboardKeyword(), 1);  // the Drop text is still there

    // 600 numbers: channels 0 to 512 only (the engine keeps 512 channels when the default range
    // is 512).
    frame.MdiArea()->closeAllSubWindows();
    TarlonApp().m_nDefaultDataRange = 512;
    std::vector<double> counts(600);
    // Each count is its channel plus one, so a value tells where it came from: channel 512 holds
    // 513.
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<double>(i + 1);
    QGuiApplication::clipboard()->setText(QString::fromStdString(HistogramText("long", "Paste", counts)));
    ASSERT_TRUE(frame.PasteHistogramText("Paste"));
    EXPECT_FLOAT_EQ(g_HostHistogram[512], 513.0f);
    EXPECT_FLOAT_EQ(g_HostHistogram[513], 0.0f);
    auto* doc = dynamic_cast<CTarlonDoc*>(frame.MDIGetActive()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_pHistData->NumChannels, 512);
    // Element 513 is channel 512, because the curve counts from 1. The channel survives although
    // NumChannels is 512.
    EXPECT_FLOAT_EQ(doc->m_pResultBlock->Curve[kRawHistogram](513), 513.0f);

    // The counts read as a histogram file's do: a whole number however written is its value, and
    // a token that is no count refuses the whole text, naming its line and what stands there.
    struct Token {
        const char* token;
        // Holds the end of the expected message, which is completed below with the histogram's
        // name and "Nothing was imported."
        const char* refusal;  // empty: read as `value`
        float value;
    };
    // The first three tokens are whole numbers in different spellings. The last two hold
    // characters outside ASCII: a byte order mark before a 3, and a full-width digit three, both
    // named by code point in the message. The byte order mark literal is split because the hex
    // escape would otherwise take in the 3 after it.
    const Token tokens[] = {
        {"4e2", "", 400.0f},
        {"400.0", "", 400.0f},
        {"2000000000", "", 2000000000.0f},
        {"nan", "line 3 holds \"nan\", which is not a number", 0},
        {"1.5", "line 3 holds \"1.5\", which is not a whole number", 0},
        {"0x1A", "line 3 holds \"0x1A\", which is not a number", 0},
        {"3e9", "line 3 holds \"3e9\", which is outside the counts 0 to 2147483647", 0},
        {"-4", "line 3 holds \"-4\", which is outside the counts 0 to 2147483647", 0},
        {"\xEF\xBB\xBF" "3", "line 3 holds \"U+FEFF 3\", which is not a number", 0},
        {"\xEF\xBC\x93", "line 3 holds \"U+FF13\", which is not a number", 0},
    };
    for (const Token& t : tokens) {
        frame.MdiArea()->closeAllSubWindows();
        boxes.clear();
        std::string text = HistogramText("bad", "Paste", std::vector<double>(40, 3.0));
        text.replace(text.find("\t3"), 2, std::string("\t") + t.token);
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        const bool made = frame.PasteHistogramText("Paste");
        // The clipboard is emptied whether the text was accepted or refused.
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << t.token;
        if (*t.refusal) {
            EXPECT_FALSE(made) << t.token;
            EXPECT_TRUE(frame.Children().empty()) << t.token;
            ASSERT_EQ(boxes.count(), 1u) << t.token;
            EXPECT_EQ(boxes.last(), std::string("The histogram \"bad\" on the clipboard cannot be read: ") + t.refusal +
                                        ". Nothing was imported.");
        } else {
            EXPECT_TRUE(made) << t.token << " " << boxes.last();
            EXPECT_FLOAT_EQ(g_HostHistogram[1], t.value) << t.token;
        }
    }
    // The largest count is a count, but beside the other channels' it makes more cells than an
    // analysis can count: refused by the total.
    frame.MdiArea()->closeAllSubWindows();
    boxes.clear();
    std::string text = HistogramText("bad", "Paste", std::vector<double>(40, 3.0));
    text.replace(text.find("\t3"), 2, "\t2147483647");
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    EXPECT_FALSE(frame.PasteHistogramText("Paste"));
    EXPECT_TRUE(frame.Children().empty());
    ASSERT_EQ(boxes.count(), 1u);
    // As a float the largest count is 2147483648, and the 39 other channels of 3 add 117, which
    // gives the 2147483765 in the message.
    EXPECT_EQ(boxes.last(), "The histogram \"bad\" cannot be read: its counts add up to 2147483765, more than the "
                            "2147483647 cells an analysis can count. Nothing was imported.");
}

TEST_F(StartUp, ImportResolutionFollowsTheLastPositiveChannel) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    struct Case {
        int lastPositive;
        int resolution;
    };
    // A host histogram has 256 channels at least: the empty ones above its last count are part
    // of it, as they are of a file of the same counts.
    for (const Case& c : {Case{40, 256}, Case{31, 256}, Case{255, 256}, Case{256, 512}, Case{512, 512}, Case{700, 512}}) {
        frame.MdiArea()->closeAllSubWindows();
        // The import buffer is a global and keeps the counts of the case before. Without clearing
        // it a shorter histogram would still end at the old last channel.
        std::fill(std::begin(g_HostHistogram), std::end(g_HostHistogram), 0.0f);
        for (int i = 0; i <= c.lastPositive; ++i) g_HostHistogram[i] = 2.0f;
        TextCopy(g_szHostDataName, "A name of twenty chr");
        TarlonApp().m_nDefaultDataRange = 512;
        // ImportHistogram works straight from the buffer and the name set above; the clipboard
        // plays no part here.
        frame.ImportHistogram();
        auto* doc = dynamic_cast<CTarlonDoc*>(frame.MDIGetActive()->GetActiveDocument());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_pHistData->NumChannels, c.resolution) << c.lastPositive;
        EXPECT_EQ(doc->m_pAnalysisRange->FirstChan, 1);
        // The range is counted from 1, so its last channel equals the resolution.
        EXPECT_EQ(doc->m_pAnalysisRange->LastChan, c.resolution);
        EXPECT_STREQ(g_szHostShortName, "A name of twe");
        // Counts past the range are not cut off here: neighbouring channels are added in pairs to
        // fit, so the first one holds 2 + 2 = 4.
        if (c.lastPositive > 513) {
            EXPECT_FLOAT_EQ(doc->m_pResultBlock->Curve[kRawHistogram](1), 4.0f);
        }
    }
}

TEST_F(StartUp, CommandsWithoutHandlersAreDisabledAndMenuTextsFollowValues) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    // The state and text of the actions are refreshed by UpdateCommandUI, so it has to run after a
    // change and before the actions are checked.
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.Action(cmd::ID_APP_ABOUT)->isEnabled());
    // Paste needs histogram text on the clipboard; the data ranges need a document.
    QGuiApplication::clipboard()->clear();
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.Action(cmd::ID_EDIT_PASTE)->isEnabled());
    // One line end and blanks between the numbers are enough for the Paste action to be enabled.
    QGuiApplication::clipboard()->setText(QStringLiteral("sample\nPaste 1 2 3"));
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.Action(cmd::ID_EDIT_PASTE)->isEnabled());
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(frame.Action(cmd::ID_DATA_RANGE_64)->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::ID_HELP_FINDER)->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::ID_FILE_OPEN_BATCH)->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::ID_G2G1_RATIO)->isEnabled());
    // RunCommand returns false for a command that cannot be carried out now.
    EXPECT_FALSE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
    EXPECT_EQ(frame.Action(cmd::ID_FILE_OPEN_BATCH)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(frame.Action(cmd::ID_AGGREGATE_FIT_TYPE)->text(), QStringLiteral("Type of Aggregate fit = [Y]->S"));
    // The menu text is built from this global, so writing to it is enough to change the text at
    // the next update.
    g_fDefaultG2G1Ratio = 1.95f;
    frame.UpdateCommandUI();
    EXPECT_EQ(frame.Action(cmd::ID_G2G1_RATIO)->text(), QStringLiteral("G2/G1 =   1.950"));

    // Display choices check the current one; Next Display needs a DNA document.
    EXPECT_TRUE(frame.RunCommand(cmd::ID_DISPLAY_1 + 2));
    EXPECT_EQ(app.m_nCurrentDisplay, 3);
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.Action(cmd::ID_DISPLAY_1 + 2)->isChecked());
    EXPECT_FALSE(frame.Action(cmd::ID_DISPLAY_1)->isChecked());
    EXPECT_FALSE(frame.Action(cmd::ID_NEXT_DISPLAY)->isEnabled());
}

TEST_F(StartUp, AggregateTypeAndG2G1Ratio) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    // The aggregate type switches Y -> S (with the note once) -> Y, in every slot that uses aggregates.
    for (int slot = 1; slot <= 6; ++slot) cModelSets_Saved.SlotOption(kSlotOptAggregates, slot) = slot == 2 ? 'N' : 'Y';
    boxes.clear();
    frame.OnAggregateFitType();
    EXPECT_EQ(g_cAggregateType, 'S');
    EXPECT_EQ(cModelSets_Saved.SlotOption(kSlotOptAggregates, 1), 'S');
    EXPECT_EQ(cModelSets_Saved.SlotOption(kSlotOptAggregates, 2), 'N');
    // The first call went from Y to S, this one goes back to Y and the next to S again. S is
    // reached twice, but the box count shows that the note came only once.
    frame.OnAggregateFitType();
    frame.OnAggregateFitType();
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_EQ(g_cAggregateType, 'S');

    // A suspicious ratio answered with OK puts every copy back to 2.
    Shell().editG2G1Ratio = [] {
        g_fDefaultG2G1Ratio = 3.0f;
        return true;
    };
    // The flag is kept for the whole process, and an earlier read of a suspicious ratio may have
    // set it. The question comes only while it is 0.
    g_bG2G1WarningShown = 0;
    boxes.clear();
    boxes.Answer(kAnswerOk);
    EXPECT_TRUE(frame.RunCommand(cmd::ID_G2G1_RATIO));
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_FLOAT_EQ(g_fDefaultG2G1Ratio, 2.0f);
    EXPECT_DOUBLE_EQ(cDataVars_Saved.dblG2G1Ratio, 2.0);
    EXPECT_DOUBLE_EQ(cModelSets_Saved.dblDefaultG21, 2.0);
    EXPECT_DOUBLE_EQ(cModelSets_Saved.dblG21An2, 2.0);
    // Asked once per run; a later entry is kept as given.
    Shell().editG2G1Ratio = [] {
        g_fDefaultG2G1Ratio = 1.8f;
        return true;
    };
    // The flag is set by now, so no second box appears and 1.8 goes into the saved settings
    // unchanged.
    EXPECT_TRUE(frame.RunCommand(cmd::ID_G2G1_RATIO));
    EXPECT_EQ(boxes.count(), 1u);
    // The ratio comes from a float, so the expected value is 1.8f widened to double; plain 1.8
    // would differ.
    EXPECT_DOUBLE_EQ(cDataVars_Saved.dblG2G1Ratio, static_cast<double>(1.8f));
}

TEST_F(StartUp, PostedMessagesReachTheirHandlers) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    int gatingOk = 0;
    // The gating message reaches the OK call only through these two hooks: the first says that the
    // dialog exists, the second counts the call.
    Shell().paramSelExists = [] { return true; };
    Shell().paramSelCallOnOK = [&gatingOk] { ++gatingOk; };
    platform::PostMessage(&frame, WM_HOST_AUTOFIT);   // no document: nothing
    platform::PostMessage(&frame, WM_GATING_DONE);
    platform::PostMessage(&frame, WM_OPEN_NEXT_FILE); // no batch code yet: nothing
    // Posted messages wait in the queue, so no handler has run before this line. The other two
    // messages must pass without effect while there is no document.
    QApplication::processEvents();
    EXPECT_EQ(gatingOk, 1);

    // The host record road makes a document from the import buffer.
    std::fill(std::begin(g_HostHistogram), std::end(g_HostHistogram), 0.0f);
    for (int i = 0; i < 100; ++i) g_HostHistogram[i] = 10.0f;
    TextCopy(g_szHostDataName, "host record");
    platform::PostMessage(&frame, WM_IMPORT_HOST_RECORD);
    QApplication::processEvents();
    ASSERT_EQ(frame.Children().size(), 1u);
    // The counts end at channel 99, but the range is still 256, the least a host histogram gets.
    EXPECT_EQ(cDataVars_Saved.DataRange, 256);
    auto* doc = dynamic_cast<CTarlonDoc*>(frame.Children().front()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    // The import alone does not start the fit; that takes the separate message posted next, now
    // with a document to act on.
    EXPECT_EQ(doc->m_bAutoFitDone, 0);
    platform::PostMessage(&frame, WM_HOST_AUTOFIT);
    QApplication::processEvents();
    EXPECT_EQ(doc->m_bAutoFitDone, 1);  // the host's AutoFit ran on the active document
}

}  // namespace

namespace {

TEST_F(StartUp, HistogramFileOpensAsADocument) {
    CTarlonApp& app = Start();
    boxes.clear();
    testsupport::FcsLayout shape;
    shape.mode = 'U';
    // One parameter with 16-bit counts and 256 channels, matching the length of the vector below.
    shape.params = {testsupport::FcsParameter{"DNA", 16, 256}};
    std::vector<uint32_t> counts(256, 0);
    // Channels 60 to 139 get 160 to 239 cells, so there are events to import and the rest of the
    // range is empty.
    for (int c = 60; c < 140; ++c) counts[static_cast<std::size_t>(c)] = 100u + static_cast<uint32_t>(c);
    shape.histograms = {counts};
    std::filesystem::create_directories(tmp.file("data"));
    testsupport::WriteFcs(tmp.file("data") + "/sample one.fcs", shape);
    g_bDirectOpen = 1;
    // The arguments are the folder, the file name and the name cut to 13 characters. The call goes
    // through the document shell's hook, so it uses what start-up has installed there.
    DocumentShell().openDataFile(tmp.file("data").c_str(), "sample one.fcs", "sample one.fc");
    ASSERT_EQ(app.m_pMainWnd->Children().size(), 1u) << boxes.last();
    auto* doc = dynamic_cast<CTarlonDoc*>(app.m_pMainWnd->MDIGetActive()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    // The title is the file name with its blank turned into an underscore and ".Trln" added.
    EXPECT_EQ(doc->GetTitle(), "sample_one.fcs.Trln");
    EXPECT_EQ(app.m_nAnalysisDocs, 1);
    EXPECT_GT(doc->m_pHistData->TotalEvents, 0);
}

}  // namespace

// The title may come from the clipboard or a host and becomes a file name, so characters that
// separate folders must not remain in it.
TEST(DocumentNames, TitlesFromOutsideNeverLeaveTheFolder) {
    // A blank becomes an underscore, an asterisk an x and a slash the word div.
    EXPECT_EQ(DocumentNameFromTitle("run 1*a/b"), "run_1xadivb");
    EXPECT_EQ(DocumentNameFromTitle("..\\..\\etc"), ".._.._etc");
    // Dots inside a longer name stay, but a name of just two dots would be the parent folder and
    // is replaced whole.
    EXPECT_EQ(DocumentNameFromTitle(".."), "_");
    // An empty title still has to give a name that a file can carry.
    EXPECT_EQ(DocumentNameFromTitle(""), "_");
    // The length of 5 is given because the literal would otherwise end at the zero inside it. Both
    // the line end and the zero become underscores.
    EXPECT_EQ(DocumentNameFromTitle(std::string("a\nb\0c", 5)), "a_b_c");
}
