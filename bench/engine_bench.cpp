// Engine benchmarks. Speed is measured here, never asserted by a test.
#include <benchmark/benchmark.h>

#include "engine/blocks.h"
#include "engine/driver.h"

// One driver call that runs no label: the float/double round trip of the two curves that
// every engine call pays.
static void BM_DriverRoundTrip(benchmark::State& state) {
    CINIT_COMPUTE();
    for (auto _ : state) {
        int16_t menu = 3, choice = 1, done = 0;
        CRUN_COMPUTE(&menu, &choice, &done);
        benchmark::DoNotOptimize(FitCurve(1));
    }
}
BENCHMARK(BM_DriverRoundTrip);
