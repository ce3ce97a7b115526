// Input benchmarks: list-mode FCS 2.0 files read the way a user opens them: the event store of
// the previous file is freed and a fresh one is filled from a warm disk cache. Generated files of
// 1,000,000 events (8 parameters of 16-bit integers, about 16 MB, and 8 of 32-bit floats), the
// real files of the shared collection, the DNA histogram built from the events, and, as the
// yardstick, the same bytes read from the page cache with read(2) alone.
//
// Counters: events/s and MB/s of file; "store MB", the event store the file needs (two int
// arrays per parameter), and "peak MB", the most memory the process held above what it held
// before the first read (the store plus whatever the read needs on top of it).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "input/inputdriver.h"
#include "support/fcswriter.h"
#include "support/tempdir.h"

namespace {

// The C library keeps freed large blocks and raises its mapping threshold after the first one
// is returned, so a loop of reads would fill pages that an earlier iteration faulted in already.
// A user's program opening a file gets new pages from the system: the threshold stays at its
// start value, so every large block of every iteration is fresh memory, as it is for the first
// file a program opens.
const bool g_freshMemory = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;

constexpr int kEvents = 1000000;
constexpr int kParams = 8;

// The generated files are written once per run into a temporary folder.
testsupport::TempDir& BenchDir() {
    static testsupport::TempDir dir;
    return dir;
}

void WriteGeneratedFile(const std::string& path, char dataType) {
    std::mt19937 rng(7);
    std::normal_distribution<double> g1(200.0, 8.0), g2(400.0, 12.0);
    std::uniform_int_distribution<int> any(0, 1023);
    std::uniform_real_distribution<double> wide(-50.0, 262144.0);
    testsupport::FcsLayout s;
    s.dataType = dataType;
    const int bits = dataType == 'F' ? 32 : 16;
    const long range = dataType == 'F' ? 262144 : 1024;
    for (int p = 0; p < kParams; ++p)
        s.params.push_back({p == 5 ? std::string("FL2-A") : "P" + std::to_string(p + 1), bits, range});
    s.events.reserve(kEvents);
    for (int e = 0; e < kEvents; ++e) {
        std::vector<double> row(kParams);
        for (int p = 0; p < kParams; ++p) row[p] = dataType == 'F' ? wide(rng) : any(rng);
        row[5] = std::clamp((e % 5 == 0) ? g2(rng) : g1(rng), 0.0, 1023.0);
        s.events.push_back(std::move(row));
    }
    testsupport::WriteFcs(path, s);
}

// The rows of a generated file take about 100 MB of small blocks; freed, they would stay in
// this process's heap and serve the store's arrays with pages faulted in long ago. They are
// made in a child process, so the reads below get the memory a user's program gets.
std::string WriteGenerated(const char* name, char dataType) {
    const std::string path = BenchDir().file(name);
    const pid_t child = ::fork();
    if (child == 0) {
        WriteGeneratedFile(path, dataType);
        ::_exit(0);
    }
    int status = -1;
    if (child > 0) ::waitpid(child, &status, 0);
    return path;
}

const std::string& IntegerFile() {
    static const std::string path = WriteGenerated("bench16.fcs", 'I');
    return path;
}

const std::string& FloatFile() {
    static const std::string path = WriteGenerated("benchfloat.fcs", 'F');
    return path;
}

void ReadFile(const std::string& path) {
    cFreeDynamic_Ydat();
    TextCopy(DataFileName, path);
    TextCopy(cDataFileInfo.DataFileType, "FCS");
    int16_t mode = 1, event = 1, done = 0;
    cInputDriver(&mode, &event, &done);
}

// A field of /proc/self/status in kB (VmRSS, VmHWM); -1 when it cannot be read.
long StatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Memory held before the loop, with the process's peak reset to it.
long StartPeakMeasure() {
    cFreeDynamic_Ydat();
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusKb("VmRSS");
}

double StoreBytes() {
    double bytes = 0;
    for (int i = 0; i < kMaxParameters; ++i)
        bytes += 4.0 * ((Dynamic_Ydat[i] ? YdatLength[i] : 0) + (Dynamic_Ydat_128[i] ? Ydat128Length[i] : 0));
    return bytes;
}

void SetCounters(benchmark::State& state, const std::string& path, long rssBefore) {
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    const double events = cInputDescriptor.EventCount;
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["events/s"] = benchmark::Counter(events, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["store MB"] = StoreBytes() / 1e6;
    const long peak = StatusKb("VmHWM");
    if (rssBefore >= 0 && peak >= 0) state.counters["peak MB"] = (peak - rssBefore) * 1024.0 / 1e6;
}

void ReadListModeFile(benchmark::State& state, const std::string& path) {
    if (!g_freshMemory) state.SkipWithError("the allocator's threshold could not be fixed");
    ReadFile(path);  // warm the disk cache
    const long before = StartPeakMeasure();
    for (auto _ : state) {
        ReadFile(path);
        benchmark::DoNotOptimize(Dynamic_Ydat[0]);
    }
    if (!ReadStatusIs("NoError") || cInputDescriptor.EventCount < 1) state.SkipWithError("read failed");
    SetCounters(state, path, before);
}

void BM_ReadListModeFile(benchmark::State& state) { ReadListModeFile(state, IntegerFile()); }
BENCHMARK(BM_ReadListModeFile)->Unit(benchmark::kMillisecond);

void BM_ReadFloatListModeFile(benchmark::State& state) { ReadListModeFile(state, FloatFile()); }
BENCHMARK(BM_ReadFloatListModeFile)->Unit(benchmark::kMillisecond);

// The yardstick: the generated file's bytes from the page cache into one fixed buffer.
void PageCacheRead(benchmark::State& state, const std::string& path) {
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) benchmark::DoNotOptimize(buffer.data());
        ::close(fd);
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PageCacheRead(benchmark::State& state) { PageCacheRead(state, IntegerFile()); }
BENCHMARK(BM_PageCacheRead)->Unit(benchmark::kMillisecond);

void BM_PageCacheReadFloat(benchmark::State& state) { PageCacheRead(state, FloatFile()); }
BENCHMARK(BM_PageCacheReadFloat)->Unit(benchmark::kMillisecond);

void BM_ReadAndBuildDnaHistogram(benchmark::State& state) {
    const std::string& path = IntegerFile();
    ReadFile(path);
    const long before = StartPeakMeasure();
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
    SetCounters(state, path, before);
}
BENCHMARK(BM_ReadAndBuildDnaHistogram)->Unit(benchmark::kMillisecond);

// Every list-mode file of the shared collection (integer and float data), one benchmark each.
const bool g_realFiles = [] {
    const std::filesystem::path root = std::filesystem::path(TARLON_SHARED_DATA_DIR) / "fcs";
    for (const char* name :
         {"dna/08.328", "dna/188-15.LMD", "dna/222.LMD", "dna/350.LMD", "dna/734.LMD", "dna/A01-A01",
          "dna/A01-A02", "dna/brdu-Data.001", "dna/vac", "robust/0877408774.B08", "robust/3FITC_4PE_004.fcs",
          "robust/Data001.fcs", "robust/Data002.fcs", "robust/MACSQuant_FCS2.0_float.fcs", "robust/Partec.fcs",
          "robust/Sample_Well_A02.fcs", "robust/coulter.lmd", "robust/data1.fcs", "robust/fcs1_cleaned.lmd"}) {
        const std::string path = (root / name).string();
        if (!std::filesystem::exists(path)) continue;
        benchmark::RegisterBenchmark(("BM_ReadRealFile/" + std::string(name)).c_str(),
                                     [path](benchmark::State& state) { ReadListModeFile(state, path); })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
