#include "app/frames.h"

namespace {
constexpr int kExtentHimetric = 3000;
}

bool CTarlonSrvrItem::OnDraw(platform::DeviceContext& dc, QSize& size) const {
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(kExtentHimetric, kExtentHimetric);
    size = QSize(kExtentHimetric, kExtentHimetric);
    // The first embedded client item would be drawn into (10, 10)-(1010, 1010); there are none.
    return true;
}
