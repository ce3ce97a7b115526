// A rectangle as the drawing code keeps it: four edges, no width/height convention. In logical
// coordinates y grows upwards, so a well-formed rectangle there has top above bottom.
#pragma once

#include <QPoint>
#include <QRect>

#include <algorithm>

namespace platform {

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    void InflateRect(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // The rectangle as a QRect with the same edges (QRect::right() is the right edge here).
    QRect ToQRect() const {
        QRect r;
        r.setCoords(left, top, right, bottom);
        return r;
    }
    bool operator==(const CRect&) const = default;
};

}  // namespace platform
