// The frames of the document template and the picture of an embedded document.
//
// Every analysis window is a platform::CChildFrame with the framework's defaults (the template
// makes it; it has no members of its own). Object embedding does not exist on Linux, so there is
// no in-place frame window; its toolbar keeps its table (res::Toolbar(res::IDR_SRVR_INPLACE)).
// What stays of the server item is the size and the drawing of the picture a container would
// show for an embedded document.
#pragma once

#include <QSize>

#include "platform/devicecontext.h"

class CTarlonDoc;

// Aspects of a picture request.
enum DrawAspect : int {
    DVASPECT_CONTENT = 1,
    DVASPECT_THUMBNAIL = 2,
    DVASPECT_ICON = 4,
    DVASPECT_DOCPRINT = 8,
};

class CTarlonSrvrItem {
public:
    explicit CTarlonSrvrItem(CTarlonDoc* doc) : doc_(doc) {}

    CTarlonDoc* GetDocument() const { return doc_; }


    // Draws the picture into a context: a 3000 by 3000 logical window at (0, 0), and in it the
    // document's first embedded item at (10, 10)-(1010, 1010). Documents here embed no items,
    // so the picture stays empty. Always true.
    bool OnDraw(platform::DeviceContext& dc, QSize& size) const;

private:
    CTarlonDoc* doc_;
};
