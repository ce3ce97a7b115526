// The two-parameter density map and the one-parameter gate window as drawn into the recording
// context: density levels, cell places, the band and its region table, the region polygons of
// pictures, the limits on sizes read from files, and the one rule for two-parameter data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "view/drawobj.h"
#include "regionviewtest.h"

using platform::Primitive;

namespace {

TEST(DensityLevel, LogarithmicLevelsOfUnsignedCounts) {
    struct Case {
        unsigned count, max;
        int level;
    };
    const Case cases[] = {
        {1, 1, 0},            // a map of ones is all level 0
        {100, 10000, 7},      // floor(2 x 15 / 4.000004 + 0.5)
        {10000, 10000, 15},   // the largest count is level 15
        {60000, 60000, 15},   // above a signed short's range
        {1, 60000, 0},
        {240, 60000, 7},      // log10(240) x 15 / log10(60000.1) = 7.47
        {245, 60000, 8},      // 7.50 rounds up
        {65535, 65535, 15},
        {70000, 1000, 15},    // a stale maximum below a cell clamps, never beyond the table
        {5, 0, 0},            // a maximum never written: every cell the lowest level
        {0, 100, -1},         // empty cells are not drawn
    };
    for (const Case& c : cases) EXPECT_EQ(DensityLevel(c.count, c.max), c.level) << c.count << " of " << c.max;
}

TEST(DensityLevel, BandIsOneLineWithoutRegionsAndRPlusOneAndAHalfWithThem) {
    EXPECT_EQ(RegionBandHeight(0, 200), 200);
    EXPECT_EQ(RegionBandHeight(1, 200), 500);
    EXPECT_EQ(RegionBandHeight(4, 233), 1281);    // 5.5 x 233 = 1281.5
    EXPECT_EQ(RegionBandHeight(16, 233), 4077);   // 17.5 x 233 = 4077.5
}

class DensityPlotTest : public RegionViewTest {
protected:
    void SetUp() override {
        RegionViewTest::SetUp();
        CTarlonApp& app = TarlonApp();
        app.m_nRenderTarget = 0;
        app.m_bPrinting = 0;
        app.m_bRenderToBitmap = 0;
        app.m_bBWPrint = 0;
    }
    void TearDown() override {
        TarlonApp().m_bRenderToBitmap = 0;
        RegionViewTest::TearDown();
    }

