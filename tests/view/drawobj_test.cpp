// Draw objects: their archive records byte by byte, handle and hit geometry, moves and their
// clamps, and the points a polygon takes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <memory>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "support/bytesat.h"
#include "view/cntritem.h"
#include "view/drawobj.h"
#include "view/tarlonview.h"
#include "view/regionviewtest.h"

using platform::CRect;

namespace {

// The archive's framing of the first object of a class: the list count, then 0xFFFF, schema,
// name length and the nine letters of "CDrawRect" or "CDrawPoly".
constexpr std::size_t kRecord = 2 + 2 + 2 + 2 + 9;

int32_t I32(const std::vector<uint8_t>& b, std::size_t at) { return testsupport::ValueAt<int32_t>(b, at); }
int16_t I16(const std::vector<uint8_t>& b, std::size_t at) { return testsupport::ValueAt<int16_t>(b, at); }
void PutI16(std::vector<uint8_t>& b, std::size_t at, int16_t v) { testsupport::PutValueAt(b, at, v); }
void PutI32(std::vector<uint8_t>& b, std::size_t at, int32_t v) { testsupport::PutValueAt(b, at, v); }

class DrawObjTest : public RegionViewTest {
protected:
    void SetUp() override {
        RegionViewTest::SetUp();
        TarlonApp().m_bRegionDrawing = 1;
    }

    // The document's region file (the objects-only form of the document file).
    static std::vector<uint8_t> RegionFileBytes(CTarlonDoc& d) {
        g_bSaveObjectsOnly = 1;
        std::vector<uint8_t> bytes = StoreDocumentBytes(d);
        g_bSaveObjectsOnly = 0;
        return bytes;
    }

