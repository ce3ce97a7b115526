// A batch of 100 and of 600 (the most File, Open takes) DNA histogram files (the shared
// collection's DNA files as histograms, repeated) analysed with AutoFit and one statistics row
// each, as File, Open runs it with the batch options chosen: reading, documents, fits, drawing and
// the rows, headless. Each run starts a fresh batch with a fresh statistics file; the files per
// second are what a user waiting for the batch gets, and the peak memory of the run (the process's
// high-water mark, reset as the run starts) shows whether a long batch holds on to what each file
// took: a flat batch has the same peak at 600 files as at 100. A second case keeps every file's
// window open, as a batch without "Close All Windows when done fitting" does: its time per file
// at 600 files is the one at 100 when no window costs in proportion to those already open.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QPrinter>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/batchdialogs.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "c-common/printjob.h"
#include "engine/arrays.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "support/batchchoice.h"
#include "support/dnahistfiles.h"
#include "support/tempdir.h"
#include "shellbench.h"

namespace {

constexpr int kMostFiles = 600;

struct Workplace {
    testsupport::TempDir tmp;
    std::vector<std::string> files;
    std::string stats;
};

Workplace& Place() {
    static Workplace place;
    return place;
}

// A line of the process's status in kB ("VmHWM", "VmRSS"); -1 when it cannot be read.
long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// Starts the high-water mark again from what the process holds now.
void ResetPeakMemory() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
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
    for (int i = 0; i < kMostFiles; ++i) {
        const std::string path = data + "/run" + std::to_string(100 + i) + ".hst";
        std::filesystem::copy_file(made[static_cast<std::size_t>(i) % made.size()], path);
        w.files.push_back(path);
    }
    for (const std::string& m : made) std::filesystem::remove(m);
    w.stats = w.tmp.file("stats.xls");
    return true;
}

// Opens `batch` as the open dialog's batch does and runs the program's event loop, as in the
// program (closed windows are deleted there as it goes), until the batch has ended.
void RunBatchToItsEnd(CTarlonApp& app, const std::vector<std::string>& batch) {
    QEventLoop loop;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &loop, [&] {
        if (app.m_nBatchMode < 1) loop.quit();
    });
    done.start(1);
    QTimer::singleShot(0, &loop, [&] { app.OpenSelectedFiles(batch, 4); });
    loop.exec();
}

// The second argument is the batch progress window's refresh interval in milliseconds: 200 as the
// program runs, 0 to paint it at every refresh asked for (six times a file), which shows what the
// painting costs side by side in one run.
void BM_BatchOfDnaHistogramsWithAutoFitAndStatistics(benchmark::State& state) {
    Workplace& w = Place();
    CTarlonApp& app = TarlonApp();
    const auto files = static_cast<std::size_t>(state.range(0));
    app.BatchProgress()->m_nRefreshIntervalMs = static_cast<int>(state.range(1));
    const std::vector<std::string> batch(w.files.begin(), w.files.begin() + static_cast<std::ptrdiff_t>(files));
    std::size_t rows = 0;
    ResetPeakMemory();
    const long startKb = StatusKb("VmRSS");
    for (auto _ : state) {
        std::filesystem::remove(w.stats);
        testsupport::ChooseAutoFitBatchWithStatistics(w.stats);
        RunBatchToItsEnd(app, batch);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.PauseTiming();
        std::ifstream in(w.stats);
        rows = 0;
        for (std::string line; std::getline(in, line);) ++rows;
        state.ResumeTiming();
    }
    // Two header lines and one row per file.
    if (rows != files + 2) state.SkipWithError("the statistics file does not hold one row per file");
    // A rate over the wall time (the benchmark uses real time): what the user waits, painting and
    // the event loop included, not the main thread's CPU time.
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * files), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = static_cast<double>(StatusKb("VmHWM")) / 1024.0;
    // What the runs left held, per file they took.
    state.counters["kept_kB_per_file"] =
        static_cast<double>(StatusKb("VmRSS") - startKb) / static_cast<double>(state.iterations() * files);
}
BENCHMARK(BM_BatchOfDnaHistogramsWithAutoFitAndStatistics)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ArgNames({"files", "refresh_ms"})
    ->Args({100, 0})
    ->Args({100, 200})
    ->Args({kMostFiles, 0})
    ->Args({kMostFiles, 200})
    ->Iterations(3);

