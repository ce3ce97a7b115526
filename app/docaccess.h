// What the shell's engine services need of the analysis documents: the active document and the
// block copies a document keeps. The document layer fills the two entries when it is built;
// until then there is no active document.
#pragma once

#include <functional>

#include "engine/blocks.h"

class CTarlonDoc;

// Pointers into one document's own block copies; a null entry is a copy the document lacks.
struct DocBlockCopies {
    PeakParams* peakParams = nullptr;
    AnalysisVars* analysisVars = nullptr;
    DataVars* dataVars = nullptr;
    ExcludeRegions* excludeRegions = nullptr;
    ModelSets* modelSets = nullptr;
    // The document's two-parameter region polygons (one record per region) and its region mask,
    // whose RegionBit names the current region.
    VtxStr* region2PPolygons = nullptr;
    int region2PCount = 0;
    RegionMask* region2PMask = nullptr;
};

struct DocumentAccess {
    // The document of the active child window, or null.
    std::function<CTarlonDoc*()> activeDocument;
    // The block copies of a document.
    std::function<DocBlockCopies(CTarlonDoc*)> blocksOf;
};

DocumentAccess& Documents();