    // A two-parameter gate window over an empty 128-channel map.
    void MakeMap(int mode = kMode2PGate) {
        Make(mode);
        doc->m_nDataKind = -2;
        for (int i = 0; i < 16; ++i) doc->m_pRegionStats->R2Count[i] = -1;
        HistData& hd = *doc->m_pHistData;
        std::fill(std::begin(hd.Histogram2D), std::end(hd.Histogram2D), uint16_t{0});
        hd.Hist2DSize = 128;
        view->m_n2PBandHeight = 0;
    }
    void SetCell(int x, int y, uint16_t c) {
        HistData& hd = *doc->m_pHistData;
        hd.Histogram2D[y * 128 + x] = c;
        hd.Interior2DPeak = static_cast<int16_t>(std::max<uint16_t>(static_cast<uint16_t>(hd.Interior2DPeak), c));
    }
    // A region in a slot: statistics and a triangle of vertices (map channels).
    void AddRegion(int slot, int count, int vx, int vy) {
        RegionStats& s = *doc->m_pRegionStats;
        s.R2Count[slot] = count;
        s.R2PctTot[slot] = 12.5f;
        s.R2PeakX[slot] = 40;
        s.R2PeakY[slot] = 41;
        s.R2MeanX[slot] = 40.25f;
        s.R2MeanY[slot] = 41.5f;
        s.R2MedianX[slot] = 39.0f;
        s.R2MedianY[slot] = 42.0f;
        s.R2SDX[slot] = 3.125f;
        s.R2SDY[slot] = 4.0f;
        s.R2Corr[slot] = 0.5f;
        VtxStr& v = doc->m_vtxP2Regions[slot];
        v.K_Vtxs = 3;
        v.X(1) = static_cast<int16_t>(vx);
        v.Y(1) = static_cast<int16_t>(vy);
        v.X(2) = static_cast<int16_t>(vx + 10);
        v.Y(2) = static_cast<int16_t>(vy);
        v.X(3) = static_cast<int16_t>(vx);
        v.Y(3) = static_cast<int16_t>(vy + 10);
    }
    platform::RecordingBackend Render() {
        platform::RecordingBackend rec(QSize(800, 600));
        view->DrawOn(rec);
        return rec;
    }
    // The filled cell rectangles (the frame is the white one).
    static std::vector<const Primitive*> Cells(const platform::RecordingBackend& rec) {
        std::vector<const Primitive*> out;
        for (const Primitive* p : rec.OfKind(Primitive::Rectangle))
            if (p->brush.color != platform::RGB(255, 255, 255)) out.push_back(p);
        return out;
    }
    static const Primitive* Text(const platform::RecordingBackend& rec, const std::string& text) {
        for (const Primitive& p : rec.primitives)
            if (p.kind == Primitive::Text && p.text == text) return &p;
        return nullptr;
    }
    static bool TextAt(const platform::RecordingBackend& rec, const std::string& text, QPoint at) {
        for (const Primitive& p : rec.primitives)
            if (p.kind == Primitive::Text && p.text == text && p.logical[0] == at) return true;
        return false;
    }
    platform::ColorRef LevelColor(int level) const { return view->Gdi(kColorBrush + level).brush.color; }
};

TEST_F(DensityPlotTest, CellsLieOnTheGridInTheirLevelColours) {
    MakeMap();
    SetCell(10, 20, 60000);  // above 32767: read unsigned, drawn at the top level
    SetCell(11, 20, 1);
    SetCell(127, 127, 240);
    const auto rec = Render();
    const auto cells = Cells(rec);
    ASSERT_EQ(cells.size(), 3u);

    // 14400 x 10800 page; 128 channels, margin 12: 152 cells across.
    const int band = view->m_n2PBandHeight;
    EXPECT_EQ(band, g_nTextLineHeight);  // a gate window without regions: one text line
    EXPECT_GT(band, 0);
    EXPECT_EQ(g_nPlotMargin, 12);
    const int cw = 14400 / 152, ch = (10800 - band) / 152;
    struct Want {
        int x, y;
        platform::ColorRef color;
    };
    const Want want[] = {{10, 20, LevelColor(15)}, {11, 20, platform::RGB(0, 0, 255)}, {127, 127, LevelColor(7)}};
    // Cells are drawn row by row from the bottom.
    for (std::size_t i = 0; i < 3; ++i) {
        const Want& w = want[i];
        const Primitive& p = *cells[i];
        EXPECT_EQ(p.logical[0], QPoint((w.x + 12) * cw, (w.y + 12) * ch + band)) << i;
        EXPECT_EQ(p.logical[1], QPoint((w.x + 13) * cw, (w.y + 13) * ch + band)) << i;
        EXPECT_EQ(p.brush.color, w.color) << i;
        EXPECT_EQ(p.pen.color, w.color) << i;
    }
    EXPECT_EQ(LevelColor(7), platform::RGB(255, 255, 0));  // the middle level is yellow
    // The axes: the full scale in quarters, the cell count of an ungated window.
    for (const char* label : {"0", "32", "64", "96", "128"}) EXPECT_NE(Text(rec, label), nullptr) << label;
}

TEST_F(DensityPlotTest, SizesFromFilesAreClampedToTheMap) {
    MakeMap();
    SetCell(127, 0, 9);
    doc->m_pHistData->Hist2DSize = 300;  // a damaged size: the map has 128 channels
    auto rec = Render();
    ASSERT_EQ(Cells(rec).size(), 1u);
    EXPECT_EQ(g_nPlotMargin, 12);
    // Unset, the size becomes 128 in the document's block.
    doc->m_pHistData->Hist2DSize = 0;
    rec = Render();
    EXPECT_EQ(doc->m_pHistData->Hist2DSize, 128);
    EXPECT_EQ(Cells(rec).size(), 1u);

    // A vertex count beyond the 150 a polygon holds draws 150 points.
    TarlonApp().m_bRenderToBitmap = 1;
    AddRegion(1, 10, 30, 30);
    doc->m_vtxP2Regions[1].K_Vtxs = 4000;
    rec = Render();
    const auto polygons = rec.OfKind(Primitive::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0]->logical.size(), 150u);
}