// The same batch with every file's window kept open (the batch options' "Close All Windows when
// done fitting" off), as the program runs it: the time per file shows whether each new window
// costs more than the last. A flat batch takes as long per file at 600 files as at 100. Each run
// starts with no window open; the windows of a run are closed outside the timing.
void BM_BatchOfDnaHistogramsWithWindowsKept(benchmark::State& state) {
    Workplace& w = Place();
    CTarlonApp& app = TarlonApp();
    const auto files = static_cast<std::size_t>(state.range(0));
    app.BatchProgress()->m_nRefreshIntervalMs = 200;
    const std::vector<std::string> batch(w.files.begin(), w.files.begin() + static_cast<std::ptrdiff_t>(files));
    std::size_t rows = 0;
    std::size_t windows = 0;
    ResetPeakMemory();
    for (auto _ : state) {
        std::filesystem::remove(w.stats);
        testsupport::ChooseAutoFitBatchWithStatistics(w.stats);
        g_bCloseAllPrevWindows = 0;
        RunBatchToItsEnd(app, batch);
        // The main window comes back at the batch's end with every window laid out: that is
        // part of what the user waits for.
        QCoreApplication::processEvents();
        app.m_pMainWnd->repaint();
        state.PauseTiming();
        windows = app.m_pMainWnd->Children().size();
        std::ifstream in(w.stats);
        rows = 0;
        for (std::string line; std::getline(in, line);) ++rows;
        g_bSuppressSavePrompt = 1;
        app.OnCloseAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (rows != files + 2) state.SkipWithError("the statistics file does not hold one row per file");
    if (windows != files) state.SkipWithError("the batch did not keep one window per file");
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * files), benchmark::Counter::kIsRate);
    // The wall time per file.
    state.counters["s_per_file"] = benchmark::Counter(static_cast<double>(state.iterations() * files),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = static_cast<double>(StatusKb("VmHWM")) / 1024.0;
}
BENCHMARK(BM_BatchOfDnaHistogramsWithWindowsKept)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ArgNames({"files"})
    ->Arg(100)
    ->Arg(kMostFiles)
    ->Iterations(2);

