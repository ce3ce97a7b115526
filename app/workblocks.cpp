#include "app/workblocks.h"

#include <array>
#include <cstring>

#include "engine/blocks.h"
#include "input/inputblocks.h"

namespace {

#define PAIR(work) WorkBlockPair{#work, &work##_Saved, &work, sizeof(work)}

// Each pair is copied whole, byte for byte. The blocks used directly by the engines without a
// work copy (DataFileValid, FitPassFlags, cRunControl, cShowFlags) are not in the list.
const std::array kPairs{
    PAIR(cConfidenceLogic),  //  1
    PAIR(cModelSelect),      //  2
    PAIR(cCurveArrays),      //  3
    PAIR(cBkgParams),        //  4
    PAIR(cFlagChars),        //  5
    PAIR(cMenuPermission),   //  6
    PAIR(cCurveSelect),      //  7
    PAIR(cRegionStats),      //  8
    PAIR(cRegionPolygons),   //  9
    PAIR(cCycleStats),       // 10
    PAIR(cFitMisc),          // 11
    PAIR(cModelSets),        // 12
    PAIR(cFitArrays),        // 13
    PAIR(cFitOptions),       // 14
    PAIR(cAnalysisVars),     // 15
    PAIR(cScaleFlags),       // 16
    PAIR(cTicFlags),         // 17
    PAIR(cModelStats),       // 18
    PAIR(cPeakMarks),        // 19
    PAIR(cAnalysisRange),    // 20
    PAIR(cExcludeRegions),   // 21
    PAIR(cModelExtras),      // 22
    PAIR(cDataVars),         // 23
    PAIR(cBatchInfo),        // 24
    PAIR(cPanelColors),      // 25
    PAIR(cHistStats),        // 26
    PAIR(cGateCounters),     // 27
    PAIR(DataFileNameRec),   // 28 DataFileName
    PAIR(cInputFlags),       // 29
    PAIR(cHistData),         // 30
    PAIR(cStateWord),        // 31 states with lgContinue
    PAIR(cDataFileInfo),     // 32
    PAIR(cResultBlock),      // 33
    PAIR(cPeakParams),       // 34
    PAIR(cFitParams),        // 35
    PAIR(cSampleTexts),      // 36
    PAIR(cFitWeights),       // 37
    PAIR(cInputDescriptor),  // 38
    PAIR(cSoftParams),       // 39
    PAIR(cStatFileNames),    // 40
    PAIR(cGateWindowFlag),   // 41
    PAIR(RegionMask2D),      // 42
};

#undef PAIR

}  // namespace

// test seam: the work/saved block pairs, for inspection
std::span<const WorkBlockPair> WorkBlockPairs() { return kPairs; }

void CopySavedToWork() {
    for (const WorkBlockPair& p : kPairs) std::memcpy(p.work, p.saved, p.size);
}

void CopyWorkToSaved() {
    for (const WorkBlockPair& p : kPairs) std::memcpy(p.saved, p.work, p.size);
}
