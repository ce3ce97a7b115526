// Two-parameter map benchmarks: one click of the shift dialog's arrows (the kept map stretched
// and shifted, its G0 peak located again) and one automatic Y alignment of the subtraction (the
// whole-channel and tenth-channel searches over a projection).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "input/map2p.h"

namespace {

// A G0/G1 and a G2/M population over a sparse background, as a DNA/BrdU map looks.
std::vector<uint16_t> CellMap() {
    std::vector<uint16_t> m(map2p::kMapCells);
    for (int y = 0; y < map2p::kMapSize; ++y)
        for (int x = 0; x < map2p::kMapSize; ++x) {
            const double g1 = 3000 * std::exp(-((x - 40.0) * (x - 40.0) + (y - 30.0) * (y - 30.0)) / 32.0);
            const double g2 = 900 * std::exp(-((x - 80.0) * (x - 80.0) + (y - 34.0) * (y - 34.0)) / 60.0);
            m[map2p::Cell(x, y)] = static_cast<uint16_t>(g1 + g2 + ((x * 7 + y * 13) % 5));
        }
    return m;
}

void BM_ShiftClick(benchmark::State& state) {
    const std::vector<uint16_t> kept = CellMap();
    std::vector<uint16_t> map(kept.size());
    for (auto _ : state) {
        map = kept;
        map2p::StretchAndShift(map.data(), 1.3f, 2.4f);
        map2p::PeakLocation pk;
        pk.xPeak = 52;
        pk.yPeak = 32;
        map2p::LocatePeak(map.data(), map2p::kMapSize, pk);
        benchmark::DoNotOptimize(pk.xMean);
    }
}
BENCHMARK(BM_ShiftClick)->Unit(benchmark::kMicrosecond);

void BM_AlignY(benchmark::State& state) {
    float ref[map2p::kMapSize] = {}, band[map2p::kMapSize] = {};
    for (int i = 0; i < map2p::kMapSize; ++i) {
        ref[i] = static_cast<float>(4000 * std::exp(-(i - 34.0) * (i - 34.0) / 18.0));
    }
    for (auto _ : state) {
        for (int i = 0; i < map2p::kMapSize; ++i) band[i] = static_cast<float>(2500 * std::exp(-(i - 29.6) * (i - 29.6) / 18.0));
        benchmark::DoNotOptimize(map2p::ScaleProjectionToTotal(ref, band));
    }
}
BENCHMARK(BM_AlignY)->Unit(benchmark::kMicrosecond);

}  // namespace