    static CDrawPoly* Polygon(const std::vector<QPoint>& pts) {
        auto* p = new CDrawPoly(CRect());
        p->SetPoints(pts);
        return p;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

TEST_F(DrawObjTest, RangeMarkerRecordByteTable) {
    Make(kMode1PGate);
    auto* rect = new CDrawRect(CRect(1800, 7000, 3600, 2000));
    rect->m_pOwnerDoc = doc.get();
    rect->m_fTopLevel = 7.5f;
    rect->m_fBottomLevel = -1.25f;
    doc->m_objects.push_back(rect);
    doc->m_rcP1Regions[4] = rect->m_rcPosition;
    doc->m_pRegionStats->R1LowChan[4] = 21;
    doc->m_pRegionStats->R1HighChan[4] = 63;

    const std::vector<uint8_t> b = StoreDrawObjects(doc->m_objects, doc.get());
    ASSERT_EQ(b.size(), kRecord + 78);
    struct Field {
        std::size_t offset;
        int32_t value;
        int width;
    };
    const Field fields[] = {
        {0, 1800, 4},  {4, 7000, 4},       {8, 3600, 4},        {12, 2000, 4},  // position
        {16, 1, 2},    {18, 6, 4},         {22, 1, 4},          {26, 1, 4},     // pen on, inside frame, 1 x 1
        {30, 0, 4},    {34, 1, 2},         {36, 0, 4},          {40, 0xC0C0C0, 4},
        {44, 0, 4},    {48, 0, 2},         {50, 16, 4},         {54, 16, 4},    // marker, roundness 16 x 16
        {58, 4, 4},    {62, 21, 4},        {66, 63, 4},                         // slot and its channels
    };
    for (const Field& f : fields) {
        const int32_t got = f.width == 2 ? I16(b, kRecord + f.offset) : I32(b, kRecord + f.offset);
        EXPECT_EQ(got, f.value) << "offset " << f.offset;
    }
    float top, bottom;
    std::memcpy(&top, b.data() + kRecord + 70, 4);
    std::memcpy(&bottom, b.data() + kRecord + 74, 4);
    EXPECT_EQ(top, 7.5f);
    EXPECT_EQ(bottom, -1.25f);
    EXPECT_EQ(rect->m_nRegion, 4);
}

// A polygon whose count equals its capacity still carries one point more; reading it back gives
// that point room, and a record whose stated capacity is below its count is read whole too.
TEST_F(DrawObjTest, PolygonRecordWithCountAtCapacityRoundTrips) {
    Make(kMode2PRegion);
    std::vector<QPoint> pts;
    for (int i = 0; i < 10; ++i) pts.emplace_back(2000 + 300 * i, 3000 + 100 * (i % 3));
    CDrawPoly* poly = Polygon(pts);
    ASSERT_EQ(poly->m_nPointCapacity, 10);
    poly->m_pOwnerDoc = doc.get();
    doc->m_objects.push_back(poly);
    QPoint* copy = doc->EnsureVertexCopy(2, 10);
    std::copy(pts.begin(), pts.end(), copy);
    doc->m_pRegionStats->R2Count[2] = 40;
    doc->m_vtxP2Regions[2].K_Vtxs = 3;
    doc->m_vtxP2Regions[2].X(3) = 77;

    std::vector<uint8_t> b = StoreDrawObjects(doc->m_objects, doc.get());
    const std::size_t k = kRecord + 64 + 8 * 11;
    ASSERT_EQ(b.size(), k + 2 + 3 * 4);
    EXPECT_EQ(I16(b, kRecord + 48), 10);  // n
    EXPECT_EQ(I16(b, kRecord + 50), 10);  // capacity
    EXPECT_EQ(I32(b, kRecord + 56), 2);   // slot
    EXPECT_EQ(I32(b, kRecord + 60), 1);   // slots in use
    EXPECT_EQ(I32(b, kRecord + 64 + 8 * 9), pts[9].x());
    EXPECT_EQ(I16(b, k), 3);
    EXPECT_EQ(I16(b, k + 2 + 2 * 4), 77);

    for (int16_t capacity : {int16_t(10), int16_t(4)}) {
        PutI16(b, kRecord + 50, capacity);
        TarlonApp().m_bRestoringRegions = 1;
        std::vector<CDrawObj*> loaded = LoadDrawObjects(b, doc.get());
        TarlonApp().m_bRestoringRegions = 0;
        ASSERT_EQ(loaded.size(), 1u);
        auto* back = dynamic_cast<CDrawPoly*>(loaded[0]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_nPointCount, 10);
        EXPECT_GE(back->m_nPointCapacity, 10);
        EXPECT_EQ(back->m_pPoints[9], pts[9]);
        back->AddPoint(QPoint(9000, 9000), nullptr);  // grows without writing past the array
        EXPECT_EQ(back->m_nPointCount, 11);
        for (CDrawObj* o : loaded) o->Remove();
    }
}

// Records a file may hold: a vertex record beyond the document's 150 vertices is refused whole;
// a polygon or marker whose slot matched no region (-1) loads as an object without a slot.
TEST_F(DrawObjTest, VertexCountAbove150RefusedAndSlotMinusOneLoadsUnslotted) {
    Make(kMode2PRegion);
    CDrawPoly* poly = Polygon({QPoint(2000, 2000), QPoint(6000, 2500), QPoint(4000, 7000)});
    poly->m_pOwnerDoc = doc.get();
    doc->m_objects.push_back(poly);
    QPoint* copy = doc->EnsureVertexCopy(1, 3);
    std::copy(poly->m_pPoints, poly->m_pPoints + 3, copy);
    doc->m_pRegionStats->R2Count[1] = 5;
    std::vector<uint8_t> b = StoreDrawObjects(doc->m_objects, doc.get());
    const std::size_t k = kRecord + 64 + 8 * 4;

    std::vector<uint8_t> big = b;
    PutI16(big, k, 151);
    big.resize(k + 2 + 151 * 4, 0);
    EXPECT_THROW(LoadDrawObjects(big, doc.get()), platform::ArchiveError);

    // Slot -1 in a region file: read whole, no slot of the document changes.
    PutI32(b, kRecord + 56, -1);
    doc->m_objects.clear();
    delete poly;
    std::vector<uint8_t> file = RegionFileBytes(*doc);
    // The file's object list is empty; put the edited list in its place.
    const std::size_t list = file.size() - 4 - 2;
    file.erase(file.begin() + static_cast<long>(list), file.end() - 4);
    file.insert(file.begin() + static_cast<long>(list), b.begin(), b.end());

    auto d = std::make_unique<CTarlonDoc>();
    d->m_bAutoDelete = false;
    const auto heldSlots = d->m_pP2Regions;
    const int current = d->Current_P2Region;
    LoadDocumentBytes(*d, file);
    ASSERT_EQ(d->m_objects.size(), 1u);
    EXPECT_EQ(d->m_objects.front()->m_nRegion, -1);
    EXPECT_EQ(d->m_pP2Regions, heldSlots);
    EXPECT_EQ(d->Current_P2Region, current);
    EXPECT_EQ(d->m_pRegionStats->R2Count[1], -1);
}

// Regions drawn in a window survive its region file: the markers and polygons come back with
// their slots, channels and vertex copies.
TEST_F(DrawObjTest, RegionsSurviveASaveAndReopen) {
    Make(kMode1PRegion);
    doc->m_nXFullScale = 256;
    auto* rect = new CDrawRect(CRect(3000, 6000, 5000, 2000));
    ASSERT_TRUE(doc->Add(rect, true));
    const int slot = doc->m_nCurrentP1Region;
    doc->m_rcP1Regions[slot] = rect->m_rcPosition;
    doc->m_pRegionStats->R1LowChan[slot] = 30;
    doc->m_pRegionStats->R1HighChan[slot] = 400;  // beyond the plotted range
    doc->m_pRegionStats->R1Count[slot] = 12;
    const std::vector<uint8_t> file = RegionFileBytes(*doc);
    EXPECT_TRUE(boxes.count() == 0);

    g_nNewDocMode = kMode1PRegion;
    auto d = std::make_unique<CTarlonDoc>();
    d->m_bAutoDelete = false;
    d->m_nXFullScale = 256;
    LoadDocumentBytes(*d, file);
    ASSERT_EQ(d->m_objects.size(), 1u);
    CDrawObj* back = d->m_objects.front();
    EXPECT_EQ(back->m_rcPosition, rect->m_rcPosition);
    EXPECT_EQ(d->m_pP1Regions[slot], back);
    EXPECT_EQ(d->m_rcP1Regions[slot], back->m_rcPosition);
    EXPECT_EQ(d->m_pRegionStats->R1LowChan[slot], 30);
    EXPECT_EQ(d->m_pRegionStats->R1HighChan[slot], 255);
    EXPECT_EQ(back->m_nHighChannel, 400);
    EXPECT_GE(d->m_pRegionStats->R1Count[slot], 0);

    // A polygon of a two-parameter window.
    Make(kMode2PRegion);
    CDrawPoly* poly = Polygon({QPoint(2000, 2000), QPoint(6000, 2500), QPoint(4000, 7000)});
    ASSERT_TRUE(doc->Add(poly, true));
    const int p2 = doc->Current_P2Region;
    QPoint* copy = doc->EnsureVertexCopy(p2, 3);
    std::copy(poly->m_pPoints, poly->m_pPoints + 3, copy);
    doc->PolyObject_Vertex_Count[p2] = 3;
    doc->m_pRegionStats->R2Count[p2] = 9;
    const std::vector<uint8_t> polyFile = RegionFileBytes(*doc);
    g_nNewDocMode = kMode2PRegion;
    auto e = std::make_unique<CTarlonDoc>();
    e->m_bAutoDelete = false;
    LoadDocumentBytes(*e, polyFile);
    ASSERT_EQ(e->m_objects.size(), 1u);
    EXPECT_EQ(e->m_pP2Regions[p2], e->m_objects.front());
    EXPECT_EQ(e->PolyObject_Vertex_Count[p2], 3);
    EXPECT_EQ(e->m_pP2Vertices[p2][2], QPoint(4000, 7000));
    EXPECT_EQ(e->Current_P2Region, p2);
    // The slot is taken: a new polygon gets another one.
    EXPECT_NE(FindFreeP2RegionSlot(e.get()), p2);
}

// ---------------------------------------------------------------------------------------------
// Handles, hit tests, intersections
// ---------------------------------------------------------------------------------------------

TEST_F(DrawObjTest, HandlePositionsAndCursors) {
    CDrawRect r(CRect(100, 900, 301, 500));
    const QPoint want[] = {{100, 900}, {200, 900}, {301, 900}, {301, 700},
                           {301, 500}, {200, 500}, {100, 500}, {100, 700}};
    for (int h = 1; h <= 8; ++h) EXPECT_EQ(r.GetHandle(h), want[h - 1]) << "handle " << h;
    EXPECT_EQ(r.GetHandleCursor(1), HandleCursor::SizeNWSE);
    EXPECT_EQ(r.GetHandleCursor(6), HandleCursor::SizeNS);
    EXPECT_EQ(r.GetHandleCursor(7), HandleCursor::SizeNESW);
    EXPECT_EQ(r.GetHandleCursor(8), HandleCursor::SizeWE);

    CDrawRect line(CRect(0, 0, 50, 80));
    line.m_nRectShape = 3;
    EXPECT_EQ(line.GetHandleCount(), 2);
    EXPECT_EQ(line.GetHandle(2), QPoint(50, 80));
    CDrawRect round(CRect(0, 0, 100, 100));
    round.m_nRectShape = 1;
    EXPECT_EQ(round.GetHandleCount(), 9);
    EXPECT_EQ(round.GetHandle(9), QPoint(92, 92));

    CDrawPoly* p = Polygon({QPoint(5, 6), QPoint(70, 8), QPoint(30, 90)});
    EXPECT_EQ(p->GetHandleCount(), 3);
    EXPECT_EQ(p->GetHandle(3), QPoint(30, 90));
    EXPECT_EQ(p->m_rcPosition, CRect(5, 6, 70, 90));
    delete p;
}

// Handle squares are six pixels wide; where two overlap, the lower number wins. An unselected
// object is hit inside its rectangle.
TEST_F(DrawObjTest, HitTestOfHandlesAndBody) {
    Make(kMode1PRegion);
    // 10 by 5 pixels: the squares of handles 1, 2 and 3 overlap.
    CDrawRect r(CRect(1800, 9000, 1980, 8910));
    EXPECT_EQ(r.HitTest(QPoint(1800, 9000), view.get(), true), 1);
    EXPECT_EQ(r.HitTest(QPoint(1890 + 9, 9000), view.get(), true), 2);
    // The bottom-right corner lies in the squares of handles 4 and 5: 4 wins.
    EXPECT_EQ(r.HitTest(QPoint(1980, 8910), view.get(), true), 4);
    EXPECT_EQ(r.HitTest(QPoint(1980, 8860), view.get(), true), 5);
    EXPECT_EQ(r.HitTest(QPoint(5000, 5000), view.get(), true), 0);
    EXPECT_EQ(r.HitTest(QPoint(1900, 8950), view.get(), false), 1);
    EXPECT_EQ(r.HitTest(QPoint(1980, 8950), view.get(), false), 0);  // right edge is outside
}

TEST_F(DrawObjTest, PolygonIntersectsByItsArea) {
    // A concave outline: the notch between its arms is outside.
    CDrawPoly* p = Polygon({QPoint(0, 0), QPoint(100, 0), QPoint(100, 100), QPoint(60, 100), QPoint(60, 30),
                            QPoint(40, 30), QPoint(40, 100), QPoint(0, 100)});
    EXPECT_TRUE(p->Intersects(CRect(10, 50, 11, 51)));
    EXPECT_FALSE(p->Intersects(CRect(50, 60, 51, 61)));
    EXPECT_FALSE(p->Intersects(CRect(200, 200, 201, 201)));
    EXPECT_TRUE(p->Intersects(CRect(45, 20, 55, 40)));
    delete p;
    CDrawRect a(CRect(0, 100, 100, 0));
    EXPECT_TRUE(a.Intersects(CRect(50, 50, 51, 51)));
    EXPECT_FALSE(a.Intersects(CRect(100, 50, 101, 51)));
}

// ---------------------------------------------------------------------------------------------
// Moves
// ---------------------------------------------------------------------------------------------

// A range marker stops at the plot border of its window: W x 10 / 120 on the left, W x 110 / 120
// on the right; moves do nothing while region drawing is off.
TEST_F(DrawObjTest, RangeMarkerMovesStopAtThePlotBorder) {
    Make(kMode1PRegion);
    auto* r = new CDrawRect(CRect(2000, 5000, 4000, 3000));
    ASSERT_TRUE(doc->Add(r, true));
    doc->m_bRegionChanged = 0;
    CRect right = r->m_rcPosition;
    right.OffsetRect(10000, 0);
    r->MoveTo(right, view.get());
    EXPECT_EQ(r->m_rcPosition, CRect(11200, 5000, 13200, 3000));  // moved whole: it keeps its width
    EXPECT_EQ(doc->m_bRegionChanged, 1);
    CRect left(-500, 5000, 1500, 3000);
    r->MoveTo(left, view.get());
    EXPECT_EQ(r->m_rcPosition, CRect(1200, 5000, 3200, 3000));
    CRect high(3000, 10500, 5000, 8500);
    r->MoveTo(high, view.get());
    EXPECT_EQ(r->m_rcPosition, CRect(3000, 9900, 5000, 7900));
    // A resize that reaches past the border stops that edge only.
    r->MoveTo(CRect(500, 9000, 5000, 7900), view.get());
    EXPECT_EQ(r->m_rcPosition, CRect(1200, 9000, 5000, 7900));

    TarlonApp().m_bRegionDrawing = 0;
    r->MoveTo(CRect(6000, 5000, 7000, 3000), view.get());
    EXPECT_EQ(r->m_rcPosition.left, 1200);
    // Resizing by a handle goes through the same move.
    TarlonApp().m_bRegionDrawing = 1;
    r->MoveHandleTo(4, QPoint(20000, 0), view.get(), false);
    EXPECT_EQ(r->m_rcPosition.right, 13200);
    EXPECT_EQ(doc->m_n1PRegionEdit, 1);
}

// A polygon's points stay on the plot, and its slot's vertex copy follows every move; a polygon
// with more points than the copy held gets a larger copy rather than a write past its end.
TEST_F(DrawObjTest, PolygonMovesClampPointsAndGrowTheVertexCopy) {
    Make(kMode2PRegion);
    std::vector<QPoint> pts;
    for (int i = 0; i < 200; ++i) pts.emplace_back(2000 + 40 * i, 3000 + (i % 7) * 100);
    CDrawPoly* p = Polygon(pts);
    ASSERT_TRUE(doc->Add(p, true));
    const int slot = doc->Current_P2Region;
    doc->EnsureVertexCopy(slot, 150);

    CRect to = p->m_rcPosition;
    to.OffsetRect(3000, 10000);
    p->MoveTo(to, view.get());
    EXPECT_EQ(doc->PolyObject_Vertex_Count[slot], 200);
    EXPECT_GE(doc->m_nP2VertexCapacity[slot], 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_LE(p->m_pPoints[i].x(), 13200);
        EXPECT_LE(p->m_pPoints[i].y(), 10800 - 900);
        EXPECT_EQ(doc->m_pP2Vertices[slot][i], p->m_pPoints[i]);
    }
    EXPECT_EQ(p->m_rcPosition, to);  // the position is the one given
    EXPECT_EQ(doc->m_bRegionChanged, 1);

    p->OffsetPosition(-100, 0, view.get());
    EXPECT_EQ(doc->m_pP2Vertices[slot][0], p->m_pPoints[0]);
    doc->m_n2PRegionEdit = 0;
    p->MoveHandleTo(1, QPoint(5000, 5000), view.get(), false);
    EXPECT_EQ(doc->m_pP2Vertices[slot][0], QPoint(5000, 5000));
    EXPECT_EQ(p->m_rcPosition.left, std::min(5000, p->m_pPoints[1].x()));
}

// AddPoint refuses a point less than two map channels from the previous vertex, in both axes.
TEST_F(DrawObjTest, AddPointRefusesPointsTooCloseInMapChannels) {
    Make(kMode2PGate);
    doc->m_n2PGateIndex = 0;
    auto* p = new CDrawPoly(CRect());
    ASSERT_TRUE(doc->Add(p, false));
    // A channel of the 128-channel map is 14400 / 153.6 = 93.75 logical units wide.
    p->AddPoint(QPoint(3000, 3000), view.get());
    p->AddPoint(QPoint(3001, 3000), view.get());  // the moving end of a new polygon
    p->AddPoint(QPoint(3100, 3100), view.get());  // one channel from it: refused
    EXPECT_EQ(p->m_nPointCount, 2);
    p->AddPoint(QPoint(3300, 3000), view.get());  // three channels: taken
    EXPECT_EQ(p->m_nPointCount, 3);
    for (int i = 0; i < 12; ++i) p->AddPoint(QPoint(3600 + 400 * i, 3000), view.get());
    EXPECT_EQ(p->m_nPointCount, 15);
    EXPECT_EQ(p->m_nPointCapacity, 20);
}

// ---------------------------------------------------------------------------------------------
// Copies, drawing, the "Fill" dialog, the item extent
// ---------------------------------------------------------------------------------------------

TEST_F(DrawObjTest, CloneTakesAFreeSlotOrStaysOutside) {
    Make(kMode2PRegion);
    CDrawPoly* p = Polygon({QPoint(2000, 2000), QPoint(6000, 2500), QPoint(4000, 7000)});
    p->m_logPen.color = 0x123456;
    ASSERT_TRUE(doc->Add(p, true));
    doc->m_pRegionStats->R2Count[doc->Current_P2Region] = 1;
    auto* copy = dynamic_cast<CDrawPoly*>(p->Clone(doc.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(doc->Contains(copy));
    EXPECT_EQ(copy->m_logPen.color, 0x123456u);
    EXPECT_EQ(copy->m_nPointCount, 3);
    const int slot = doc->Current_P2Region;
    EXPECT_EQ(doc->m_pP2Regions[slot], copy);
    EXPECT_EQ(doc->m_pP2Vertices[slot][1], QPoint(6000, 2500));

    for (int r = 0; r < kRegionSlots; ++r) doc->m_pRegionStats->R2Count[r] = 3;
    CDrawObj* refused = p->Clone(doc.get());
    EXPECT_FALSE(doc->Contains(refused));
    delete refused;
}

TEST_F(DrawObjTest, MarkerDrawsItsEdgesAndMiddleAndSelectedObjectsTheirHandles) {
    Make(kMode1PRegion);
    auto* r = new CDrawRect(CRect(2000, 6000, 5000, 2000));
    ASSERT_TRUE(doc->Add(r, true));
    view->SelectDrawObject(r);
    platform::RecordingBackend rec(QSize(800, 600));
    platform::DeviceContext dc(rec);
    view->OnPrepareDC(dc);
    doc->Draw(dc, view.get());
    int lines = 0, squares = 0;
    for (const auto& prim : rec.primitives) {
        if (prim.kind == platform::Primitive::Line && prim.rop2 == platform::R2_MASKPEN) ++lines;
        if (prim.kind == platform::Primitive::FillRect && prim.brush.color == 0) ++squares;
    }
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(squares, 8);
    const int* kept = TarlonApp().m_rcRegion;
    EXPECT_EQ(CRect(kept[0], kept[1], kept[2], kept[3]), r->m_rcPosition);
}

TEST_F(DrawObjTest, FillDialogNoneMeansNoFill) {
    Make(kMode2PRegion);
    CDrawPoly* p = Polygon({QPoint(2000, 2000), QPoint(6000, 2500), QPoint(4000, 7000)});
    ASSERT_TRUE(doc->Add(p, true));
    ASSERT_EQ(doc->m_bFillRegions, 1);
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<CRectDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_FALSE(dlg->IsDlgButtonChecked(CRectDlg::IDC_NOFILL));
        dlg->TypeInto(CRectDlg::IDC_WEIGHT, "40000");
        dlg->ClickButton(platform::IDOK);  // refused: the dialog stays
        EXPECT_TRUE(dlg->HasWindow());
        dlg->TypeInto(CRectDlg::IDC_WEIGHT, "3");
        dlg->ClickButton(CRectDlg::IDC_NOFILL);
        dlg->ClickButton(platform::IDOK);
    });
    p->OnOpen(view.get());
    EXPECT_EQ(doc->m_bFillRegions, 0);
    EXPECT_EQ(p->m_bBrushOn, 0);
    EXPECT_EQ(p->m_logPen.width, QPoint(3, 3));
    EXPECT_GE(boxes.count(), 1u);  // the weight's range prompt
}

// A gate polygon made by the quick gate gets its level back at point 4; a record with fewer
// than five points is read without that step.
TEST_F(DrawObjTest, QuickGateLevelNeedsFivePoints) {
    for (int n : {3, 6}) {
        SCOPED_TRACE(n);
        Make(kMode2PGate);
        doc->m_n2PGateIndex = 1;
        std::vector<QPoint> pts;
        for (int i = 0; i < n; ++i) pts.emplace_back(1000 + 500 * i, i == 3 ? 1000 + 128 * 20 : 1000);
        CDrawPoly* p = Polygon(pts);
        p->m_pOwnerDoc = doc.get();
        doc->m_objects.push_back(p);
        doc->m_pRegionStats->R2Count[0] = 1;
        std::copy(pts.begin(), pts.end(), doc->EnsureVertexCopy(0, n));
        const std::vector<uint8_t> file = RegionFileBytes(*doc);

        g_nNewDocMode = kMode2PGate;
        auto d = std::make_unique<CTarlonDoc>();
        d->m_bAutoDelete = false;
        d->m_n2PGateIndex = 1;
        g_bQuickGate2P[1] = 1;
        g_nQuickGateLevel = 7;
        g_bQuickGateLevelSet = -1;
        LoadDocumentBytes(*d, file);
        g_bQuickGate2P[1] = 0;
        ASSERT_EQ(d->m_objects.size(), 1u);
        auto* back = static_cast<CDrawPoly*>(d->m_objects.front());
        EXPECT_EQ(back->m_nPointCount, n);
        EXPECT_EQ(g_bQuickGateLevelSet, n >= 5 ? 1 : 0);
        if (n >= 5) {
            EXPECT_EQ(back->m_pPoints[4].y(), 7 * 20 + 1000);
        }
    }
}
