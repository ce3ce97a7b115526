// What the histogram renderers ask of the application above them: the host link's result advise
// and the all-documents pass that suppresses painting. Start-up sets both (a test checks it); a
// view made without the application (a test's) skips an empty entry and draws on its own.
#pragma once

#include <functional>

#include "platform/devicecontext.h"

class CTarlonDoc;
class CTarlonView;

struct RenderHooks {
    // The main frame's WM_DDE_POST_ADVISE: posted after every repaint of a fitted histogram, so
    // the host is told of the new "TEXT" result.
    std::function<void()> postDdeAdvise;
    // g_bModifyingAllDocs of the application: no painting while its pass over all documents
    // dispatches messages, because the global blocks may then belong to another analysis. A batch
    // does not stop the painting: every file's window is drawn from its own document as it opens,
    // and the batch's pictures and prints draw through the same renderers.
    std::function<bool()> modifyingAllDocs;
};
RenderHooks& TheRenderHooks();
