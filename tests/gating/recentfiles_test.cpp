// The File menu's recent files, driven as a user drives them: files read with File, Open and
// documents written with Save join the list, which outlives the program; after a restart an
// entry opens its file again the way it was first opened.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QElapsedTimer>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "app/filenamedialogs.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "gating/paramseldlg.h"
#include "input/inputblocks.h"
#include "res/commands.h"
#include "support/batchchoice.h"
#include "support/fcswriter.h"
#include "batchroad.h"
#include "gatingtest.h"

namespace {

using gatingtest::FileOpen;

// An FCS 2.0 histogram file: one peak at channel 60.
std::string WriteHistogramFile(const std::string& path) {
    return testsupport::WriteFcs(path, testsupport::OnePeakHistogramSpec(60, 1000, 5));
}

QMenu* FileMenu() {
    for (QAction* a : TarlonApp().m_pMainWnd->menuBar()->actions())
        if (a->menu() != nullptr && a->text() == QStringLiteral("&File")) return a->menu();
    return nullptr;
}

// The recent-file entries of the File menu as it opens: the texts of the entries shown.
std::vector<std::string> RecentEntriesShown() {
    QMenu* file = FileMenu();
    if (file == nullptr) return {};
    emit file->aboutToShow();
    std::vector<std::string> shown;
    for (int id = cmd::ID_FILE_MRU_FILE1; id <= cmd::ID_FILE_MRU_FILE4; ++id) {
        QAction* a = TarlonApp().m_pMainWnd->Action(id);
        if (a != nullptr && file->actions().contains(a) && a->isVisible()) shown.push_back(a->text().toStdString());
    }
    return shown;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Entry k (1-based) of the list, as it opens the file it names and leaves the entry's status tip.
std::string ChooseRecentEntry(int k) {
    emit FileMenu()->aboutToShow();
    QAction* a = TarlonApp().m_pMainWnd->Action(cmd::ID_FILE_MRU_FILE1 + k - 1);
    if (a == nullptr || !a->isEnabled()) return "(not enabled)";
    const std::string path = a->statusTip().toStdString();
    a->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return path;
}

std::string RecentListFile() { return g_UserFolder.str() + "/Tarlon.conf"; }

TEST_F(FileOpen, RecentFilesReopenFromTheFileMenuAfterARestart) {
    // A fresh program lists nothing: one greyed "Recent File".
    EXPECT_EQ(RecentEntriesShown(), std::vector<std::string>{"Recent File"});
    EXPECT_FALSE(TarlonApp().m_pMainWnd->Action(cmd::ID_FILE_MRU_FILE1)->isEnabled());

    std::vector<std::string> files;
    for (const char* name : {"a.fcs", "b.fcs", "c.fcs", "d.fcs", "e.fcs"}) files.push_back(WriteHistogramFile(tmp.file(name)));
    g_bCloseAllPrevAsked = 1;
    Open(files[0]);
    Open(files[1]);
    Open(files[2]);
    Open(files[3], "BD (*)");
    ASSERT_EQ(Windows(), 4u) << boxes.last();
    // d's analysis fitted and saved with Save and the save dialog's proposed name.
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_AUTOFIT));
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<CExportTrlnDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->OnOK();
    });
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_SAVE));
    const std::string document = trln + "/d.fcs.Trln";
    ASSERT_TRUE(std::filesystem::exists(document));
    Open(files[4]);
    ASSERT_EQ(Windows(), 5u) << boxes.last();

    // Newest first, four at most.
    const std::vector<std::string> expected = {files[4], document, files[3], files[2]};
    const auto expectListed = [](const std::vector<std::string>& paths) {
        const std::vector<std::string> shown = RecentEntriesShown();
        ASSERT_EQ(shown.size(), paths.size());
        for (std::size_t k = 0; k < paths.size(); ++k) {
            EXPECT_EQ(shown[k].rfind("&" + std::to_string(k + 1) + " ", 0), 0u) << shown[k];
            EXPECT_TRUE(EndsWith(shown[k], std::filesystem::path(paths[k]).filename().string())) << shown[k];
            EXPECT_EQ(TarlonApp().m_pMainWnd->Action(cmd::ID_FILE_MRU_FILE1 + static_cast<int>(k))->statusTip().toStdString(),
                      paths[k]);
        }
    };
    expectListed(expected);

    g_bSuppressSavePrompt = 1;
    RestartProgram();
    g_bCloseAllPrevAsked = 1;
    boxes.clear();
    ASSERT_EQ(Windows(), 0u);
    expectListed(expected);
    // The list lives beside the settings, never in them.
    EXPECT_EQ(testsupport::ReadFileBytes(g_SettingsFile.str()).find("e.fcs"), std::string::npos);

    // A file gone since: named, taken off the list, nothing opened.
    std::filesystem::remove(files[2]);
    EXPECT_EQ(ChooseRecentEntry(4), files[2]);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find(files[2]), std::string::npos) << boxes.last();
    EXPECT_EQ(Windows(), 0u);
    expectListed({files[4], document, files[3]});

    // The BD file opens as BD again, into its own analysis window, and comes first.
    EXPECT_EQ(ChooseRecentEntry(3), files[3]);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    EXPECT_EQ(std::string(TextView(cDataFileInfo_Saved.DataFileType)), "BD");
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->m_nMode, kModeDnaHistogram);
    expectListed({files[3], files[4], document});

    // The document file opens as a document.
    EXPECT_EQ(ChooseRecentEntry(3), document);
    ASSERT_EQ(Windows(), 2u) << boxes.last();
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetTitle(), "d.fcs.Trln");
    EXPECT_EQ(Active()->m_bOpenedFromFile, 1);
    expectListed({document, files[3], files[4]});

    // e, opened as FCS.
    EXPECT_EQ(ChooseRecentEntry(3), files[4]);
    ASSERT_EQ(Windows(), 3u) << boxes.last();
    EXPECT_EQ(std::string(TextView(cDataFileInfo_Saved.DataFileType)), "FCS");
    EXPECT_EQ(boxes.count(), 1u) << boxes.last();
}


