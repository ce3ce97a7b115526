// Gates drawn with the mouse in a gate window of a real list-mode file: the gate tables take the
// range, and the DNA window gated by it is gated again, its total following the events inside.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include <memory>

#include "gatingtest.h"
#include "gating/regionsetup.h"
#include "view/drawobj.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"

using gatingtest::ParamSelOpen;

namespace {

class RegionSetup : public ParamSelOpen {
protected:
    void SetUp() override {
        ParamSelOpen::SetUp();
        g_ptLastClick = QPoint(-1, -1);
        CDrawTool::c_nCurrentShape = kShapeSelect;
    }
    void TearDown() override {
        mapView.reset();
        mapDoc.reset();
        CTarlonView::SetScreenPage(0, 0);
        CDrawTool::c_nCurrentShape = kShapeSelect;
        TarlonApp().m_bRegionDrawing = 0;
        ParamSelOpen::TearDown();
    }
    std::unique_ptr<CTarlonDoc> mapDoc;
    std::unique_ptr<CTarlonView> mapView;
    static CTarlonView* ViewOf(platform::CChildFrame* frame) {
        return frame ? dynamic_cast<CTarlonView*>(frame->GetActiveView()) : nullptr;
    }
    static void Send(CTarlonView& view, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(view.mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    }
    // A two-parameter gate window of gate `gate` on a 128-channel map, 760 x 600 pixels on a
    // 15200 x 12000 page (no band under the plot).
    void MakeMapWindow(int gate) {
        g_nNewDocMode = kMode2PGate;
        mapDoc = std::make_unique<CTarlonDoc>();
        mapDoc->m_bAutoDelete = false;
        mapDoc->m_n2PGateIndex = gate;
        mapDoc->m_pHistData->Hist2DSize = 128;
        mapView = std::make_unique<CTarlonView>();
        mapView->resize(760, 600);
        mapView->AttachDocument(mapDoc.get());
        mapView->OnActivateView(true, mapView.get(), nullptr);
        CTarlonView::SetScreenPage(15200, 12000);
        QPoint probe(0, 0);
        mapView->ClientToLogical(probe);
    }
    static void Drag(CTarlonView& view, QPoint from, QPoint to) {
        Send(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Send(view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        Send(view, QEvent::MouseMove, to, Qt::LeftButton);
        Send(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

}  // namespace

// Gate 0 (FS) gates the FL3 DNA window. Drawing its range with the mouse puts the range into the
// gate tables and the DNA window keeps only the events inside; dragging the gate elsewhere along
// the axis changes which events pass, and the DNA total follows.
TEST_F(RegionSetup, GateDrawnAndMovedRegatesTheDnaWindow) {
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + 0));
    CTarlonDoc* gate = dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[0]->GetActiveDocument());
    ASSERT_NE(gate, nullptr);
    const int fl3 = Slot("FL3 INT LIN");
    ASSERT_GE(fl3, 0);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + fl3));
    CTarlonDoc* dna = dynamic_cast<CTarlonDoc*>(g_DnaFrames[fl3]->GetActiveDocument());
    ASSERT_NE(dna, nullptr);
    const int all = dna->m_pHistData->HistTotal;
    ASSERT_GT(all, 10000);

    CTarlonView* view = ViewOf(g_Gate1PFrames[0]);
    ASSERT_NE(view, nullptr);
    g_Gate1PFrames[0]->activateWindow();
    view->OnActivateView(true, view, nullptr);
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_SET_1P_GATE));
    EXPECT_EQ(CDrawTool::c_nCurrentShape, kShapeRect);
    const int w = view->width(), h = view->height();
    ASSERT_GT(w, 100);
    // The left third of the axis.
    Drag(*view, QPoint(w / 6, h / 3), QPoint(w / 3, h / 2));
    ASSERT_NE(gate->m_pP1Regions[0], nullptr) << boxes.last();
    const GatingBlock::OneP& range = g_GatingBlock.oneP[0];
    EXPECT_EQ(range.everything, 0);
    EXPECT_LT(range.low, range.high);
    EXPECT_EQ(cInputDescriptor_Saved.GateLow[0], range.low);
    EXPECT_EQ(cInputDescriptor_Saved.GateHigh[0], range.high);
    EXPECT_EQ(gate->m_nRegionTool, 2);
    const int inLeft = dna->m_pHistData->HistTotal;
    EXPECT_LT(inLeft, all);
    EXPECT_GT(inLeft, 0);
    EXPECT_EQ(gate->m_pRegionStats->R1LowChan[0], static_cast<int>(view->ClientXToChannel(w / 6, 0, gate)));

    // The gate dragged further right by a sixth of the axis: other events pass.
    const int lowBefore = range.low;
    g_ptLastClick = QPoint(-1, -1);
    Drag(*view, QPoint(w / 4, h * 5 / 12), QPoint(w / 4 + w / 6, h * 5 / 12));
    EXPECT_GT(range.low, lowBefore);
    EXPECT_NE(dna->m_pHistData->HistTotal, inLeft);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A polygon of 149 drawn vertices is stored closed (150); one more is refused with the message
