// Gate pass benchmark: 1,000,000 events in the event store, two range gates and one region gate
// in front of the DNA histogram (the re-gate a gate window sends for every change of a gate).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "input/gates.h"
#include "input/inputblocks.h"
#include "input/inputdriver.h"

namespace {

constexpr int kEvents = 1000000;

// Slots 0 (FSC), 1 (SSC) and 2 (DNA), range 1024, with their 128-scaled copies.
void FillStore() {
    cFreeDynamic_Ydat();
    InputDescriptor& d = cInputDescriptor;
    d.EventCount = kEvents;
    std::mt19937 rng(5);
    std::normal_distribution<double> g1(200.0, 8.0), g2(400.0, 12.0), scatter(500.0, 120.0);
    const char* names[] = {"FSC", "SSC", "DNA"};
    for (int p = 0; p < 3; ++p) {
        d.ParameterRange[p] = 1024;
        TextCopy(d.ParameterName[p], names[p]);
        int32_t* v = EventStoreAllocate(p, kEvents);
        int32_t* s = EventStoreAllocate128(p, kEvents);
        for (int e = 0; e < kEvents; ++e) {
            const double x = p == 2 ? ((e % 5 == 0) ? g2(rng) : g1(rng)) : scatter(rng);
            v[e] = static_cast<int32_t>(std::clamp(x, 0.0, 1023.0));
        }
        EventStoreScale128(v, s, kEvents, 8);
    }
}

void BM_GateOneMillionEvents(benchmark::State& state) {
    FillStore();
    InputDescriptor& d = cInputDescriptor;
    d.HistKind = 1;
    d.HistParameter = 2;
    cDataFileInfo.DataDims = 1;
    // Range gates on FSC and SSC, and a region over the FSC/SSC map (a square of its middle).
    d.GateOn[0] = d.GateOn[1] = 1;
    d.GateNumber[0] = 1;
    d.GateNumber[1] = 2;
    d.GateParam[0] = 0;
    d.GateParam[1] = 1;
    d.GateLow[0] = d.GateLow[1] = 200;
    d.GateHigh[0] = d.GateHigh[1] = 900;
    d.RegionGateOn[0] = 1;
    d.RegionGateNumber[0] = 3;
    d.RegionGateX[0] = 0;
    d.RegionGateY[0] = 1;
    for (int y = 32; y < 96; ++y)
        for (int x = 32; x < 96; ++x) RegionMask2D.Mask[y * 128 + x] |= 1;
    for (auto _ : state) {
        cGateRead(0);
        benchmark::DoNotOptimize(RawHistogram(101));
    }
    if (cHistData.HistTotal <= 0 || cHistData.HistTotal >= kEvents) state.SkipWithError("gates did not select");
    state.counters["passed"] = cHistData.HistTotal;
    state.counters["events/s"] = benchmark::Counter(kEvents, benchmark::Counter::kIsIterationInvariantRate);
    // The gates and the region stay behind for no other benchmark.
    cFreeDynamic_Ydat();
    cResetGates();
    d.GateOn[16] = 0;
    for (auto& cell : RegionMask2D.Mask) cell = 0;
}
BENCHMARK(BM_GateOneMillionEvents)->Unit(benchmark::kMillisecond);

}  // namespace