// A saved analysis opened from the recent-file list while the close-previous-windows question is
// still to come (the run's first window was a data file, which asks nothing): answered with its
// box ticked, the windows before it close and the analysis just opened stays.
TEST_F(FileOpen, ASavedAnalysisOpenedAsThePreviousWindowsCloseStaysOpen) {
    const std::string first = WriteHistogramFile(tmp.file("a.fcs"));
    const std::string second = WriteHistogramFile(tmp.file("b.fcs"));
    g_bCloseAllPrevAsked = 1;
    Open(first);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    CMainFrame* frame = TarlonApp().m_pMainWnd;
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->RunCommand(cmd::ID_AUTOFIT));
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<CExportTrlnDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->OnOK();
    });
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->RunCommand(cmd::ID_FILE_SAVE));
    const std::string document = trln + "/a.fcs.Trln";
    ASSERT_TRUE(std::filesystem::exists(document));

    g_bSuppressSavePrompt = 1;
    RestartProgram();
    boxes.clear();
    Open(second);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    ASSERT_EQ(g_bCloseAllPrevAsked, 0);
    AnswerCloseQuestionWith(true);
    EXPECT_EQ(ChooseRecentEntry(2), document);
    EXPECT_EQ(g_bCloseAllPrevAsked, 1);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetTitle(), "a.fcs.Trln");
    EXPECT_EQ(Active()->m_bOpenedFromFile, 1);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Files whose names are not UTF-8 (a Latin-1 "yeastW_\xE4" written by an instrument PC's share,
// legal on Linux), beside names in UTF-8 and in ASCII: watch mode takes them from the watched
// folder and they join the recent-file list; after a restart each entry opens its own file, and
// the readable names stay in the list's file as readable text. Such a file dropped from the file
// manager opens too.
TEST_F(FileOpen, ARecentFileWhoseNameIsNotUtf8OpensAgainAfterARestart) {
    const std::string dir = tmp.file("watched");
    std::filesystem::create_directories(dir);
    const std::string first = dir + "/yeastW_01";
    std::filesystem::copy_file(gatingtest::kData + "dna/A01-A01", first);
    utimbuf past{};
    past.actime = past.modtime = std::time(nullptr) - 60;
    ASSERT_EQ(::utime(first.c_str(), &past), 0);
    g_bCloseAllPrevAsked = 1;
    gatingtest::OpenWithAutofitMode(dir, {"yeastW_01"}, 'F', [](CBATCHDLG& dlg) { dlg.ClickButton(platform::IDOK); });
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    ASSERT_EQ(g_bWatchMode, 1) << boxes.last();
    const auto analysed = [](const std::string& file) {
        for (platform::CChildFrame* child : TarlonApp().m_pMainWnd->Children()) {
            auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
            if (doc != nullptr && doc->m_nMode == kModeDnaHistogram && TextView(doc->m_pDataFileInfo->DataFileTitle) == file &&
                doc->m_pStates->states == 8001)
                return true;
        }
        return false;
    };
    const std::string latin1 = dir + "/yeastW_\xE4";
    const std::string utf8 = dir + "/yeastW_\xC3\xA4";
    for (const std::string& path : {latin1, utf8}) {
        std::filesystem::copy_file(gatingtest::kData + "dna/A01-A02", path);
        const std::string name = std::filesystem::path(path).filename().string();
        QElapsedTimer clock;
        clock.start();
        while (!analysed(name) && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(analysed(name)) << boxes.last();
    }

    g_bSuppressSavePrompt = 1;
    RestartProgram();
    g_bCloseAllPrevAsked = 1;
    boxes.clear();
    std::vector<std::string> listed;
    for (const RecentFileList::Entry& e : TarlonApp().m_RecentFiles.Entries()) listed.push_back(e.path);
    EXPECT_EQ(listed, (std::vector<std::string>{utf8, latin1, first}));
    // The menu shows each byte of the name as a character (as the window titles do), never the
    // replacement character.
    for (const std::string& shown : RecentEntriesShown()) EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << shown;
    EXPECT_TRUE(EndsWith(RecentEntriesShown()[1], "yeastW_\xC3\xA4")) << RecentEntriesShown()[1];
    // Readable names are kept as text, as before.
    const std::string kept = testsupport::ReadFileBytes(RecentListFile());
    EXPECT_NE(kept.find("File1=" + utf8 + "\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("File3=" + first + "\n"), std::string::npos) << kept;

    // Each entry opens its own file into the Parameter Selection, and on to its analysis.
    const auto openedFromTheList = [&](int entry, const std::string& name) {
        ChooseRecentEntry(entry);
        Settle();
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        EXPECT_EQ(TextView(cDataFileInfo_Saved.DataFileTitle), name);
        // The window shows the last gating set-up: FITC-A may be ticked already.
        const int slot = Slot("FITC-A");
        if (!g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + slot)) g_pParamSelDlg->ClickButton(psel::kToDna + slot);
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        Settle();
        std::vector<std::string> titles;
        for (platform::CChildFrame* child : TarlonApp().m_pMainWnd->Children())
            if (auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument()); doc && doc->m_nMode == kModeDnaHistogram)
                titles.emplace_back(TextView(doc->m_pDataFileInfo->DataFileTitle));
        EXPECT_NE(std::find(titles.begin(), titles.end(), name), titles.end()) << "no analysis of " << name;
    };
    ASSERT_NO_FATAL_FAILURE(openedFromTheList(2, "yeastW_\xE4"));
    // The UTF-8 name's entry, now second, opens its own file.
    ASSERT_NO_FATAL_FAILURE(openedFromTheList(2, "yeastW_\xC3\xA4"));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    // Dropped from the file manager, the file opens as well.
    DropOnMainWindow(latin1);
    Settle();
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    EXPECT_EQ(TextView(cDataFileInfo_Saved.DataFileTitle), "yeastW_\xE4");
}


// A batch's files join the recent-file list, which is written once, at the batch's end: while the
// batch runs no file of it rewrites the list (each rewrite is a lock file, two disk syncs and a
// rename). Afterwards, and after a restart, the list holds the batch's last four files, newest
// first.
TEST_F(FileOpen, ABatchWritesTheRecentFileListOnceAtItsEnd) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) files.push_back(WriteHistogramFile(tmp.file("b" + std::to_string(i) + ".fcs")));
    g_bCloseAllPrevAsked = 1;
    Open(files[0]);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    const std::string before = testsupport::ReadFileBytes(RecentListFile());
    ASSERT_NE(before.find("b0.fcs"), std::string::npos);
    struct stat was {};
    ASSERT_EQ(::stat(RecentListFile().c_str(), &was), 0);

    // What the list's file is while each file of the batch is analysed.
    int files_seen = 0, rewritten = 0;
    Shell().runAutoAnalysis = [&] {
        ++files_seen;
        struct stat now {};
        if (::stat(RecentListFile().c_str(), &now) != 0 || now.st_ino != was.st_ino ||
            testsupport::ReadFileBytes(RecentListFile()) != before)
            ++rewritten;
        TarlonApp().RunAutoAnalysis();
    };
    testsupport::ChooseAutoFitBatchWithStatistics(tmp.file("stats.xls"));
    TarlonApp().OpenSelectedFiles(std::vector<std::string>(files.begin() + 1, files.end()), 4);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(files_seen, 5);
    EXPECT_EQ(rewritten, 0) << "the list was written while the batch ran";

    const std::vector<std::string> expected = {files[5], files[4], files[3], files[2]};
    const auto listed = [&] {
        std::vector<std::string> paths;
        for (const RecentFileList::Entry& e : TarlonApp().m_RecentFiles.Entries()) paths.push_back(e.path);
        return paths;
    };
    EXPECT_EQ(listed(), expected);
    const std::string after = testsupport::ReadFileBytes(RecentListFile());
    EXPECT_NE(after.find("b5.fcs"), std::string::npos);
    EXPECT_EQ(after.find("b0.fcs"), std::string::npos);
    g_bSuppressSavePrompt = 1;
    RestartProgram();
    EXPECT_EQ(listed(), expected);
}