// The painting alone: the result windows a batch kept (12, a screen of tiles, and 100), each
// painted again as the screen asks when the windows are uncovered: page, panel, interpretation and
// model table at the tile's size. The batch that made them runs once, outside the timing; the
// time per window is what each paint of a result window costs.
void BM_RepaintOfKeptResultWindows(benchmark::State& state) {
    Workplace& w = Place();
    CTarlonApp& app = TarlonApp();
    const auto files = static_cast<std::size_t>(state.range(0));
    app.BatchProgress()->m_nRefreshIntervalMs = 200;
    const std::vector<std::string> batch(w.files.begin(), w.files.begin() + static_cast<std::ptrdiff_t>(files));
    std::filesystem::remove(w.stats);
    testsupport::ChooseAutoFitBatchWithStatistics(w.stats);
    g_bCloseAllPrevWindows = 0;
    RunBatchToItsEnd(app, batch);
    QCoreApplication::processEvents();
    std::vector<QWidget*> views;
    for (platform::CChildFrame* child : app.m_pMainWnd->Children())
        if (QWidget* view = child->GetActiveView(); view != nullptr && view->isVisible()) views.push_back(view);
    for (auto _ : state) {
        for (QWidget* view : views) view->repaint();
    }
    if (views.size() != files) state.SkipWithError("the batch did not keep one shown window per file");
    // The wall time per window painted.
    state.counters["s_per_window"] = benchmark::Counter(static_cast<double>(state.iterations() * views.size()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    g_bSuppressSavePrompt = 1;
    app.OnCloseAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_RepaintOfKeptResultWindows)->Unit(benchmark::kMillisecond)->UseRealTime()->ArgNames({"windows"})->Arg(12)->Arg(100);

// The same batch of 100 writing every file's outputs to the disk: its statistics row, its document
// ("Save Tarlon Document"), its picture ("1X Picture", JPG, with the report record beside it) and
// its printed page (one graph to a page, to a PDF file: a print document per file). Every file
// written whole is flushed to the disk before it takes its name: the time per file shows what
// that costs the user. Each run starts with empty output folders, emptied outside the timing.
void BM_BatchOfDnaHistogramsSavingDocumentsPicturesAndPrints(benchmark::State& state) {
    Workplace& w = Place();
    CTarlonApp& app = TarlonApp();
    const auto files = static_cast<std::size_t>(state.range(0));
    app.BatchProgress()->m_nRefreshIntervalMs = 200;
    const std::vector<std::string> batch(w.files.begin(), w.files.begin() + static_cast<std::ptrdiff_t>(files));
    const std::string documents = w.tmp.file("out/trln");
    const std::string pictures = w.tmp.file("out/pictures");
    const std::string pdf = w.tmp.file("out/printed/batch.pdf");
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(w.tmp.file("out"));
        for (const std::string& folder : {documents, pictures, w.tmp.file("out/printed")})
            std::filesystem::create_directories(folder);
        std::filesystem::remove(w.stats);
        testsupport::ChooseAutoFitBatchWithStatistics(w.stats);
        TextCopy(g_TrlnDir, documents);
        TextCopy(g_ExportPictureDir, pictures);
        app.m_nPictureType = 3;  // JPG
        std::snprintf(app.m_szPictureExt, sizeof app.m_szPictureExt, "%s", "JPG");
        app.m_bAutoExport[kAutoExportTrln] = 1;
        app.m_bAutoExport[kAutoExportPicture] = 1;
        app.m_bAutoPrint = 1;
        app.m_bAltPrintMethod = 0;
        app.m_nGraphPerPage = 1;
        app.m_pPrintJob.reset();
        app.m_fnChoosePrinter = [pdf](int) {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(pdf));
            return printer;
        };
        state.ResumeTiming();
        RunBatchToItsEnd(app, batch);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.PauseTiming();
        written = 0;
        for (const std::string& folder : {documents, pictures, w.tmp.file("out/printed")})
            for (const auto& e : std::filesystem::directory_iterator(folder)) written += e.is_regular_file() ? 1 : 0;
        state.ResumeTiming();
    }
    app.m_bAutoExport[kAutoExportTrln] = 0;
    app.m_bAutoExport[kAutoExportPicture] = 0;
    app.m_bAutoPrint = 0;
    app.m_pPrintJob.reset();
    // A document, a picture, its report record and a print per file.
    if (written != 4 * files) state.SkipWithError("the batch did not write every file's document, picture and print");
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchOfDnaHistogramsSavingDocumentsPicturesAndPrints)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ArgNames({"files"})
    ->Arg(100)
    ->Iterations(2);

// A batch whose first file is refused, so that its first line goes to the batch log, where a
// Batch.log of 202 MB that something else wrote stands: the time and the peak memory of that batch
// show what keeping the log within its bound costs when the log is huge.
void BM_BatchWhoseFirstLogLineMeetsAHugeBatchLog(benchmark::State& state) {
    Workplace& w = Place();
    CTarlonApp& app = TarlonApp();
    const std::string refused = w.tmp.file("data/refused.hst");
    {
        std::ofstream out(refused, std::ios::binary);
        out << "not a histogram file\n";
    }
    const std::string log = w.tmp.file("user/Batch.log");
    const std::string line(99, 'x');
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream out(log, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < 2'000'000; ++i) out << line << '\n';
        }
        std::filesystem::remove(w.stats);
        testsupport::ChooseAutoFitBatchWithStatistics(w.stats);
        ResetPeakMemory();
        state.ResumeTiming();
        RunBatchToItsEnd(app, {refused});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The run's line went to the log, kept within its bound.
    std::ifstream in(log, std::ios::binary);
    std::size_t lines = 0;
    bool named = false;
    for (std::string l; std::getline(in, l); ++lines) named = named || l.rfind("refused.hst: ", 0) == 0;
    if (!named || lines > 4100) state.SkipWithError("the batch log does not end with the run's line within its bound");
    std::filesystem::remove(log);
    state.counters["peak_MB"] = static_cast<double>(StatusKb("VmHWM")) / 1024.0;
}
BENCHMARK(BM_BatchWhoseFirstLogLineMeetsAHugeBatchLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunShellBenchmarks(argc, argv, Prepare); }
