// The document's region list (Add, Remove, ObjectAt) and the statistics of its one- and
// two-parameter regions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "view/drawobj.h"

using platform::CRect;

namespace {

class RegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bSuppressSavePrompt = 0;
        g_bDrawingGate = 0;
        TarlonApp().m_bRestoringRegions = 0;
    }
    std::unique_ptr<CTarlonDoc> Make(int mode) {
        g_nNewDocMode = mode;
        auto d = std::make_unique<CTarlonDoc>();
        d->m_bAutoDelete = false;
        return d;
    }
    // Raw counts by channel.
    static void SetRaw(CTarlonDoc& d, std::initializer_list<std::pair<int, float>> counts) {
        auto& curve = d.m_pResultBlock->Curve[kRawHistogram];
        for (int c = 1; c <= kChannels; ++c) curve(c) = 0.0f;
        for (const auto& [channel, count] : counts) curve(channel + 1) = count;
    }
    static void SetRange(CTarlonDoc& d, int slot, int lo, int hi) {
        d.m_pRegionStats->R1LowChan[slot] = lo;
        d.m_pRegionStats->R1HighChan[slot] = hi;
    }
    platform::ScriptedMessageBoxes boxes;
};

}  // namespace

// Channels 40..60 of a histogram with 10 events at channel 50 and 5 at 45 and 55.
TEST_F(RegionTest, OneParameterStatisticsOfAKnownPeak) {
    auto d = Make(kMode1PRegion);
    d->m_nXFullScale = 256;
    SetRaw(*d, {{45, 5}, {50, 10}, {55, 5}, {200, 20}});
    SetRange(*d, 3, 40, 60);
    d->Get_P1Region_Stats(3);
    const RegionStats& s = *d->m_pRegionStats;
    EXPECT_EQ(s.R1Count[3], 20);
    EXPECT_EQ(s.R1Peak[3], 50);
    EXPECT_FLOAT_EQ(s.R1Mean[3], 50.0f);
    EXPECT_FLOAT_EQ(s.R1Median[3], 50.0f);
    EXPECT_NEAR(s.R1SD[3], 3.5355f, 1e-4);
    EXPECT_NEAR(s.R1CV[3], 7.0711f, 1e-3);
    EXPECT_NEAR(s.R1CVhm[3], 0.852f, 1e-4);
    EXPECT_FLOAT_EQ(s.R1PctTot[3], 50.0f);
}

// Ranges are held to the plotted channels; crossings that are not there take the range ends;
// an empty region and a region at channel 0 give zeros, never a division by zero.
TEST_F(RegionTest, OneParameterEdgesAndEmptyRegions) {
    auto d = Make(kMode1PRegion);
    d->m_nXFullScale = 100;
    const RegionStats& s = *d->m_pRegionStats;

    // A peak in channel 0 from a negative low channel: no left crossing (d = 1).
    SetRaw(*d, {{0, 8}, {1, 2}});
    SetRange(*d, 1, -5, 3);
    d->Get_P1Region_Stats(1);
    EXPECT_EQ(s.R1Count[1], 10);
    EXPECT_EQ(s.R1Peak[1], 0);
    EXPECT_FLOAT_EQ(s.R1Mean[1], 0.2f);
    // Right crossing: channel 1 (2 <= 4): o = 1 + (4 - 2) / (2 - 8); (o - 1) / mean x 42.6.
    EXPECT_NEAR(s.R1CVhm[1], (1.0f + 2.0f / -6.0f - 1.0f) / 0.2f * 42.6f, 1e-3);

    // Only channel 0: mean 0, the CVs are 0 rather than infinite.
    SetRaw(*d, {{0, 8}});
    d->Get_P1Region_Stats(1);
    EXPECT_FLOAT_EQ(s.R1Mean[1], 0.0f);
    EXPECT_FLOAT_EQ(s.R1CV[1], 0.0f);
    EXPECT_FLOAT_EQ(s.R1CVhm[1], 0.0f);
    EXPECT_TRUE(std::isfinite(s.R1SD[1]));

    // A peak in the last plotted channel of a range reaching beyond the plot: o = n.
    SetRaw(*d, {{98, 3}, {99, 9}});
    SetRange(*d, 2, 90, 400);
    d->Get_P1Region_Stats(2);
    EXPECT_EQ(s.R1Peak[2], 99);
    EXPECT_EQ(s.R1Count[2], 12);

    // Empty: count 0, all statistics 0, the slot stays in use.
    SetRange(*d, 4, 10, 20);
    d->m_pRegionStats->R1Mean[4] = 33.0f;
    d->Get_P1Region_Stats(4);
    EXPECT_EQ(s.R1Count[4], 0);
    EXPECT_FLOAT_EQ(s.R1Mean[4], 0.0f);
    EXPECT_FLOAT_EQ(s.R1PctTot[4], 0.0f);

    // Outside 0..15, or wholly beyond the plot on either side: nothing changes.
    SetRaw(*d, {{5, 4}, {99, 9}});
    SetRange(*d, 5, -9, -2);
    SetRange(*d, 6, 100, 140);
    for (int slot : {5, 6}) {
        d->m_pRegionStats->R1Count[slot] = 77;
        d->m_pRegionStats->R1Mean[slot] = 120.0f;
        d->m_pRegionStats->R1PctTot[slot] = 12.5f;
        d->Get_P1Region_Stats(slot);
        EXPECT_EQ(s.R1Count[slot], 77) << slot;
        EXPECT_FLOAT_EQ(s.R1Mean[slot], 120.0f) << slot;
        EXPECT_FLOAT_EQ(s.R1PctTot[slot], 12.5f) << slot;
    }
    d->Get_P1Region_Stats(16);
    d->Get_P1Region_Stats(-1);
    // A range starting in the last plotted channel is counted.
    SetRange(*d, 7, 99, 140);
    d->Get_P1Region_Stats(7);
    EXPECT_EQ(s.R1Count[7], 9);
}

