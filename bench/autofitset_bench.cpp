// AutoFit as F7 runs it on the engine, over sets of histograms: the real histograms of the
// shared collection (one population, and plant nuclei with a standard), real-shaped ones made
// from the one-population ones (other gains, a copy stretched by a D.I.), and generated ones of
// every class the verdict table holds. Each file is fitted from a fresh engine and the hand-over
// of its histogram, so a file pays for everything a user's F7 on a newly opened file pays for.
// Per set: the median file, the sum over the set and the worst file (its time, and its name as
// the label), each file's time the median of its runs, in processor milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "support/dnahistfiles.h"
#include "support/engineroad.h"
#include "support/realshaped.h"
#include "support/synthhist.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::PeakShape;
using testsupport::Population;

struct File {
    std::string name;
    testsupport::SyntheticHistogram histogram;
};

// Counts as the histogram the engine is handed; a 1024-channel file merged two by two into the
// engine's 512 channels, as its reader hands it over.
testsupport::SyntheticHistogram AsHandedOver(std::vector<double> counts) {
    while (counts.size() > 512) {
        std::vector<double> merged(counts.size() / 2);
        for (std::size_t c = 0; c < merged.size(); ++c) merged[c] = counts[2 * c] + counts[2 * c + 1];
        counts = std::move(merged);
    }
    testsupport::SyntheticHistogram h;
    h.counts = std::move(counts);
    for (double v : h.counts) h.total += v;
    return h;
}

const std::vector<testsupport::RealSource>& Sources() {
    // Read once, before any file is timed (the list-mode files go through the input engine).
    static const std::vector<testsupport::RealSource> sources = testsupport::ReadRealSources(TARLON_SHARED_DATA_DIR);
    return sources;
}

// The one-population sources and the plant nuclei with a co-chopped standard.
std::vector<File> RealFiles() {
    static const std::vector<File> files = [] {
        std::vector<File> all;
        for (const auto& s : Sources())
            if (!s.counts.empty()) all.push_back({s.name, AsHandedOver(s.counts)});
        for (const char* lmd : {"188-15.LMD", "222.LMD", "350.LMD", "734.LMD"}) {
            std::vector<double> counts;
            for (uint32_t v : testsupport::DnaHistogramCounts(std::string(TARLON_SHARED_DATA_DIR) + "/fcs/dna/" + lmd, "FL3 INT LIN"))
                counts.push_back(v);
            if (!counts.empty()) all.push_back({lmd, AsHandedOver(std::move(counts))});
        }
        return all;
    }();
    return files;
}

std::vector<File> RealShapedFiles() {
    std::vector<File> files;
    uint32_t seed = 100;
    for (const auto& s : Sources()) {
        if (s.counts.empty()) continue;
        for (double gain : {0.9, 1.1})
            files.push_back({s.name + " gain " + std::to_string(gain).substr(0, 3),
                             AsHandedOver(testsupport::MakeRealShaped(s, {.gain = gain, .events = 20000, .seed = ++seed}))});
        for (double di : {0.85, 1.5})
            files.push_back({s.name + " D.I. " + std::to_string(di).substr(0, 4),
                             AsHandedOver(testsupport::MakeRealShaped(s, {.gain = 1.0, .di = di, .share = 0.2, .events = 20000, .seed = ++seed}))});
    }
    return files;
}

File Generated(const std::string& name, const HistogramSpec& shape) { return {name, testsupport::MakeHistogram(shape)}; }

