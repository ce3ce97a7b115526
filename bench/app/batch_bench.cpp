// A batch of 100 DNA histogram files (the shared collection's DNA files as histograms, repeated)
// analysed with AutoFit and one statistics row each, as File, Open runs it with the batch options
// chosen: reading, documents, fits, drawing and the rows, headless. Each run starts a fresh batch
// with a fresh statistics file; the files per second are what a user waiting for the batch gets.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "engine/arrays.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "support/dnahistfiles.h"
#include "support/tempdir.h"

namespace {

constexpr int kBatchFiles = 100;

struct Workplace {
    testsupport::TempDir tmp;
    std::vector<std::string> files;
    std::string stats;
};

Workplace& Place() {
    static Workplace place;
    return place;
}

// The program's folders, the site settings and the 100 files.
bool Prepare() {
    Workplace& w = Place();
    const std::string common = w.tmp.file("common");
    std::filesystem::create_directories(common);
    std::filesystem::copy_file(std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini", common + "/Supervisor.ini");
    std::filesystem::create_directories(w.tmp.file("user"));
    std::filesystem::copy_file(common + "/Supervisor.ini", w.tmp.file("user") + "/Tarlon.ini");
    std::filesystem::create_directories(w.tmp.file("link"));
    std::filesystem::permissions(w.tmp.file("link"), std::filesystem::perms::owner_all);
    ::setenv("TARLON_COMMON_DIR", common.c_str(), 1);
    ::setenv("TARLON_USER_DIR", w.tmp.file("user").c_str(), 1);
    ::setenv("TARLON_DESKTOP_DIR", w.tmp.file("Desktop").c_str(), 1);
    ::setenv("TARLON_PROGRAM_DIR", w.tmp.file("program").c_str(), 1);
    ::setenv("TARLON_LINK_DIR", w.tmp.file("link").c_str(), 1);

    const std::string data = w.tmp.file("data");
    std::filesystem::create_directories(data);
    std::vector<std::string> made;
    for (const testsupport::SharedDnaFile& f : testsupport::kSharedDnaFiles) {
        const std::string path = data + "/" + f.file + ".hst";
        if (!testsupport::WriteDnaHistogramFile(std::string(TARLON_SHARED_DATA_DIR) + "/fcs/dna/" + f.file, f.parameter, path))
            return false;
        made.push_back(path);
    }
    for (int i = 0; i < kBatchFiles; ++i) {
        const std::string path = data + "/run" + std::to_string(100 + i) + ".hst";
        std::filesystem::copy_file(made[static_cast<std::size_t>(i) % made.size()], path);
        w.files.push_back(path);
    }
    for (const std::string& m : made) std::filesystem::remove(m);
    w.stats = w.tmp.file("stats.xls");
    return true;
}

void BM_BatchOfDnaHistogramsWithAutoFitAndStatistics(benchmark::State& state) {
    Workplace& w = Place();
    CTarlonApp& app = TarlonApp();
    std::size_t rows = 0;
    for (auto _ : state) {
        std::filesystem::remove(w.stats);
        // What the batch options' OK leaves: AutoFit, a statistics row per file, the previous
        // file's window closed before the next.
        app.m_nBatchMode = 1;
        g_nBatchAnalysisType = 0;
        cModelSelect_Saved.iDrawnSlot = 7;
        g_bCloseAllPrevWindows = 1;
        app.m_bAutoExport[kAutoExportData] = 1;
        g_nExportDataChoice = 1;
        app.m_strExportExcelPath = w.stats;
        app.OpenSelectedFiles(w.files, 4);
        while (app.m_nBatchMode >= 1) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.PauseTiming();
        std::ifstream in(w.stats);
        rows = 0;
        for (std::string line; std::getline(in, line);) ++rows;
        state.ResumeTiming();
    }
    // Two header lines and one row per file.
    if (rows != kBatchFiles + 2) state.SkipWithError("the statistics file does not hold one row per file");
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatchFiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchOfDnaHistogramsWithAutoFitAndStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    platform::ScriptedMessageBoxes boxes;  // a batch run says nothing; nothing waits for a click
    if (!Prepare()) return 1;
    InstallModelDialogs();
    if (!TarlonApp().InitInstance("")) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bSuppressSavePrompt = 1;
    const int rc = TarlonApp().ExitInstance(0);
    if (boxes.count() > 0) std::fprintf(stderr, "said: %s\n", boxes.last().c_str());
    return rc;
}
