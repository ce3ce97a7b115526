// Watch mode as a lab leaves it running: the folder the instrument writes into already holds a
// day's files. What one idle pass of the watch costs while nothing arrives (the window thread
// runs it ten times a second, for as long as the watch runs), at 1,000 and 10,000 files; and the
// time from a whole file landing in the folder to its statistics row, the wait a user sees
// (reading, fit and row included). Headless, with the program's own event loop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/batchlist.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "support/batchchoice.h"
#include "support/dnahistfiles.h"
#include "support/programfolders.h"
#include "support/tempdir.h"
#include "shellbench.h"

namespace {

struct Workplace {
    testsupport::ProgramFolders folders;
    testsupport::TempDir& tmp = folders.tmp;
    std::string histogram;  // a whole instrument histogram file
};

Workplace& Place() {
    static Workplace place;
    return place;
}

const std::time_t kFirstFileTime = 1700000000;

void WrittenAt(const std::string& path, std::time_t when) {
    utimbuf t{};
    t.actime = t.modtime = when;
    ::utime(path.c_str(), &t);
}

bool Prepare() {
    Workplace& w = Place();
    std::filesystem::create_directories(w.tmp.file("user"));
    std::filesystem::copy_file(w.folders.common + "/Supervisor.ini", w.tmp.file("user") + "/Tarlon.ini");
    w.histogram = w.tmp.file("brdu.fcs");
    const testsupport::SharedDnaFile& f = testsupport::kSharedDnaFiles[1];
    return testsupport::WriteDnaHistogramFile(std::string(TARLON_SHARED_DATA_DIR) + "/fcs/dna/" + f.file, f.parameter,
                                              w.histogram);
}

// A fresh watched folder holding the first file (opened, analysed) and `earlier` files of the same
// prefix written before it; watch mode on, with a statistics row per file. Its rows file.
std::string StartWatching(const std::string& folder, int earlier) {
    Workplace& w = Place();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < earlier; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/Plate1_%05d.fcs", i);
        std::filesystem::copy_file(w.histogram, folder + name);
        WrittenAt(folder + name, kFirstFileTime - 1000);
    }
    const std::string first = folder + "/Plate1_first.fcs";
    std::filesystem::copy_file(w.histogram, first);
    WrittenAt(first, kFirstFileTime);
    const std::string stats = folder + ".xls";
    std::filesystem::remove(stats);
    CTarlonApp& app = TarlonApp();
    testsupport::ChooseAutoFitBatchWithStatistics(stats);
    app.m_nBatchMode = 0;
    g_bRTQuickFitEnable = 1;
    g_bWatchMode = 1;
    app.OpenSelectedFiles({first}, 4);
    // The watch's first look at the folder.
    Shell().watchModeNextFile();
    return stats;
}

void StopWatching() {
    g_bWatchMode = 0;
    g_bRTQuickFitEnable = 0;
    TarlonApp().OnCloseAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::size_t Lines(const std::string& path) {
    std::ifstream in(path);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

// One idle pass of the watch over a folder of `range(0)` files while nothing arrives.
void BM_WatchIdlePass(benchmark::State& state) {
    const std::string folder = Place().tmp.file("idle");
    StartWatching(folder, static_cast<int>(state.range(0)));
    for (auto _ : state) Shell().watchModeNextFile();
    StopWatching();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WatchIdlePass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 10,000 files of another prefix landing at once in the watched folder (of 1,000 files): the idle
// passes until the watch has looked at them all (and said so in the batch log), which the window
// thread spends while the user waits.
void BM_WatchBurstOfOtherNames(benchmark::State& state) {
    const std::string folder = Place().tmp.file("others");
    StartWatching(folder, 1000);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string sub = "/Other" + std::to_string(++round) + "_";
        for (int i = 0; i < 10000; ++i) {
            const std::string path = folder + sub + std::to_string(i);
            if (std::FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
        }
        state.ResumeTiming();
        // Three passes: the one that meets the burst, and those after it.
        for (int pass = 0; pass < 3; ++pass) Shell().watchModeNextFile();
    }
    StopWatching();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WatchBurstOfOtherNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Whether the active window shows the analysed page of `name`: its file and a finished fit.
bool PageOf(const std::string& name) {
    const CTarlonDoc* doc = TarlonApp().ActiveDocument();
    return doc != nullptr && TextView(doc->m_pDataFileInfo->DataFileTitle) == name && doc->m_pStates->states == 8001;
}

// A whole file landing in the watched folder (of 1,000 files), until its page is analysed and its
// row written, with the program's event loop and idle timer running as in the program. (A build
// whose watch writes no row without a batch is timed to the page alone.)
void BM_WatchWholeFileToItsRow(benchmark::State& state) {
    const std::string folder = Place().tmp.file("arrivals");
    const std::string stats = StartWatching(folder, 1000);
    int n = 0;
    // The first file's row shows whether this watch writes rows at all.
    bool rows = Lines(stats) > 0;
    for (auto _ : state) {
        const std::size_t before = Lines(stats);
        char name[32];
        std::snprintf(name, sizeof name, "Plate1_new%04d.fcs", ++n);
        const std::string temporary = folder + "/.arriving";
        std::filesystem::copy_file(Place().histogram, temporary);
        WrittenAt(temporary, kFirstFileTime + n);
        // Whole as it lands: a transfer renames its finished file into place.
        std::filesystem::rename(temporary, folder + "/" + name);
        const auto done = [&] { return PageOf(name) && (!rows || Lines(stats) > before); };
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        poll.start(1);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!PageOf(name)) {
            state.SkipWithError("the file's page did not come");
            break;
        }
    }
    state.counters["rows"] = rows ? 1 : 0;
    StopWatching();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WatchWholeFileToItsRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return RunShellBenchmarks(argc, argv, Prepare); }