// and changes nothing. A vertex on the plot's right or top edge is channel 128 in a gate and 127
// in a region.
TEST_F(RegionSetup, PolygonsAreBoundedAndTheirEdgesConverted) {
    MakeMapWindow(1);
    CTarlonDoc& doc = *mapDoc;
    CTarlonView& view = *mapView;

    std::vector<QPoint> many(150);
    for (int i = 0; i < 150; ++i) many[static_cast<std::size_t>(i)] = QPoint(2000 + 60 * i, 3000 + (i % 2) * 900);
    EXPECT_EQ(Set2PGateFromVertices(150, many.data(), &doc), 0);
    EXPECT_EQ(boxes.last(), "Number of vertex exceeds limits.  Redraw the region with fewer vertex!");
    EXPECT_EQ(g_GatingBlock.twoP[1].polygon.K_Vtxs, 0);
    doc.Current_P2Region = 2;
    EXPECT_EQ(Set2PRegionFromVertices(150, many.data(), &doc, 0), 0);
    EXPECT_EQ(boxes.last(), "Number of vertex exceeds limits.  Please redraw the region with fewer vertex.");
    EXPECT_EQ(doc.m_vtxP2Regions[2].K_Vtxs, 0);

    EXPECT_EQ(Set2PGateFromVertices(149, many.data(), &doc), 1);
    const VtxStr& gate = g_GatingBlock.twoP[1].polygon;
    EXPECT_EQ(gate.K_Vtxs, 150);
    EXPECT_EQ(gate.X(150), gate.X(1));
    EXPECT_EQ(doc.m_nRegionTool, 4);

    // The top right corner of the page (no band under the plot).
    const QPoint corner(15200, 12000);
    EXPECT_EQ(LogicalTo2PGateChannels(view, corner.x(), corner.y(), 128), QPoint(128, 128));
    EXPECT_EQ(LogicalTo2PRegionChannels(view, corner.x(), corner.y(), 128), QPoint(127, 127));
    // A point one margin in from the bottom left (1200 across, 948 up) is channel 0 in both.
    EXPECT_EQ(LogicalTo2PGateChannels(view, 1200, 948, 128), QPoint(0, 0));
    EXPECT_EQ(LogicalTo2PRegionChannels(view, 1200, 948, 128).x(), 0);

    // A triangle stored as region 2: its cells get the region's bit and it counts events.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) doc.m_pHistData->Histogram2D[y * 128 + x] = 1;
    const std::vector<QPoint> triangle = {{3000, 3000}, {9000, 3000}, {3000, 9000}};
    ASSERT_EQ(Set2PRegionFromVertices(3, triangle.data(), &doc, 0), 1);
    EXPECT_EQ(doc.m_vtxP2Regions[2].K_Vtxs, 4);
    int cells = 0;
    for (uint16_t m : doc.m_RegionMask) cells += (m >> 2) & 1;
    EXPECT_GT(cells, 500);
    EXPECT_GT(doc.m_pRegionStats->R2Count[2], 500);
}

// The quick gate: q while a gate is drawn finds the densest cell (80, 40) from channel 10 on and
// sets the line's level to trunc(83.2 / (80 x 128 / 40) x 128) = 41; the double-click then stores
// the box above the line from (3, 0) to (128, 41) as the gate.
TEST_F(RegionSetup, QuickGateStoresTheBoxAboveItsLine) {
    MakeMapWindow(2);
    CTarlonDoc& doc = *mapDoc;
    CTarlonView& view = *mapView;
    doc.m_pHistData->Histogram2D[40 * 128 + 80] = 500;
    doc.m_pHistData->Histogram2D[5 * 128 + 5] = 900;  // below channel 10: not looked at
    TarlonApp().m_nGatingDialogState = 1;

    EXPECT_FALSE(view.QueryCommand(cmd::ID_QUICK_GATE).enabled);
    ASSERT_TRUE(view.OnCmdMsg(cmd::ID_DRAW_2P_GATE));
    ASSERT_TRUE(view.QueryCommand(cmd::ID_QUICK_GATE).enabled);
    ASSERT_TRUE(view.OnCmdMsg(cmd::ID_QUICK_GATE));
    EXPECT_EQ(g_nQuickGateLevel, 41);
    EXPECT_EQ(g_rcQuickGate, platform::CRect(60, 47, 700, 552));
    view.OnLButtonDblClk(MK_LBUTTON, QPoint(300, 300));
    EXPECT_EQ(g_bQuickGateMode, 0);
    EXPECT_EQ(g_bQuickGatePending, 0);
    const VtxStr& gate = g_GatingBlock.twoP[2].polygon;
    ASSERT_EQ(gate.K_Vtxs, 6);
    const int want[6][2] = {{3, 0}, {0, 0}, {0, 128}, {128, 128}, {128, 41}, {3, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(gate.X(i + 1), want[i][0]) << i;
        EXPECT_EQ(gate.Y(i + 1), want[i][1]) << i;
    }
    EXPECT_EQ(doc.m_pP2Regions[0] != nullptr, true);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}
