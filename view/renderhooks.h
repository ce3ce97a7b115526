// What the histogram renderers ask of parts of the program not built yet: the host link's result
// advise and the batch's and the all-documents passes that suppress painting. Until those parts set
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
};
RenderHooks& TheRenderHooks();
