// The program's private temporary folder over its whole life: held while the program runs,
// removed when it ends (also when the system ends it), tidied at start-up when a killed copy
// left one, and never filled with a document too large to open.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QLocalSocket>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "mainroad/startedprogram.h"
#include "platform/ddelink.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

class TemporaryFolderTest : public testsupport::StartedProgram {
protected:
    static std::string Prefix() { return "tarlon-" + std::to_string(::getuid()) + "-"; }

    // This user's temporary folders of the program in the temporary folder of the run.
    static std::set<std::string> TempFolders() {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind(Prefix(), 0) == 0) found.insert(e.path().string());
        }
        return found;
    }

    // Bytes this process has read so far, through any call.
    static long long BytesRead() {
        std::ifstream io("/proc/self/io");
        std::string key;
        long long value = 0;
        while (io >> key >> value) {
            if (key == "rchar:") return value;
        }
        return -1;
    }
};

// A folder a killed copy left goes at the next start; one a running copy holds stays, and the
// new copy holds its own. Only names the program makes are looked at, and only what it puts in
// them goes: a user's own folders and files with such names stay.
TEST_F(TemporaryFolderTest, StartUpRemovesOnlyFoldersNoRunningCopyHolds) {
    const fs::path base = fs::temp_directory_path();
    const fs::path left = base / (Prefix() + "killed");
    fs::create_directories(left / "tmp_trln_dir");
    testsupport::WriteFileBytes((left / "tmp_trln_dir" / "document-a1B2c3.trln").string(), "copy");
    const fs::path mine = base / (Prefix() + "my-results");
    fs::create_directories(mine / "tmp_trln_dir");
    testsupport::WriteFileBytes((mine / "notes.txt").string(), "notes");
    testsupport::WriteFileBytes((mine / "tmp_trln_dir" / "document-a1B2c3.trln").string(), "mine");
    // A name like the program's, holding a user's files beside a copy the program made.
    const fs::path alike = base / (Prefix() + "Notes1");
    fs::create_directories(alike / "tmp_trln_dir");
    testsupport::WriteFileBytes((alike / "tmp_trln_dir" / "document-x9y8z7.trln").string(), "copy");
    testsupport::WriteFileBytes((alike / "tmp_trln_dir" / "results.trln").string(), "mine");
    testsupport::WriteFileBytes((alike / "todo.txt").string(), "mine");
    const fs::path running = base / (Prefix() + "running");
    fs::create_directories(running / "tmp_trln_dir");
    const int hold = ::open(running.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    ASSERT_EQ(::flock(hold, LOCK_EX | LOCK_NB), 0);
    const fs::path other = base / "tarlon-other";
    fs::create_directories(other);

    Start();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(running / "tmp_trln_dir"));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(testsupport::ReadFileBytes((mine / "notes.txt").string()), "notes");
    EXPECT_TRUE(fs::exists(mine / "tmp_trln_dir" / "document-a1B2c3.trln"));
    EXPECT_FALSE(fs::exists(alike / "tmp_trln_dir" / "document-x9y8z7.trln"));
    EXPECT_EQ(testsupport::ReadFileBytes((alike / "tmp_trln_dir" / "results.trln").string()), "mine");
    EXPECT_EQ(testsupport::ReadFileBytes((alike / "todo.txt").string()), "mine");
    // The program's own folder is held while it runs.
    const std::string own = fs::path(g_TempFolder.str()).parent_path().string();
    ASSERT_TRUE(fs::is_directory(own));
    const int probe = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);

    TarlonApp().ExitInstance();
    EXPECT_FALSE(fs::exists(own));
    ::close(hold);
    fs::remove_all(running);
    fs::remove_all(other);
    fs::remove_all(mine);
    fs::remove_all(alike);
}

