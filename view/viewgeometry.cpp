/*
 * Pixel-to-channel conversions scale a client position by the map's span and then subtract the
 * margin; the reverse adds the margin first. Vertical ones also flip the axis, since channels grow
 * upwards and pixels downwards. The boxes use the same proportions, so a clamped point converts to
 * a channel on the map or at its edge. Nothing here keeps state: results depend on the arguments
 * and the Map2P fields alone.
 */
#include "view/viewgeometry.h"

#include <algorithm>

namespace viewgeo {

int Map2P::PlotLogicalHeight() const { return static_cast<int>(page - band); }

int Map2P::PlotPixelHeight() const {
    if (page <= 0.0) return 0;
    return static_cast<int>(height / page * (page - band));
}

int Map2P::ChannelX(int x) const {
    if (width <= 0) return -Margin();
    // With n = 128 the margin is 12 and the span 152; at width 1520, x = 111 gives -0.9, which
    // truncates to channel 0, not -1.
    return static_cast<int>(static_cast<double>(x) / width * Span() - Margin());
}

int Map2P::ChannelY(int y) const {
    const int a = PlotLogicalHeight();
    const int hp = PlotPixelHeight();
    // A window too small to hold a plot has no channel under the pointer.
    if (a <= 0 || hp <= 0) return -Margin();
    // Height above the plot's bottom, cut to whole logical units before scaling: y = 0 gives a,
    // and y = hp gives 0.
    const int above = static_cast<int>(a - static_cast<double>(a) * y / hp);
    return static_cast<int>(static_cast<double>(above) / a * Span() - Margin());
}

int Map2P::ClientX(int channel) const {
    return static_cast<int>(static_cast<double>(channel + Margin()) / Span() * width);
}

int Map2P::ClientY(int channel) const {
    return static_cast<int>((1.0 - static_cast<double>(channel + Margin()) / Span()) * PlotPixelHeight());
}

Box Map2P::PlotBox(bool fullHeight) const {
    const double s = Span();
    const double h = fullHeight ? height : PlotPixelHeight();
    const int m = Margin();
    return {static_cast<int>(width / s * m), static_cast<int>(h / s * m), static_cast<int>(width / s * (n + m)),
            static_cast<int>(h / s * (n + m))};
}

Box OneParameterBox(int width, int height, int xFullScale) {
    if (xFullScale < 1 || width <= 0 || height <= 0) return {};
    const int m = xFullScale / 10;
    const double s = xFullScale + 2 * m;
    return {static_cast<int>(width / s * m), static_cast<int>(height / s * m),
            static_cast<int>(width / s * (xFullScale + m)), static_cast<int>(height / s * (xFullScale + m))};
}

QPoint ClampToBox(QPoint p, const Box& box) {
    if (box.right <= 0 && box.bottom <= 0) return p;
    int x = std::min(p.x(), box.right);
    // The left edge is applied last, so it wins if the box is inverted.
    if (x <= box.left) x = box.left;
    int y = std::min(p.y(), box.bottom);
    if (y <= box.top) y = box.top;
    return {x, y};
}

bool MoveProjectionEnd(int cx, int cy, int n, bool release, int& endX, int& endY) {
    if (cx >= 0 && cy >= 0) {
        if (cx == 0 && cy == 0) return false;  // no direction
        // The larger coordinate is the divisor, so it cannot be zero here; (100, 50) with n = 128
        // ends at (128, 64).
        if (cx >= cy) {
            endX = n;
            endY = n * cy / cx;
        } else {
            endY = n;
            endX = n * cx / cy;
        }
        return true;
    }
    if (!release) return false;
    // A point both left of and below the map counts as left.
    if (cx < 0) {
        endX = 0;
        endY = n;
    } else {
        endX = n;
        endY = 0;
    }
    return true;
}

QPoint DensestCellNear(const uint16_t* map128, int n, int cx, int cy) {
    n = std::clamp(n, 1, 128);
    QPoint best(std::clamp(cx - 3, 0, n - 1), std::clamp(cy - 3, 0, n - 1));
    if (!map128) return best;
    int bestCount = 0;
    for (int y = std::max(cy - 10, 3); y < std::min(n, cy + 10); ++y) {
        for (int x = std::max(cx - 10, 3); x < std::min(n, cx + 10); ++x) {
            // The row stride stays 128 even when n is smaller.
            const int count = map128[y * 128 + x];
            if (count > bestCount) {
                bestCount = count;
                best = QPoint(x, y);
            }
        }
    }
    return best;
}

bool CanHalveYFullScale(int yFullScale) { return yFullScale >= 16; }
// The largest doubled scale is 536870912, which still fits a 32-bit int.
bool CanDoubleYFullScale(int yFullScale) { return yFullScale <= 268435456; }

}  // namespace viewgeo