TEST_F(RegionTest, TwoParameterStatistics) {
    auto d = Make(kMode2PRegion);
    auto& map = d->m_pHistData->Histogram2D;
    std::fill(std::begin(map), std::end(map), 0);
    std::fill(std::begin(d->m_RegionMask), std::end(d->m_RegionMask), 0);
    // Region 2: cells (x 10..12, y 20..21) hold 1, 2, 3 / 4, 5, 6; a cell outside the mask holds 50.
    int v = 1;
    for (int y = 20; y <= 21; ++y) {
        for (int x = 10; x <= 12; ++x) {
            map[y * 128 + x] = static_cast<uint16_t>(v++);
            d->m_RegionMask[y * 128 + x] = 1 << 2;
        }
    }
    map[100 * 128 + 100] = 50;
    // The share is of every event of the map (84), not of its inner cells only.
    d->m_pHistData->HistTotal = 84;
    d->m_pHistData->Interior2DTotal = 34;
    d->m_nRegionMaskBit = 2;
    d->m_bRegionChanged = 1;
    d->Get_P2Region_Stats(2);
    const RegionStats& s = *d->m_pRegionStats;
    EXPECT_EQ(s.R2Count[2], 21);
    EXPECT_FLOAT_EQ(s.R2PctTot[2], 25.0f);
    EXPECT_EQ(s.R2PeakX[2], 12);  // column sums 5, 7, 9
    EXPECT_EQ(s.R2PeakY[2], 21);  // row sums 6, 15
    EXPECT_NEAR(s.R2MeanX[2], (10 * 5 + 11 * 7 + 12 * 9) / 21.0f, 1e-5);
    EXPECT_NEAR(s.R2MeanY[2], (20 * 6 + 21 * 15) / 21.0f, 1e-5);
    EXPECT_FLOAT_EQ(s.R2MedianX[2], 11.0f);  // half 10: 5, 12 passes it at x 11
    EXPECT_FLOAT_EQ(s.R2MedianY[2], 21.0f);
    EXPECT_GT(s.R2Corr[2], -1.0f);
    EXPECT_LT(s.R2Corr[2], 1.0f);
    EXPECT_EQ(d->m_bRegionChanged, 0);
    EXPECT_EQ(d->m_nRegionTool, 4);

    // Events in one row only: no Y variance, the correlation reads 999.
    map[21 * 128 + 10] = map[21 * 128 + 11] = map[21 * 128 + 12] = 0;
    d->Get_P2Region_Stats(2);
    EXPECT_FLOAT_EQ(s.R2Corr[2], 999.0f);

    // No event count known: the percentage is 0, not a division by zero.
    d->m_pHistData->Interior2DTotal = 0;
    d->m_pHistData->HistTotal = 0;
    d->Get_P2Region_Stats(2);
    EXPECT_FLOAT_EQ(s.R2PctTot[2], 0.0f);
    EXPECT_EQ(s.R2Count[2], 6);

    // An empty region: zeros.
    d->m_nRegionMaskBit = 7;
    d->Get_P2Region_Stats(7);
    EXPECT_EQ(s.R2Count[7], 0);
    EXPECT_FLOAT_EQ(s.R2Corr[7], 0.0f);

    d->Get_P2Region_Stats(16);
    EXPECT_EQ(boxes.last(), "Bad Current_P2Region=16 in Get_P2Region_Stats");
}

// Add takes only the window's kind of object, refuses one when every slot is taken, stores a
// marker of no height one unit high; ObjectAt finds the topmost; Remove frees the slot.
TEST_F(RegionTest, AddRemoveAndObjectAt) {
    auto one = Make(kMode1PRegion);
    auto* poly = new CDrawPoly(CRect());
    EXPECT_FALSE(one->Add(poly, true));
    EXPECT_TRUE(one->m_objects.empty());
    delete poly;
    auto* flat = new CDrawRect(CRect(100, 500, 300, 500));
    ASSERT_TRUE(one->Add(flat, true));
    EXPECT_EQ(flat->m_rcPosition.bottom, 501);

    auto two = Make(kMode2PRegion);
    auto* below = new CDrawPoly(CRect());
    below->SetPoints({QPoint(0, 0), QPoint(100, 0), QPoint(100, 100), QPoint(0, 100)});
    auto* above = new CDrawPoly(CRect());
    above->SetPoints({QPoint(50, 50), QPoint(150, 50), QPoint(150, 150), QPoint(50, 150)});
    ASSERT_TRUE(two->Add(below, true));
    const int slot = two->Current_P2Region;
    two->m_pRegionStats->R2Count[slot] = 4;
    ASSERT_TRUE(two->Add(above, true));
    EXPECT_EQ(two->ObjectAt(QPoint(75, 75)), above);
    EXPECT_EQ(two->ObjectAt(QPoint(25, 25)), below);
    EXPECT_EQ(two->ObjectAt(QPoint(500, 500)), nullptr);

    two->Remove(below);
    EXPECT_EQ(two->m_pRegionStats->R2Count[slot], -1);
    EXPECT_EQ(two->m_pP2Regions[slot], nullptr);
    EXPECT_EQ(FindFreeP2RegionSlot(two.get()), slot);
    below->Remove();

    for (int r = 0; r < kRegionSlots; ++r) two->m_pRegionStats->R2Count[r] = 1;
    auto* extra = new CDrawPoly(CRect());
    EXPECT_FALSE(two->Add(extra, true));
    EXPECT_FALSE(two->Contains(extra));
    delete extra;
}
