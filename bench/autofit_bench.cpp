// AutoFit as F7 runs it on the engine (detection, background fit, fit, then the confidence
// models), from a fresh engine and the hand-over of a generated 256-channel histogram to the page.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

namespace {

void AutoFitFromAFreshEngine(benchmark::State& state, const testsupport::SyntheticHistogram& h) {
    for (auto _ : state) {
        ResetEngineGlobals();
        testsupport::StartEngineWithDefaultSettings();
        testsupport::HandOverHistogram(h);
        benchmark::DoNotOptimize(testsupport::AutoFit().finalState);
    }
}

}  // namespace

// One clean diploid (G1 at 50, CV 3 %, G2/M-rich) whose events are 20 % aggregates, 40 % of them
// triplets, over 10 % debris: the sample whose doublets and triplets lie where a tetraploid would.
static void BM_AutoFitDiploidWithHeavyAggregates(benchmark::State& state) {
    testsupport::HistogramSpec shape;
    shape.totalEvents = 20000;
    shape.debrisFraction = 0.1;
    shape.aggregateFraction = 0.2;
    shape.tripletShare = 0.4;
    shape.seed = 31;
    shape.populations = {testsupport::Population{.g1Mean = 50, .cv = 3.0, .pctG1 = 45, .pctS = 25, .pctG2 = 30}};
    AutoFitFromAFreshEngine(state, testsupport::MakeHistogram(shape));
}
BENCHMARK(BM_AutoFitDiploidWithHeavyAggregates)->Unit(benchmark::kMillisecond);

// A diploid (G1 at 50 of 256) beside a population of low proliferation at D.I. 1.90 holding
// 26.5 % of the cells: the one cycle misses the 4C peak, so the run tries a population there and
// fits again.
static void BM_AutoFitBesideTheDiploidG2(benchmark::State& state) {
    testsupport::HistogramSpec shape;
    shape.totalEvents = 20000;
    shape.seed = 7;
    shape.populations = {
        testsupport::Population{.g1Mean = 50, .cv = 5, .pctG1 = 62, .pctS = 25, .pctG2 = 13, .share = 0.735},
        testsupport::Population{.g1Mean = 95, .cv = 5, .pctG1 = 90, .pctS = 5, .pctG2 = 5, .share = 0.265}};
    AutoFitFromAFreshEngine(state, testsupport::MakeHistogram(shape));
}
BENCHMARK(BM_AutoFitBesideTheDiploidG2)->Unit(benchmark::kMillisecond);

// The real G2/M-rich RPE cultures 6 h and 13 h after release (256 channels), one after the other:
// their models shown miss the G2/M top or stand beside it, so their pages are graded on the misfit.
static void BM_AutoFitRealRpeCultures(benchmark::State& state) {
    std::vector<testsupport::SyntheticHistogram> cultures;
    for (const char* name : {"rpe-6h.256.txt", "rpe-13h.256.txt"}) {
        testsupport::SyntheticHistogram h;
        std::ifstream in(std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + name);
        for (double v; in >> v;) h.counts.push_back(v);
        for (double v : h.counts) h.total += v;
        cultures.push_back(h);
    }
    for (auto _ : state) {
        for (const auto& h : cultures) {
            ResetEngineGlobals();
            testsupport::StartEngineWithDefaultSettings();
            testsupport::HandOverHistogram(h);
            benchmark::DoNotOptimize(testsupport::AutoFit().finalState);
        }
    }
}
BENCHMARK(BM_AutoFitRealRpeCultures)->Unit(benchmark::kMillisecond);
