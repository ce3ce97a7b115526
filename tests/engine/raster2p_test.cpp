/*
 * Fills polygon regions into the shared 128 by 128 map and checks single cells. Each test stores a
 * polygon, picks the bit that stands for the region and runs the fill, which clears that bit over
 * the whole map before setting it inside the polygon. Polygon and map are globals that outlive a
 * test, so both inputs must be set before each fill.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "engine/blocks.h"
#include "engine/raster2p.h"

namespace {

// Vertices are stored from index 1, and the list must repeat its first point to close the outline;
// the count includes that closing point.
void SetPolygon(std::initializer_list<std::pair<int, int>> pts) {
    auto& v = cRegionPolygons.cVTXSTR;
    int i = 0;
    for (auto [x, y] : pts) {
        ++i;
        v.X(i) = static_cast<int16_t>(x);
        v.Y(i) = static_cast<int16_t>(y);
    }
    v.K_Vtxs = static_cast<int16_t>(i);
}

// Row and column count from 0, row by row. The shift also works for bit 15, because a negative
// cell is sign extended and the mask keeps one bit.
bool Has(int row, int col, int bit) { return (RegionMask2D.Mask[row * 128 + col] >> bit) & 1; }

TEST(RegionRaster, RectangleCoversOneColumnMoreOnTheRight) {
    SetPolygon({{10, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}});
    RegionMask2D.RegionBit = 3;
    CFILL_REGION2PMAP();
    for (int row = 0; row < 128; ++row)
        for (int col = 0; col < 128; ++col) {
            // Vertex coordinates count from 1 and cells from 0, so y 20..40 fills rows 19..39. x
            // 10..30 would be columns 9..29, and the fill adds column 30.
            const bool inside = row >= 19 && row <= 39 && col >= 9 && col <= 30;
            ASSERT_EQ(Has(row, col, 3), inside) << "row " << row << " col " << col;
        }
}

TEST(RegionRaster, ConcavePolygonLeavesItsNotchEmpty) {
    // A U: the notch between x 20 and 30 opens upwards from y 20.
    SetPolygon({{10, 10}, {40, 10}, {40, 40}, {30, 40}, {30, 20}, {20, 20}, {20, 40}, {10, 40}, {10, 10}});
    RegionMask2D.RegionBit = 0;
    CFILL_REGION2PMAP();
    EXPECT_TRUE(Has(14, 24, 0));   // below the notch: the U's base
    EXPECT_TRUE(Has(29, 14, 0));   // left arm
    EXPECT_TRUE(Has(29, 35, 0));   // right arm
    EXPECT_FALSE(Has(29, 24, 0));  // inside the notch
    EXPECT_FALSE(Has(45, 24, 0));  // above the U
    EXPECT_FALSE(Has(29, 5, 0));   // left of it
}

TEST(RegionRaster, PolygonAtTheMapEdgeIsClampedToTheMap) {
    SetPolygon({{-20, -5}, {200, -5}, {200, 300}, {-20, 300}, {-20, -5}});
    RegionMask2D.RegionBit = 15;  // the sign bit of the short cells
    CFILL_REGION2PMAP();
    for (int row : {0, 64, 127})
        for (int col : {0, 64, 127}) EXPECT_TRUE(Has(row, col, 15)) << row << "," << col;
    EXPECT_LT(RegionMask2D.Mask[0], 0);
}

TEST(RegionRaster, OtherRegionsBitsSurviveAndTheBitIsClearedFirst) {
    for (auto& c : RegionMask2D.Mask) c = 0x0005;  // regions 0 and 2 everywhere
    SetPolygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
    RegionMask2D.RegionBit = 2;
    CFILL_REGION2PMAP();
    EXPECT_EQ(RegionMask2D.Mask[15 * 128 + 15], 0x0005);  // inside: bit 2 set again
    EXPECT_EQ(RegionMask2D.Mask[100 * 128 + 100], 0x0001);  // outside: only bit 2 cleared
}

TEST(RegionRaster, DegenerateAndOversizedPolygonsOnlyClearTheBit) {
    // Counts of 0 and 1 are too few for an outline and 151 is one above the limit of 150. The
    // planted 0x0002 is the region's own bit, so the cells must drop to 0.
    for (int k : {0, 1, 151, 32767}) {
        for (auto& c : RegionMask2D.Mask) c = 0x0002;
        cRegionPolygons.cVTXSTR.K_Vtxs = static_cast<int16_t>(k);
        RegionMask2D.RegionBit = 1;
        CFILL_REGION2PMAP();
        for (auto c : RegionMask2D.Mask) ASSERT_EQ(c, 0) << k;
    }
}

TEST(RegionRaster, CombWithManyCrossingsFillsItsTeethOnly) {
    // A comb whose 37 teeth cross scan line 50 74 times.
    auto& v = cRegionPolygons.cVTXSTR;
    // 37 teeth of 4 vertices are 148, and the two closing points bring the outline to exactly the
    // limit of 150. The last teeth start beyond x 128, off the map.
    int n = 0;
    for (int t = 0; t < 37; ++t) {
        const int x = 1 + t * 4;
        v.X(++n) = static_cast<int16_t>(x);     v.Y(n) = 10;
        v.X(++n) = static_cast<int16_t>(x);     v.Y(n) = 100;
        v.X(++n) = static_cast<int16_t>(x + 1); v.Y(n) = 100;
        v.X(++n) = static_cast<int16_t>(x + 1); v.Y(n) = 10;
    }
    v.X(++n) = 1;
    v.Y(n) = 5;
    v.X(++n) = v.X(1);
    v.Y(n) = v.Y(1);
    v.K_Vtxs = static_cast<int16_t>(n);
    ASSERT_LE(n, 150);
    RegionMask2D.RegionBit = 4;
    CFILL_REGION2PMAP();
    EXPECT_TRUE(Has(49, 0, 4));   // first tooth: columns 0..2
    EXPECT_TRUE(Has(49, 2, 4));
    EXPECT_FALSE(Has(49, 3, 4));  // gap before the second tooth
    EXPECT_TRUE(Has(49, 4, 4));
}

}  // namespace
