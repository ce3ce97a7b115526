/*
 * Keeps one table of engine entry points and sends the shell's calls through it. WireEngineCalls
 * fills the table with lambdas that call the global engine routines, and each Call function tests
 * its entry before using it, because invoking an empty std::function throws. Until the wiring has
 * run, those calls return without touching their arguments.
 */
#include "app/enginecalls.h"

#include "engine/choices.h"
#include "engine/hostrecord.h"
#include "engine/raster2p.h"
#include "engine/statfiles.h"
#include "input/gates.h"
#include "input/inputblocks.h"
#include "input/inputdriver.h"

// A function-local static is built on first use, so code running during static initialisation can
// already ask for the table.
EngineCalls& Engine() {
    static EngineCalls calls;
    return calls;
}

void WireEngineCalls() {
    auto& e = Engine();
    e.CFILL_DDEDATA = [] { ::CFILL_DDEDATA(); };
    // The flag, like the pointers of the two region entries below, is dropped here: the engine
    // routines are called without arguments.
    e.CSTORE_CYCLE_STATS = [](int) { ::CSTORE_CYCLE_STATS(); };
    e.CSTORE_REGION_STATS = [](const void*) { ::CSTORE_REGION_STATS(); };
    e.CSTORE_REGION2P_STATS = [](const void*) { ::CSTORE_REGION2P_STATS(); };
    e.CFILL_REGION2PMAP = [] { ::CFILL_REGION2PMAP(); };
    e.cInputDriver = [](int16_t* m, int16_t* c, int16_t* d) { ::cInputDriver(m, c, d); };
    e.SetSavedHistogramKind = [](int16_t kind) { cInputDescriptor_Saved.HistKind = kind; };
    // The compute labels read the input engine's gate-walk counters (a re-gate hands back to the
    // input engine, the linearization skips it) through this reader of the input's work copy.
    SetInputRunCountersReader([] {
        // Looked up each time the reader runs, so the copy holds the counters of that moment.
        const GateCounters& g = cGateCounters;
        return InputRunCounters{g.Regate, g.DnaRun, g.DnaIndex, g.DnaCount};
    });
}

void CallInputDriver(int16_t* menu, int16_t* choice, int16_t* done) {
    if (Engine().cInputDriver) Engine().cInputDriver(menu, choice, done);
}
void CallSetHistogramKind(int16_t kind) {
    if (Engine().SetSavedHistogramKind) Engine().SetSavedHistogramKind(kind);
}
void CallFillDdeData() {
    if (Engine().CFILL_DDEDATA) Engine().CFILL_DDEDATA();
}
void CallStoreCycleStats(int flag) {
    if (Engine().CSTORE_CYCLE_STATS) Engine().CSTORE_CYCLE_STATS(flag);
}
void CallStoreRegionStats(const void* arg) {
    if (Engine().CSTORE_REGION_STATS) Engine().CSTORE_REGION_STATS(arg);
}
void CallStoreRegion2PStats(const void* arg) {
    if (Engine().CSTORE_REGION2P_STATS) Engine().CSTORE_REGION2P_STATS(arg);
}
void CallFillRegion2PMap() {
    if (Engine().CFILL_REGION2PMAP) Engine().CFILL_REGION2PMAP();
}