TEST_F(DensityPlotTest, RegionWindowHasTheBandTableAndNumbersPicturesThePolygons) {
    MakeMap(kMode2PRegion);
    SetCell(40, 40, 100);
    AddRegion(0, 1500, 20, 30);
    AddRegion(3, 250, 60, 70);
    auto rec = Render();
    const int line = g_nTextLineHeight;
    // The band holds at least the header lines and a line per region; it grows where the margin
    // under the map leaves too little room below the X numbers and title at this font size.
    EXPECT_GE(view->m_n2PBandHeight, static_cast<int>(3.5 * line));
    // Headers and one row per used slot, in slot order, down from the header.
    for (const char* h : {"Peak", "Mean", "Median", "SD", "R#", "Count", "%Tot", "Corr", "(X", "Y)"})
        EXPECT_NE(Text(rec, h), nullptr) << h;
    const Primitive* count0 = Text(rec, "1500");
    const Primitive* count3 = Text(rec, "250");
    ASSERT_NE(count0, nullptr);
    ASSERT_NE(count3, nullptr);
    const int u = 14400 / 12;
    EXPECT_EQ(count0->logical[0].x(), u);
    EXPECT_GT(count0->logical[0].y(), count3->logical[0].y());
    EXPECT_GT(count3->logical[0].y(), 0);
    EXPECT_NE(Text(rec, "12.50"), nullptr);
    EXPECT_NE(Text(rec, "40.25"), nullptr);
    EXPECT_NE(Text(rec, " 3.12"), nullptr);
    EXPECT_NE(Text(rec, " 0.50"), nullptr);
    // The region numbers at each polygon's first vertex, on the screen too; no polygons there.
    const int band = view->m_n2PBandHeight;
    const int cw = 14400 / 152, ch = (10800 - band) / 152;
    EXPECT_TRUE(TextAt(rec, "3", QPoint((60 + 12) * cw, (70 + 12) * ch + band)));
    EXPECT_TRUE(TextAt(rec, "0", QPoint((20 + 12) * cw, (30 + 12) * ch + band)));
    EXPECT_TRUE(rec.OfKind(Primitive::Polygon).empty());

    // A picture draws the polygons: region colour pen and pale brush, mask-pen, transparent.
    TarlonApp().m_bRenderToBitmap = 1;
    rec = Render();
    auto polygons = rec.OfKind(Primitive::Polygon);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[1]->pen.color, view->Gdi(kColorPen + 3).pen.color);
    EXPECT_EQ(polygons[1]->brush.color, view->Gdi(kPaleBrush + 3).brush.color);
    EXPECT_EQ(polygons[1]->rop2, platform::R2_MASKPEN);
    EXPECT_EQ(polygons[1]->bkMode, platform::TRANSPARENT);
    EXPECT_EQ(polygons[1]->logical[1], QPoint((70 + 12) * cw, (70 + 12) * ch + band));
    // In black and white: grey cells (level 7 of 100 in 100: black) and light grey regions.
    TarlonApp().m_bBWPrint = 1;
    rec = Render();
    polygons = rec.OfKind(Primitive::Polygon);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0]->brush.color, platform::RGB(225, 225, 225));
    ASSERT_EQ(Cells(rec).size(), 1u);
    EXPECT_EQ(Cells(rec)[0]->brush.color, platform::RGB(0, 0, 0));
    // Unfilled regions: hollow.
    doc->m_bFillRegions = 0;
    rec = Render();
    EXPECT_EQ(rec.OfKind(Primitive::Polygon)[0]->brush.style, platform::BS_NULL);
}