// Opens a FIFO for writing, without waiting, until told to stop or `limit` has passed: a reader
// blocked in its open is let go (it reads an empty file), so a program that would wait for ever
// on the FIFO is only late.
class FifoRelease {
public:
    FifoRelease(std::string path, std::chrono::milliseconds limit)
        : thread_([this, path = std::move(path), limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (stop_.wait_for(lock, limit, [this] { return stopped_; })) return;
              for (int tries = 0; tries < 100 && !stopped_; ++tries) {
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      // Only a reader waiting at the FIFO lets a writer open it without blocking.
                      released_ = true;
                      ::close(fd);
                  }
                  stop_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopped_; });
              }
          }) {}
    ~FifoRelease() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }

    // Whether a reader was found waiting in its open of the FIFO and had to be let go.
    bool Released() {
        std::lock_guard<std::mutex> lock(mutex_);
        return released_;
    }

private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    bool released_ = false;
    std::thread thread_;
};

// Whatever stands at the recent-file list's name, the program starts without waiting on it. What
// is not a file (a FIFO, a folder, a link that loops, a device) is never read: the program starts
// with an empty list and says once what stands there; the list is not written there either. A
// file of any content is read as the list it holds (random bytes, 50 MB, 20,000 keys), without a
// word. (How long a large list takes to read is the benchmarks' question, not a test's: a loaded
// machine makes any time limit here a coin toss.)
TEST_F(FileOpen, WhateverStandsAtTheRecentFileListStartUpNeverWaitsOnIt) {
    namespace fs = std::filesystem;
    const std::string conf = RecentListFile();
    const std::string listed = WriteHistogramFile(tmp.file("listed.fcs"));
    const auto writeList = [&](const std::string& extra) {
        std::ofstream out(conf, std::ios::binary | std::ios::trunc);
        out << "[RecentFiles]\nFile1=" << listed << "\n" << extra;
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* said;  // what the message says stands there; null: a file, read without a word
        std::size_t entries;
    };
    const std::vector<Case> cases = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0); }, "is a FIFO (named pipe), not a file", 0},
        {"folder", [&] { fs::create_directories(conf); }, "is a folder, not a file", 0},
        {"symbolic link loop", [&] { fs::create_symlink(conf, conf); }, "is a symbolic link that loops, not a file", 0},
        {"device", [&] { fs::create_symlink("/dev/zero", conf); }, "is a device, not a file", 0},
        {"random bytes",
         [&] {
             std::mt19937 random(7);
             std::string bytes(64 * 1024, '\0');
             for (char& c : bytes) c = static_cast<char>(random());
             testsupport::WriteFileBytes(conf, bytes);
         },
         nullptr, 0},
        {"50 MB", [&] { writeList(std::string(50 * 1024 * 1024, 'x')); }, nullptr, 1},
        {"20,000 keys",
         [&] {
             std::string keys;
             for (int k = 0; k < 20000; ++k) keys += "Key" + std::to_string(k) + "=" + std::to_string(k) + "\n";
             writeList(keys);
         },
         nullptr, 1},
    };
    // A program that waits on the FIFO is let go after 10 s, so that a regression fails the test
    // rather than hanging it; being let go is the failure.
    const auto startWatched = [&] {
        FifoRelease release(conf, std::chrono::seconds(10));
        StartProgram();
        return release.Released();
    };
    std::error_code ec;
    TarlonApp().ExitInstance();
    Settle();
    fs::remove_all(conf, ec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TarlonApp().ExitInstance();
        Settle();
        fs::remove_all(conf, ec);
        c.make();
        boxes.clear();
        EXPECT_FALSE(startWatched()) << "the program waited on what stands at the list's name";
        EXPECT_EQ(TarlonApp().m_RecentFiles.Entries().size(), c.entries);
        if (c.said != nullptr) {
            ASSERT_EQ(boxes.count(), 1u) << boxes.last();
            EXPECT_NE(boxes.last().find(conf + " " + c.said), std::string::npos) << boxes.last();
        } else {
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        }
        // A file opened joins the list in memory; what stands at the name is left as it was.
        const fs::file_type before = fs::symlink_status(conf, ec).type();
        g_bCloseAllPrevAsked = 1;
        Open(listed);
        EXPECT_EQ(TarlonApp().m_RecentFiles.Entries().front().path, listed);
        EXPECT_EQ(fs::symlink_status(conf, ec).type(), before);
        g_bSuppressSavePrompt = 1;
        TarlonApp().OnCloseAllWindows();
        Settle();
    }
    fs::remove_all(conf, ec);
}

