// The arithmetic of the views' mouse handling, apart from any window: client pixels to map
// channels of a two-parameter plot, the boxes that hold the pointer inside a plot, the end of a
// projection line dragged to the map's edge, and the search of a map for the densest cell near a
// double-click. Every conversion computes in floating point and truncates toward zero.
#pragma once

#include <QPoint>

#include <cstdint>

namespace viewgeo {

// A client-pixel box (y grows downwards).
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

// The plot of an N x N map spans channels -m .. N + m (m = N / 10) across the client width W,
// and vertically the part of the client height above the band of B logical units under the plot
// (page height P logical units, client height H pixels).
struct Map2P {
    int n = 128;         // map size N
    int width = 0;       // client width W
    int height = 0;      // client height H
    double page = 0.0;   // logical page height P
    double band = 0.0;   // band height B
    int Margin() const { return n / 10; }
    int Span() const { return n + 2 * Margin(); }
    // The plot's logical height A and its height in pixels Hp.
    int PlotLogicalHeight() const;
    int PlotPixelHeight() const;
    // Channels of a client point (not limited to the map).
    int ChannelX(int x) const;
    int ChannelY(int y) const;
    // Client pixels of a channel (the reverse, truncated toward zero).
    int ClientX(int channel) const;
    int ClientY(int channel) const;
    // The box of channels 0 .. N in pixels; with fullHeight the whole client height stands for
    // the vertical span (a press in a gate window), else the plot's height above the band.
    Box PlotBox(bool fullHeight) const;
};

// The box of a one-parameter window of X full scale XF: margins of XF / 10 on each side,
// the same fractions of the client height vertically. An empty box (no clamp) while XF < 1 or the
// client area is empty.
Box OneParameterBox(int width, int height, int xFullScale);

// A point held inside a box: x = min(x, right), then left when not greater than left; y likewise.
// An empty box (right and bottom 0) leaves the point as it is.
QPoint ClampToBox(QPoint p, const Box& box);

// The end of a projection line moved to the map's edge in the direction of channel (cx, cy).
// While dragging (release false) a point left of or below the map leaves the end where it was; at
// the release a point left of the map ends at (0, N) and one below it at (N, 0). A point at
// (0, 0) gives no direction: the end stays. True when the end changed.
bool MoveProjectionEnd(int cx, int cy, int n, bool release, int& endX, int& endY);

// The densest cell of a 128-wide map near channel (cx, cy): rows max(cy - 10, 3) .. below
// min(N, cy + 10), columns max(cx - 10, 3) .. below min(N, cx + 10); the first cell strictly
// denser than the best so far wins. The start position (cx - 3, cy - 3) is kept inside the map;
// it is the answer when no searched cell holds an event. N is limited to 128.
QPoint DensestCellNear(const uint16_t* map128, int n, int cx, int cy);

// Y full scale steps of the Up and Down arrows: false when the scale may not change that way.
bool CanHalveYFullScale(int yFullScale);
bool CanDoubleYFullScale(int yFullScale);

}  // namespace viewgeo