TEST_F(DensityPlotTest, RegionPolygonsFollowTheMapAfterARescale) {
    MakeMap(kMode2PRegion);
    TarlonApp().m_bRegionDrawing = 0;
    AddRegion(3, 250, 60, 70);
    VtxStr& v = doc->m_vtxP2Regions[3];
    v.K_Vtxs = 4;  // a closed triangle; its second vertex on the map's last channel
    v.X(2) = 127;
    v.X(4) = v.X(1);
    v.Y(4) = v.Y(1);
    auto* poly = new CDrawPoly(platform::CRect());
    poly->SetPoints({QPoint(100, 100), QPoint(200, 100), QPoint(100, 200)});  // stale places
    poly->m_pOwnerDoc = doc.get();
    doc->m_objects.push_back(poly);
    doc->m_pP2Regions[3] = poly;
    const auto expectOnMap = [&](const char* when) {
        // Each vertex stands on its channel of the map's scale (channels -12 .. 140 across the
        // page, upwards from the band), within the two pixels the client rounding may cost;
        // channel 127 is the plot's right edge (128).
        const double band = view->m_n2PBandHeight;
        const auto at = [&](double cx, double cy) {
            return QPointF((cx + 12) / 152 * 14400, band + (cy + 12) / 152 * (10800 - band));
        };
        const QPointF want[3] = {at(60, 70), at(128, 70), at(60, 80)};
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(poly->m_pPoints[j].x(), want[j].x(), 36) << when << " vertex " << j;
            EXPECT_NEAR(poly->m_pPoints[j].y(), want[j].y(), 36) << when << " vertex " << j;
        }
    };
    g_bResync2PRegions = 1;
    Render();
    EXPECT_EQ(g_bResync2PRegions, 0);
    expectOnMap("first drawing");
    // The drawn-vertex copy of the slot follows the object.
    ASSERT_NE(doc->m_pP2Vertices[3], nullptr);
    EXPECT_EQ(doc->m_pP2Vertices[3][0], poly->m_pPoints[0]);
    // More regions make the band under the map taller: the map shrinks and the polygon with it.
    const int before = poly->m_pPoints[0].y();
    for (int slot : {5, 6, 7, 8}) AddRegion(slot, 10, 20, 20);
    g_bResync2PRegions = 1;
    Render();
    expectOnMap("after the rescale");
    EXPECT_NE(poly->m_pPoints[0].y(), before);
    EXPECT_EQ(boxes.count(), 0u);
    // A channel left of the plot comes out negative: said, and the point stays converted.
    QPoint off(-20, 0);
    view->MeanToDP(off, doc.get());
    EXPECT_EQ(off.x(), static_cast<int>(-8.0 / 152 * 800));
    EXPECT_EQ(boxes.last(), "Error in MeanToDP conversion");
}

TEST_F(DensityPlotTest, OneRuleForTwoParameterDataAndTheBandOfOtherDocuments) {
    // A subtraction result ('S') in a document window: drawn, exported and printed as a map.
    MakeMap(kModeDnaHistogram);
    doc->m_nDataKind = 0;
    doc->m_pDataFileInfo->DataMode = 'S';
    SetCell(50, 50, 7);
    EXPECT_TRUE(IsTwoParameterData(doc.get()));
    EXPECT_TRUE(view->CanRenderPicture());
    view->m_n2PBandHeight = 321;  // left by an earlier drawing: kept, no table
    auto rec = Render();
    EXPECT_EQ(Cells(rec).size(), 1u);
    EXPECT_EQ(view->m_n2PBandHeight, 321);
    EXPECT_EQ(Text(rec, "R#"), nullptr);
    doc->m_pDataFileInfo->DataMode = 'C';
    EXPECT_TRUE(IsTwoParameterData(doc.get()));
    doc->m_pDataFileInfo->DataMode = 'U';
    EXPECT_FALSE(IsTwoParameterData(doc.get()));
}

// ---------------------------------------------------------------------------------------------
// One-parameter gate and region windows
// ---------------------------------------------------------------------------------------------

class RegionWindowTest : public DensityPlotTest {
protected:
    void MakeWindow(int mode) {
        Make(mode);
        doc->m_n1PGateIndex = 0;
        doc->m_nDataKind = -1;
        doc->m_nXFullScale = 256;
        doc->m_nYFullScale = 1000;
        doc->m_pHistData->NumChannels = 256;
        float* raw = doc->m_pResultBlock->Curve[kRawHistogram].v;
        for (int k = 0; k < 256; ++k) raw[k] = (k >= 100 && k < 110) ? 800.0f : 0.0f;
        raw[105] = 5000.0f;  // above the full scale: stops at the frame
        RegionStats& s = *doc->m_pRegionStats;
        for (int i = 0; i < 16; ++i) s.R1Count[i] = -1;
    }
    void AddRange(int slot, int lo, int hi, int count) {
        RegionStats& s = *doc->m_pRegionStats;
        s.R1LowChan[slot] = lo;
        s.R1HighChan[slot] = hi;
        s.R1Count[slot] = count;
        s.R1PctTot[slot] = 33.333f;
        s.R1Mean[slot] = 104.5f;
        s.R1CVhm[slot] = 0.852f;
        doc->m_rcP1Regions[slot] = platform::CRect(lo * 45, 6000, hi * 45, 3000);
    }
};

