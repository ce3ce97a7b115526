#include "app/enginecalls.h"

EngineCalls& Engine() {
    static EngineCalls calls;
    return calls;
}

void WireEngineCalls() {
    // Nothing of the list is in the build yet: the input driver and gate reader come with the
    // input engine, the statistics writers, the host record and the region fill with their
    // compute-engine units. Each is set here when it lands, e.g.
    //   Engine().CFILL_DDEDATA = &CFILL_DDEDATA;
}

void CallInputDriver(int16_t* menu, int16_t* choice, int16_t* done) {
    if (Engine().cInputDriver) Engine().cInputDriver(menu, choice, done);
}
void CallGateRead(int report) {
    if (Engine().cGateRead) Engine().cGateRead(report);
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
