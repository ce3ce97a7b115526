// Input benchmarks: a 1,000,000-event, 8-parameter, 16-bit list-mode FCS 2.0 file (about 16 MB)
// read from a warm cache into the event store, and its DNA histogram built from the events.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "input/inputdriver.h"
#include "support/fcswriter.h"
#include "support/tempdir.h"

namespace {

constexpr int kEvents = 1000000;
constexpr int kParams = 8;

// The file is written once per run into a temporary folder.
const std::string& BenchFile() {
    static std::unique_ptr<testsupport::TempDir> dir;
    static std::string path;
    if (path.empty()) {
        dir = std::make_unique<testsupport::TempDir>();
        std::mt19937 rng(7);
        std::normal_distribution<double> g1(200.0, 8.0), g2(400.0, 12.0);
        std::uniform_int_distribution<int> any(0, 1023);
        testsupport::FcsSpec s;
        for (int p = 0; p < kParams; ++p) {
            std::string name = "P";
            name.append(std::to_string(p + 1));
            s.params.push_back({p == 5 ? std::string("FL2-A") : name, 16, 1024});
        }
        s.events.reserve(kEvents);
        for (int e = 0; e < kEvents; ++e) {
            std::vector<double> row(kParams);
            for (int p = 0; p < kParams; ++p) row[p] = any(rng);
            row[5] = std::clamp((e % 5 == 0) ? g2(rng) : g1(rng), 0.0, 1023.0);
            s.events.push_back(std::move(row));
        }
        path = testsupport::WriteFcs(dir->file("bench.fcs"), s);
    }
    return path;
}

void ReadFile(const std::string& path) {
    cFreeDynamic_Ydat();
    TextCopy(DataFileName, path);
    TextCopy(cDataFileInfo.DataFileType, "FCS");
    int16_t mode = 1, event = 1, done = 0;
    cInputDriver(&mode, &event, &done);
}

void BM_ReadListModeFile(benchmark::State& state) {
    const std::string& path = BenchFile();
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    ReadFile(path);  // warm the cache
    for (auto _ : state) {
        ReadFile(path);
        benchmark::DoNotOptimize(Dynamic_Ydat[5][kEvents - 1]);
    }
    if (!ReadStatusIs("NoError") || cInputDescriptor.EventCount != kEvents) state.SkipWithError("read failed");
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["events/s"] = benchmark::Counter(kEvents, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadListModeFile)->Unit(benchmark::kMillisecond);

void BM_ReadAndBuildDnaHistogram(benchmark::State& state) {
    const std::string& path = BenchFile();
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    ReadFile(path);
    for (auto _ : state) {
        ReadFile(path);
        cGateCounters.Regate = 1;
        cInputDescriptor.HistKind = 1;
        cInputDescriptor.HistParameter = 5;
        cInputDescriptor.CurrentParameter = 6;
        int16_t mode = 1, event = 6, done = 0;
        cInputDriver(&mode, &event, &done);
        benchmark::DoNotOptimize(cHistData.InputHistogram(201));
    }
    if (cHistData.HistTotal != kEvents) state.SkipWithError("histogram incomplete");
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["events/s"] = benchmark::Counter(kEvents, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadAndBuildDnaHistogram)->Unit(benchmark::kMillisecond);

}  // namespace