TEST_F(RegionWindowTest, HistogramFrameTableAndRegionMarks) {
    MakeWindow(kMode1PRegion);
    AddRange(2, 100, 109, 8000);
    AddRange(5, 10, 20, 0);
    auto rec = Render();
    EXPECT_EQ(doc->m_nRegionCount, 2);
    EXPECT_EQ(view->m_n1PBandHeight, static_cast<int>(3.5 * g_nTextHeight));
    // The histogram: the start point and one point per channel, none above the frame's top.
    const auto lines = rec.OfKind(Primitive::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->logical.size(), 257u);
    const double xm = 25.6, xs = 14400 / (2 * xm + 256);
    const double ys = (10800.0 - view->m_n1PBandHeight) / (2 * 100.0 + 1000);
    const int y1 = static_cast<int>(10800 - ys * 100);
    EXPECT_EQ(lines[0]->logical[1 + 105], QPoint(static_cast<int>((105 + xm) * xs), y1));
    // The table: headers, then the regions in order with their cells.
    for (const char* h : {"Reg#", "Left", "Right", "Count", "%Tot.", "Peak", "Mean", "Med.", "SD", "CV", "CVhm"})
        EXPECT_NE(Text(rec, h), nullptr) << h;
    ASSERT_NE(Text(rec, "8000"), nullptr);
    EXPECT_NE(Text(rec, "33.33"), nullptr);
    EXPECT_NE(Text(rec, " 0.85"), nullptr);
    EXPECT_EQ(Text(rec, "8000")->logical[0].x(), 3 * (14400 / 11));
    // On the screen the numbers stand in the region objects; no brackets.
    EXPECT_TRUE(TextAt(rec, "5", QPoint((450 + 900) / 2, 4500)));

    // A picture: brackets over each region's channels with its number in the middle.
    TarlonApp().m_bRenderToBitmap = 1;
    rec = Render();
    const int xa = static_cast<int>((100 + xm) * xs), xb = static_cast<int>((109 + xm) * xs);
    int verticals = 0;
    for (const Primitive* p : rec.OfKind(Primitive::Line))
        if (p->logical[0].x() == p->logical[1].x() && (p->logical[0].x() == xa || p->logical[0].x() == xb)) ++verticals;
    EXPECT_EQ(verticals, 2);
    EXPECT_EQ(TarlonApp().m_nRenderTarget, 0);
}

TEST_F(RegionWindowTest, RegionBoxesTakeTheirStoredHeightsAfterARescale) {
    MakeWindow(kMode1PRegion);
    AddRange(2, 100, 109, 8000);
    doc->m_fP1BracketLow[2] = 0.2f;
    doc->m_fP1BracketHigh[2] = 0.6f;
    auto* box = new CDrawRect(platform::CRect(4500, 9000, 4905, 100));  // stale heights
    box->m_pOwnerDoc = doc.get();
    doc->m_objects.push_back(box);
    doc->m_pP1Regions[2] = box;
    const auto expectHeights = [&](const char* when) {
        // y of a count c: c x s + s x the Y margin (100) + the band, s = the plot's units a count.
        const double s = (10800.0 - view->m_n1PBandHeight) / 1200.0;
        const platform::CRect r = box->m_rcPosition;
        EXPECT_EQ(r.top, static_cast<int>(700 * s + view->m_n1PBandHeight)) << when;
        EXPECT_EQ(r.bottom, static_cast<int>(300 * s + view->m_n1PBandHeight)) << when;
        EXPECT_EQ(r.left, 4500) << when;
        EXPECT_EQ(r.right, 4905) << when;
        EXPECT_EQ(doc->m_rcP1Regions[2], r) << when;
        // The stored fractions are the truth, never re-read from the stale box.
        EXPECT_FLOAT_EQ(doc->m_fP1BracketLow[2], 0.2f) << when;
        EXPECT_FLOAT_EQ(doc->m_fP1BracketHigh[2], 0.6f) << when;
    };
    g_bResync1PRegions = 1;
    Render();
    EXPECT_EQ(g_bResync1PRegions, 0);
    expectHeights("first drawing");
    // Three more regions: a taller band, a lower plot, the box follows.
    const int before = box->m_rcPosition.top;
    for (int slot : {4, 5, 6}) AddRange(slot, 10, 20, 1);
    for (int slot : {4, 5, 6}) doc->m_fP1BracketHigh[slot] = 1.0f;
    g_bResync1PRegions = 1;
    Render();
    expectHeights("after the rescale");
    EXPECT_NE(box->m_rcPosition.top, before);
}

