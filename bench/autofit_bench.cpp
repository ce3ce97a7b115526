// AutoFit as F7 runs it on the engine (detection, background fit, fit, then the confidence
// models), from a fresh engine and the hand-over of a generated 256-channel histogram to the page.
#include <benchmark/benchmark.h>

#include "engine/blocks.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

// One clean diploid (G1 at 50, CV 3 %, G2/M-rich) whose events are 20 % aggregates, 40 % of them
// triplets, over 10 % debris: the sample whose doublets and triplets lie where a tetraploid would.
static testsupport::SyntheticHistogram HeavyAggregates() {
    testsupport::HistogramSpec shape;
    shape.totalEvents = 20000;
    shape.debrisFraction = 0.1;
    shape.aggregateFraction = 0.2;
    shape.tripletShare = 0.4;
    shape.seed = 31;
    shape.populations = {testsupport::Population{.g1Mean = 50, .cv = 3.0, .pctG1 = 45, .pctS = 25, .pctG2 = 30}};
    return testsupport::MakeHistogram(shape);
}

static void BM_AutoFitDiploidWithHeavyAggregates(benchmark::State& state) {
    const auto h = HeavyAggregates();
    for (auto _ : state) {
        testsupport::StartEngineWithDefaultSettings();
        testsupport::HandOverHistogram(h);
        benchmark::DoNotOptimize(testsupport::AutoFit().finalState);
    }
}
BENCHMARK(BM_AutoFitDiploidWithHeavyAggregates)->Unit(benchmark::kMillisecond);