std::vector<File> GeneratedFiles() {
    std::vector<File> files;
    uint32_t seed = 300;
    const auto one = [&](const std::string& name, PeakShape peaks, double g1, double pctG2, double aggregates, double debris) {
        HistogramSpec shape;
        shape.debrisFraction = debris;
        shape.aggregateFraction = aggregates;
        shape.seed = ++seed;
        shape.populations = {Population{.g1Mean = g1, .cv = 4, .pctG1 = 85 - pctG2, .pctS = 15, .pctG2 = pctG2, .peaks = peaks}};
        files.push_back(Generated(name, shape));
    };
    const auto two = [&](const std::string& name, double di, double share, double debris, double aggregates) {
        HistogramSpec shape;
        shape.debrisFraction = debris;
        shape.aggregateFraction = aggregates;
        shape.seed = ++seed;
        shape.populations = {Population{.g1Mean = 50, .cv = 4, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - share},
                             Population{.g1Mean = 50 * di, .cv = 4, .pctG1 = 62, .pctS = 24, .pctG2 = 14, .share = share}};
        files.push_back(Generated(name, shape));
    };
    for (double agg : {0.0, 0.08, 0.15}) {
        one("Gaussian, aggregates " + std::to_string(agg).substr(0, 4), {}, 50, 15, agg, 0.2);
        one("tailed, aggregates " + std::to_string(agg).substr(0, 4), {.tailSDs = 1.0}, 60, 20, agg, 0.0);
        one("heavy flanks, aggregates " + std::to_string(agg).substr(0, 4), {.heavyShare = 0.2, .heavyWidth = 2.0}, 70, 30, agg, 0.3);
    }
    one("G2/M-rich", {}, 40, 70, 0.05, 0.0);
    one("G2/M-rich, tailed", {.tailSDs = 1.0}, 40, 80, 0.08, 0.0);
    {
        HistogramSpec shape;
        shape.seed = ++seed;
        shape.populations = {Population{.g1Mean = 60, .cv = 3.5}};
        shape.added = testsupport::AddedPeak{.mean = 46, .cv = 9, .fraction = 0.1};
        files.push_back(Generated("apoptotic hump", shape));
    }
    for (double di : {0.85, 1.15, 1.5, 1.85, 2.0, 2.2}) two("D.I. " + std::to_string(di).substr(0, 4), di, 0.3, 0.1, 0.04);
    return files;
}

// TARLON_BENCH_FILES=text times only the files whose name holds the text;
// TARLON_BENCH_PER_FILE=1 prints each file's time (a line "FILE<tab>name<tab>ms" on the error
// stream), so that two builds can be compared file by file.
const char* Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Runs every file of the set from a fresh engine per pass; the counters as the header says.
void AutoFitOverASet(benchmark::State& state, const std::vector<File>& set) {
    std::vector<File> files;
    for (const File& f : set)
        if (Setting("TARLON_BENCH_FILES") == nullptr || f.name.find(Setting("TARLON_BENCH_FILES")) != std::string::npos)
            files.push_back(f);
    // The processor time of the fit: on a machine shared with other work the wall clock measures
    // the others too (the benchmark's own Time column still shows it).
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    };
    std::vector<std::vector<double>> times(files.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            const double start = now();
            ResetEngineGlobals();
            testsupport::StartEngineWithDefaultSettings();
            testsupport::HandOverHistogram(files[i].histogram);
            benchmark::DoNotOptimize(testsupport::AutoFit().finalState);
            times[i].push_back(now() - start);
        }
    }
    std::vector<double> perFile;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        perFile.push_back(t.empty() ? 0.0 : t[t.size() / 2]);
    }
    if (Setting("TARLON_BENCH_PER_FILE") != nullptr)
        for (std::size_t i = 0; i < files.size(); ++i) std::fprintf(stderr, "FILE\t%s\t%.3f\n", files[i].name.c_str(), perFile[i]);
    if (perFile.empty()) return;
    const auto worst = std::max_element(perFile.begin(), perFile.end()) - perFile.begin();
    double sum = 0.0;
    for (double t : perFile) sum += t;
    std::vector<double> sorted = perFile;
    std::sort(sorted.begin(), sorted.end());
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["sum_ms"] = sum;
    state.counters["worst_ms"] = perFile[static_cast<std::size_t>(worst)];
    state.SetLabel("worst: " + files[static_cast<std::size_t>(worst)].name);
}

}  // namespace

static void BM_AutoFitSetReal(benchmark::State& state) { AutoFitOverASet(state, RealFiles()); }
BENCHMARK(BM_AutoFitSetReal)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_AutoFitSetRealShaped(benchmark::State& state) { AutoFitOverASet(state, RealShapedFiles()); }
BENCHMARK(BM_AutoFitSetRealShaped)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_AutoFitSetGenerated(benchmark::State& state) { AutoFitOverASet(state, GeneratedFiles()); }
BENCHMARK(BM_AutoFitSetGenerated)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_AutoFitSetAll(benchmark::State& state) {
    std::vector<File> files = RealFiles();
    for (auto* more : {RealShapedFiles, GeneratedFiles}) {
        std::vector<File> set = more();
        files.insert(files.end(), std::make_move_iterator(set.begin()), std::make_move_iterator(set.end()));
    }
    AutoFitOverASet(state, files);
}
BENCHMARK(BM_AutoFitSetAll)->Unit(benchmark::kMillisecond)->Iterations(5);
