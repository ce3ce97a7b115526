// The engine routines the shell calls that live in units not yet part of the build.
//
// Each entry carries the routine's own name and signature. An empty entry does nothing, so the
// shell builds and runs before the routine exists and tests put fakes in. When a routine lands
// in engine/ or input/, its entry is set to it once at start-up (WireEngineCalls) and the fakes
// stay for the tests.
#pragma once

#include <cstdint>
#include <functional>

struct EngineCalls {
    // Input engine: runs one (menu, choice) pair on the work blocks until it stops.
    std::function<void(int16_t* menu, int16_t* choice, int16_t* done)> cInputDriver;
    // Input engine: writes the histogram-kind short of cInputDescriptor_Saved (1 DNA histogram,
    // -1 one-parameter gate, -2 two-parameter map), from where the next engine call takes it.
    std::function<void(int16_t kind)> SetSavedHistogramKind;
    // Input engine: passes the held list-mode events through the active gates into cHistData.
    // Compute engine: fills cDdeData and the statistics-row values from the current fit.
    std::function<void()> CFILL_DDEDATA;
    // Compute engine: append one row to the cell-cycle statistics file (argument not used).
    std::function<void(int flag)> CSTORE_CYCLE_STATS;
    // Compute engine: append the one- and two-parameter region rows; the pointer is passed
    // through as the caller gave it.
    std::function<void(const void* arg)> CSTORE_REGION_STATS;
    std::function<void(const void* arg)> CSTORE_REGION2P_STATS;
    // Compute engine: rasterises cRegionPolygons.cVTXSTR into bit RegionBit of RegionMask2D.
    std::function<void()> CFILL_REGION2PMAP;
};

// The one table the shell calls through.
EngineCalls& Engine();

// Sets the entries to the engine routines that are part of the build. Run once at start-up.
void WireEngineCalls();

// The calls themselves: each runs its entry when set and does nothing otherwise.
void CallInputDriver(int16_t* menu, int16_t* choice, int16_t* done);
void CallSetHistogramKind(int16_t kind);
void CallFillDdeData();
void CallStoreCycleStats(int flag);
void CallStoreRegionStats(const void* arg);
void CallStoreRegion2PStats(const void* arg);
void CallFillRegion2PMap();