// Entries of the list that stand for something that is not a file are said as what they are when
// chosen, and taken off the list; a path gone is said to be gone. Every File menu line fits a
// menu, and so does the message, whatever the path holds (100,000 characters without a '/').
TEST_F(FileOpen, RecentEntriesThatAreNotFilesAreSaidAsWhatTheyAre) {
    namespace fs = std::filesystem;
    const std::string fifo = tmp.file("pipe.fcs"), folder = tmp.file("folder.fcs"), loop = tmp.file("loop.fcs"),
                      device = tmp.file("device.fcs"), gone = tmp.file("gone.fcs");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    fs::create_symlink(loop, loop);
    fs::create_symlink("/dev/null", device);
    const std::string longName(100000, 'n');
    struct Case {
        std::string path;
        std::string said;
    };
    const std::vector<Case> cases = {
        {fifo, fifo + " is a FIFO (named pipe), not a file; it is taken off the recent-file list."},
        {folder, folder + " is a folder, not a file; it is taken off the recent-file list."},
        {loop, loop + " is a symbolic link that loops, not a file; it is taken off the recent-file list."},
        {device, device + " is a device, not a file; it is taken off the recent-file list."},
        {gone, gone + " no longer exists; it is taken off the recent-file list."},
        {longName, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        {
            QSettings list(QString::fromStdString(RecentListFile()), QSettings::IniFormat);
            list.clear();
            list.setValue(QStringLiteral("RecentFiles/File1"), QString::fromStdString(c.path));
            list.sync();
        }
        RestartProgram();
        boxes.clear();
        const std::vector<std::string> shown = RecentEntriesShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_LE(shown[0].size(), 66u) << shown[0].substr(0, 100);
        EXPECT_EQ(ChooseRecentEntry(1), c.path);
        ASSERT_EQ(boxes.count(), 1u);
        if (!c.said.empty()) {
            EXPECT_EQ(boxes.last(), c.said);
        } else {
            EXPECT_LE(boxes.last().size(), 260u);
            EXPECT_NE(boxes.last().find("no longer exists"), std::string::npos) << boxes.last().substr(0, 300);
        }
        EXPECT_EQ(Windows(), 0u);
        EXPECT_EQ(RecentEntriesShown(), std::vector<std::string>{"Recent File"});
    }
}

// Names holding control characters show in the File menu as "_" in their place, as the program
// shows such names elsewhere: a tab never moves the rest of the name into the shortcut column, a
// line break never breaks the line. The entry still opens its own file.
TEST_F(FileOpen, RecentEntriesShowControlCharactersAsUnderscores) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"tab\there.fcs", "tab_here.fcs"},
        {"line\nbreak.fcs", "line_break.fcs"},
        {"carriage\rreturn.fcs", "carriage_return.fcs"},
        {std::string("esc\x1b" "del\x7f.fcs"), "esc_del_.fcs"},
        {"plain & simple.fcs", "plain && simple.fcs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string path = WriteHistogramFile(tmp.file(c.name));
        {
            QSettings list(QString::fromStdString(RecentListFile()), QSettings::IniFormat);
            list.clear();
            list.setValue(QStringLiteral("RecentFiles/File1"), QString::fromStdString(path));
            list.setValue(QStringLiteral("RecentFiles/Type1"), QStringLiteral("FCS"));
            list.sync();
        }
        RestartProgram();
        boxes.clear();
        const std::vector<std::string> shown = RecentEntriesShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].find_first_of("\t\n\r\x1b\x7f"), std::string::npos) << shown[0];
        EXPECT_TRUE(EndsWith(shown[0], c.shown)) << shown[0];
        EXPECT_EQ(ChooseRecentEntry(1), path);
        EXPECT_EQ(Windows(), 1u) << boxes.last();
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        TarlonApp().OnCloseAllWindows();
        Settle();
    }
}

}  // namespace
