// One whole one-cycle fit with the background fit, of a generated 256-channel histogram, from the
// hand-over at label 110 to the last step, as the AutoFit command drives it.
#include <benchmark/benchmark.h>

#include "engine/blocks.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

// A generated 256-channel histogram of one cycle with debris and aggregates.
static testsupport::SyntheticHistogram BenchHistogram() {
    testsupport::HistogramSpec shape;
    shape.channels = 256;
    shape.totalEvents = 20000;
    shape.debrisFraction = 0.1;
    shape.aggregateFraction = 0.03;
    shape.seed = 21;
    return testsupport::MakeHistogram(shape);
}

static void BM_WholeOneCycleFitWithBackground(benchmark::State& state) {
    const auto h = BenchHistogram();
    double steps = 0;
    for (auto _ : state) {
        testsupport::StartEngineWithDefaultSettings();
        testsupport::HandOverHistogram(h);
        cModelSelect.lgAutomatic = 1;
        states = 639;
        testsupport::SendPair(99, 1);  // detection, background fit, first step
        while (states == 1583) {
            testsupport::SendPair(7, 1);
            steps += 1;
        }
        testsupport::SendPair(7, 1);  // statistics, texts, curves
        benchmark::DoNotOptimize(cAnalysisVars.dblDipPctS);
    }
    state.counters["steps_per_fit"] = benchmark::Counter(steps / static_cast<double>(state.iterations()));
    state.counters["fits_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeOneCycleFitWithBackground)->Unit(benchmark::kMicrosecond);

// The 1 Cycle command (F9) on the same histogram, without the background fit: the model chosen,
// the fit stepped to its end.
static void BM_WholeOneCycleCommandFit(benchmark::State& state) {
    const auto h = BenchHistogram();
    double steps = 0;
    for (auto _ : state) {
        testsupport::StartEngineWithDefaultSettings();
        testsupport::HandOverHistogram(h);
        steps += testsupport::FitModel(1).steps;
        benchmark::DoNotOptimize(cAnalysisVars.dblDipPctS);
    }
    state.counters["steps_per_fit"] = benchmark::Counter(steps / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WholeOneCycleCommandFit)->Unit(benchmark::kMicrosecond);