// A document larger than any document file is refused by its size before a byte of it is copied
// into the temporary folder.
TEST_F(TemporaryFolderTest, ADocumentTooLargeIsRefusedBeforeItIsCopied) {
    Start();
    CTarlonApp& app = TarlonApp();
    const std::string big = tmp.file("Huge run.trln");
    { std::ofstream(big, std::ios::binary) << "x"; }
    fs::resize_file(big, 80u * 1024u * 1024u);
    boxes.clear();
    const long long before = BytesRead();
    app.OpenExistingDocuments({big});
    const long long read = BytesRead() - before;
    EXPECT_LT(read, 8LL * 1024 * 1024);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find(big), std::string::npos) << boxes.last();
    EXPECT_EQ(app.m_pMainWnd->Children().size(), 0u);
    EXPECT_TRUE(fs::is_empty(g_TempFolder.str()));
}

// Ended by SIGTERM (a logout, `kill`) or SIGINT (Ctrl+C), the program shuts down as it does for
// the user: the settings are written and its temporary folder is gone.
TEST_F(TemporaryFolderTest, TheProgramEndsCleanlyOnTermAndInt) {
    const std::string settings = tmp.file("user") + "/Tarlon.ini";
    fs::create_directories(tmp.file("user"));
    for (int signo : {SIGTERM, SIGINT}) {
        testsupport::WriteFileBytes(settings, testsupport::ReadFileBytes(folders.common + "/Supervisor.ini"));
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(settings, old);
        fs::remove(folders.link + "/TARLON");
        const std::set<std::string> earlier = TempFolders();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The program's own leak report is not what this test looks at.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TARLON_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10000)) << signo;
        // Up once it listens for the host.
        for (int i = 0; i < 600 && !fs::exists(folders.link + "/TARLON"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(fs::exists(folders.link + "/TARLON")) << signo;
        std::set<std::string> made;
        for (const std::string& f : TempFolders()) {
            if (!earlier.count(f)) made.insert(f);
        }
        ASSERT_EQ(made.size(), 1u) << signo;
        ASSERT_TRUE(fs::exists(*made.begin() + "/tmp_trln_dir")) << signo;

        ::kill(static_cast<pid_t>(program.processId()), signo);
        ASSERT_TRUE(program.waitForFinished(60000)) << signo;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << signo;
        EXPECT_EQ(program.exitCode(), 0) << signo << program.readAllStandardError().toStdString();
        EXPECT_FALSE(fs::exists(*made.begin())) << signo;
        EXPECT_GT(fs::last_write_time(settings), old) << signo;
    }
}

// The program started twice as one user: the second copy finds the first answering on the link's
// name and leaves it (it says so in a box), so the host still reaches the first, also after the
// second has ended.
TEST_F(TemporaryFolderTest, ASecondCopyLeavesTheFirstItsLinkName) {
    const std::string settings = tmp.file("user") + "/Tarlon.ini";
    fs::create_directories(tmp.file("user"));
    testsupport::WriteFileBytes(settings, testsupport::ReadFileBytes(folders.common + "/Supervisor.ini"));
    const std::string name = folders.link + "/TARLON";
    // The process that answers on the name now; 0 when none does.
    const auto answering = [] {
        QLocalSocket probe;
        probe.connectToServer(platform::LinkSocketPath("TARLON"));
        if (!probe.waitForConnected(1000)) return pid_t{0};
        const auto peer = platform::PeerOf(static_cast<int>(probe.socketDescriptor()));
        return peer ? peer->pid : pid_t{0};
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess first, second;
    first.setProcessEnvironment(env);
    second.setProcessEnvironment(env);
    first.start(QStringLiteral(TARLON_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    for (int i = 0; i < 600 && !fs::exists(name); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto firstPid = static_cast<pid_t>(first.processId());
    ASSERT_EQ(answering(), firstPid);

    // The second copy stops at its message about the link; the name is still the first's.
    second.start(QStringLiteral(TARLON_PROGRAM), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    std::this_thread::sleep_for(std::chrono::seconds(8));
    EXPECT_EQ(answering(), firstPid);
    // Ended (a second signal ends it at once, box or not): the first is still reached.
    ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    if (!second.waitForFinished(10000)) {
        ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
        second.waitForFinished(10000);
    }
    EXPECT_EQ(answering(), firstPid);

    ::kill(firstPid, SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_FALSE(fs::exists(name));
}

}  // namespace
