// What the histogram renderers ask of parts of the program not built yet: the host link's result
// advise, the batch's and the all-documents passes that suppress painting, and the region
// objects' re-making and the annotations. Until those parts set
// them the entries are empty and skipped: a view then draws the histogram on its own.
#pragma once

#include <functional>

#include "platform/devicecontext.h"

class CTarlonDoc;
class CTarlonView;

struct RenderHooks {
    // The main frame's WM_DDE_POST_ADVISE: posted after every repaint of a fitted histogram, so
    // the host is told of the new "TEXT" result.
    std::function<void()> postDdeAdvise;
    // g_bBatchRunning and g_bModifyingAllDocs of the application: no painting while either is
    // set, because the global blocks may then belong to another analysis.
    std::function<bool()> batchRunning;
    std::function<bool()> modifyingAllDocs;
    // The region editing's re-making of the region objects from the region definitions, which
    // the gate and region windows' renderers ask for once a region changed under them
    // (g_bResync1PRegions, g_bResync2PRegions stay set until it is there).
    std::function<void(CTarlonView&, CTarlonDoc*)> sync1PRegionObjects;
    std::function<void(CTarlonView&, CTarlonDoc*)> sync2PRegionObjects;
    // The renderer of the annotation labels.
    std::function<void(CTarlonView&, platform::DeviceContext&, CTarlonDoc*, int weight)> drawAnnotations;
    // A picked annotation being moved: drawn at a channel and height with a raster operation.
    std::function<void(CTarlonView&, platform::DeviceContext&, CTarlonDoc*, float channel, float height, int rop)>
        drawAnnotationAtPosition;
    // The ghost state of a dragged annotation (start, moving, position).
    std::function<bool()> annotationGhostStart;
    std::function<bool()> annotationGhostMoving;
    std::function<void(float& x, float& y)> annotationGhostPosition;
};
RenderHooks& TheRenderHooks();
