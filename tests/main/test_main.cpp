// Common main of every test executable: each test starts from engine globals that are all zero.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#if defined(TARLON_TEST_QT)
#include <QCoreApplication>
#include <QThreadPool>
#endif

#include "engine/enginestate.h"

// The address sanitizer's runtime reads these options before main. Its tracking of the thread
// storage that libraries loaded at run time get (the print and image plugins) misreads this C
// library's layout now and then, and the leak check at exit then dies reading a range that is no
// memory ("Tracer caught signal 11", "DTLS ... at 0x..."), after a test that passed; which test
// depends on the program's layout. The leak check still reads every thread's stack and storage.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {
class ResetEngineEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetEngineGlobals(); }
};

// The threads of this process other than the calling one, by name ("Thread (pooled)", ...).
std::string OtherThreads() {
    std::string names;
    std::error_code ec;
    const std::string self = std::to_string(::gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        if (task.path().filename() == self) continue;
        char name[64] = {};
        if (std::FILE* f = std::fopen((task.path() / "comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, f)) name[0] = '\0';
            std::fclose(f);
        }
        std::string n(name);
        while (!n.empty() && n.back() == '\n') n.pop_back();
        names += (names.empty() ? "" : ", ") + n;
    }
    return names;
}

// Ends the threads the libraries started before the leak check that runs at exit. A thread
// that is still running, or ending, while the checker stops the process to scan it can crash
// the checker itself ("Tracer caught signal 11"), failing a run whose tests all passed. Qt's
// shared thread pool (image scaling and conversion run on it) keeps its idle threads for 30 s
// and lets each end on its own, at whatever moment that falls; the program itself joins the
// pool when its QApplication goes, which a test program's application, made once and kept to
// the end, never does. Qt's threads are detached: joining the pool returns once each thread has
// said it is finished, while the thread itself may still be on its way out, so the process waits
// until the system no longer lists it.
void EndLibraryThreads() {
#if defined(TARLON_TEST_QT)
    if (QCoreApplication::instance() != nullptr) QThreadPool::globalInstance()->waitForDone();
#endif
    std::string left = OtherThreads();
    for (int waited = 0; !left.empty() && waited < 500; ++waited) {
        ::usleep(10000);
        left = OtherThreads();
    }
    // Whatever still runs is named, so that a checker crash at exit points at its cause.
    if (!left.empty()) std::fprintf(stderr, "threads still running at exit: %s\n", left.c_str());
}
}  // namespace

int main(int argc, char** argv) {
    // The tests are headless wherever they are started from (the test runner, a shell, a
    // debugger); a window system asked for by name is kept, for watching a test run.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetEngineEachTest);
    // Every temporary folder of this run lies in one folder of its own: a program the tests
    // start tidies the temporary folder at start-up, and must meet only what this run made.
    std::error_code ec;
    std::string own = (std::filesystem::temp_directory_path(ec) / "tarlon-tests-XXXXXX").string();
    const bool isolated = !ec && ::mkdtemp(own.data()) != nullptr;
    if (isolated) ::setenv("TMPDIR", own.c_str(), 1);
    const int rc = RUN_ALL_TESTS();
    if (isolated) std::filesystem::remove_all(own, ec);
    EndLibraryThreads();
    return rc;
}