TEST_F(RegionWindowTest, WindowWithoutRegionsHasOneLineBandAndFileTypeTitle) {
    MakeWindow(kMode1PGate);
    doc->m_pDataFileInfo->DataFileTitle[0] = '\0';
    TextCopy(doc->m_pDataFileInfo->DataFileType, "FCS");
    doc->m_nTotalEvents = 11369;
    const auto rec = Render();
    EXPECT_EQ(view->m_n1PBandHeight, g_nTextHeight);
    EXPECT_EQ(Text(rec, "Reg#"), nullptr);
    EXPECT_STREQ(doc->m_pDataFileInfo->DataFileTitle, "FCS");
    EXPECT_NE(Text(rec, "FCS"), nullptr);
    EXPECT_NE(Text(rec, "Total Cells = 11369 "), nullptr);
    for (const char* label : {"0", "64", "128", "192", "256", "250", "500", "750", "1000"})
        EXPECT_NE(Text(rec, label), nullptr) << label;
}

TEST_F(RegionWindowTest, LayoutWithoutDrawingMatchesTheRegionCount) {
    MakeWindow(kMode1PGate);
    view->Compute1PLayout(3, doc.get(), 400);
    EXPECT_GT(g_nTextHeight, 0);
    EXPECT_EQ(view->m_n1PBandHeight, static_cast<int>(4.5 * g_nTextHeight));
    EXPECT_FLOAT_EQ(view->m_f1PXScale, static_cast<float>(14400 / (2 * 25.6 + 256)));
    EXPECT_FLOAT_EQ(view->m_f1PYScale, static_cast<float>((10800.0 - view->m_n1PBandHeight) / 1200.0));
}

// The region table of a two-parameter region window starts under the map's X numbers and X
// title, on the screen and in a 640 x 480 picture, for one region and for several.
TEST_F(DensityPlotTest, RegionTableStaysClearOfTheXTitleAndNumbers) {
    for (int regions : {1, 2, 5}) {
        for (bool picture : {false, true}) {
            SCOPED_TRACE(std::to_string(regions) + (picture ? " regions, picture" : " regions, screen"));
            MakeMap(kMode2PRegion);
            TextCopy(doc->m_szXAxisTitle, "FL2-A DNA content");
            SetCell(40, 40, 100);
            for (int i = 0; i < regions; ++i) AddRegion(i + 1, 100 + i, 20 + i, 30);
            platform::RecordingBackend rec(picture ? QSize(640, 480) : QSize(800, 600));
            const platform::CRect keep = g_rcExportPicture;
            if (picture) {
                g_rcExportPicture = platform::CRect(0, 0, 640, 480);
                view->DrawPicture(rec, 640, 480);
            } else {
                view->DrawOn(rec);
            }
            g_rcExportPicture = keep;
            auto box = [&rec](const Primitive& p) {
                const QSizeF s = rec.TextSize(p.font, p.deviceFontPixels, p.text);
                QPointF at = p.device[0];
                if ((p.textAlign & platform::TA_HMASK) == platform::TA_CENTER) at.rx() -= s.width() / 2;
                if ((p.textAlign & platform::TA_HMASK) == platform::TA_RIGHT) at.rx() -= s.width();
                return QRectF(at, s).adjusted(0.5, 0.5, -0.5, -0.5);
            };
            const Primitive* title = Text(rec, "FL2-A DNA content");
            ASSERT_NE(title, nullptr);
            const QRectF titleBox = box(*title);
            // Everything drawn in text under the map's frame apart from the title itself.
            const Primitive* lastRow = nullptr;
            std::vector<QRectF> below;
            for (const Primitive& p : rec.primitives) {
                if (p.kind != Primitive::Text || &p == title || p.font.lfEscapement != 0 || p.text.empty()) continue;
                const QRectF b = box(p);
                if (b.top() < titleBox.top() - 2 * titleBox.height()) continue;  // in or above the map
                EXPECT_FALSE(b.intersects(titleBox)) << '"' << p.text << '"';
                below.push_back(b);
                if (p.text == std::to_string(100 + regions - 1)) lastRow = &p;
            }
            ASSERT_NE(lastRow, nullptr);  // the last region's count is drawn on the page
            EXPECT_LE(box(*lastRow).bottom(), rec.DeviceSize().height() + 0.5);
        }
    }
}

}  // namespace
