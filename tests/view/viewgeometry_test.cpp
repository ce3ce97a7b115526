// The arithmetic of the views' mouse handling, apart from any window.
#include <gtest/gtest.h>

#include <vector>

#include "view/viewgeometry.h"

using viewgeo::Box;
using viewgeo::Map2P;

// A 128-channel map in a 780 x 600 window on a 14400 x 10800 page with a 1800-unit band: the plot
// spans channels -12 .. 140 (152 channels) across the width and 5/6 of the height.
TEST(ViewGeometry, TwoParameterClientPointsToChannels) {
    const Map2P map{128, 760, 600, 10800.0, 1800.0};
    EXPECT_EQ(map.Margin(), 12);
    EXPECT_EQ(map.PlotPixelHeight(), 500);
    struct Case {
        int x, y, cx, cy;
    };
    for (const Case& c : {Case{0, 500, -12, -12}, Case{60, 0, 0, 140}, Case{700, 250, 128, 64},
                          Case{380, 125, 64, 102}, Case{759, 499, 139, -11}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(map.ChannelX(c.x), c.cx);
        EXPECT_EQ(map.ChannelY(c.y), c.cy);
    }
    // The box of channels 0..128; a gate window's press box spans the whole height.
    EXPECT_EQ(map.PlotBox(false), (Box{60, 39, 700, 460}));
    EXPECT_EQ(map.PlotBox(true), (Box{60, 47, 700, 552}));
    // No plot (a window without height, a band filling the page): no channel, no division by 0.
    EXPECT_EQ((Map2P{128, 760, 0, 10800.0, 1800.0}.ChannelY(10)), -12);
    EXPECT_EQ((Map2P{128, 760, 600, 1800.0, 1800.0}.ChannelY(10)), -12);
    EXPECT_EQ((Map2P{128, 0, 600, 10800.0, 0.0}.ChannelX(10)), -12);
}

TEST(ViewGeometry, PointsAreHeldInsideTheBoxes) {
    // X full scale 256: margins of 25 channels, 306 across.
    const Box box = viewgeo::OneParameterBox(800, 600, 256);
    EXPECT_EQ(box, (Box{65, 49, 734, 550}));
    struct Case {
        QPoint in, out;
    };
    for (const Case& c : {Case{{300, 300}, {300, 300}}, Case{{900, 300}, {734, 300}}, Case{{-40, 700}, {65, 550}},
                          Case{{65, 49}, {65, 49}}, Case{{10, 10}, {65, 49}}}) {
        EXPECT_EQ(viewgeo::ClampToBox(c.in, box), c.out) << c.in.x() << "," << c.in.y();
    }
    // No scale yet, or no client area: no box, and the point stays where it is.
    EXPECT_EQ(viewgeo::OneParameterBox(800, 600, 0), Box{});
    EXPECT_EQ(viewgeo::ClampToBox(QPoint(900, -5), viewgeo::OneParameterBox(0, 600, 256)), QPoint(900, -5));
}

// The projection line's end goes to the map's edge in the pointer's direction; left of the map
// it ends at (0, N) and below it at (N, 0), but only at the release. A pointer at channel (0, 0)
// gives no direction: the end stays where it was.
TEST(ViewGeometry, ProjectionEndMovesToTheMapEdge) {
    struct Case {
        int cx, cy;
        bool release;
        bool moved;
        int x, y;
    };
    const Case cases[] = {
        {64, 32, false, true, 128, 64},  {32, 64, false, true, 64, 128},  {50, 50, false, true, 128, 128},
        {100, 0, false, true, 128, 0},   {0, 100, false, true, 0, 128},   {-5, 40, false, false, 7, 9},
        {-5, 40, true, true, 0, 128},    {40, -5, true, true, 128, 0},    {-5, -5, true, true, 0, 128},
        {0, 0, false, false, 7, 9},      {0, 0, true, false, 7, 9},       {3, 1, true, true, 128, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << (c.release ? " release" : " drag"));
        int x = 7, y = 9;
        EXPECT_EQ(viewgeo::MoveProjectionEnd(c.cx, c.cy, 128, c.release, x, y), c.moved);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// The new G0 search looks only at rows and columns 3 and up, below the map size and below
// 10 channels past the double-click; the first of equal maxima (row by row) wins.
TEST(ViewGeometry, NewG0SearchFindsTheDensestCellNearTheClick) {
    std::vector<uint16_t> map(128 * 128, 0);
    const auto at = [&map](int x, int y) -> uint16_t& { return map[static_cast<std::size_t>(y * 128 + x)]; };
    at(2, 2) = 900;    // below the searched rows and columns
    at(5, 6) = 40;
    at(9, 6) = 70;
    at(4, 8) = 70;     // as dense as (9, 6) but in a later row
    at(20, 20) = 500;  // 10 channels past the click: outside
    EXPECT_EQ(viewgeo::DensestCellNear(map.data(), 128, 10, 10), QPoint(9, 6));
    // Nothing near the click: the start position three channels below and left of it, kept in the
    // map even where the click lies at its edge.
    EXPECT_EQ(viewgeo::DensestCellNear(map.data(), 128, 60, 60), QPoint(57, 57));
    EXPECT_EQ(viewgeo::DensestCellNear(map.data(), 128, 1, 100), QPoint(0, 97));
    EXPECT_EQ(viewgeo::DensestCellNear(map.data(), 64, 200, 300), QPoint(63, 63));
    // A smaller map stops the search at its size.
    at(62, 62) = 9;
    at(64, 64) = 99;
    EXPECT_EQ(viewgeo::DensestCellNear(map.data(), 64, 60, 60), QPoint(62, 62));
}

TEST(ViewGeometry, YScaleStepsStopAtTheirLimits) {
    EXPECT_TRUE(viewgeo::CanHalveYFullScale(16));
    EXPECT_FALSE(viewgeo::CanHalveYFullScale(15));
    EXPECT_TRUE(viewgeo::CanDoubleYFullScale(268435456));
    EXPECT_FALSE(viewgeo::CanDoubleYFullScale(268435457));
}
