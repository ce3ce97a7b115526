// Gates and regions drawn with the mouse in the gate windows of a real list-mode file: the gate
// tables take the range, the windows gated by it are gated again and their regions count the new
// data; a map window reopened from its file keeps counting its regions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMimeData>
#include <QTest>
#include <QWindow>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/filenamedialogs.h"
#include "engine/statfiles.h"
#include "gatingtest.h"
#include "input/eventstore.h"
#include "gating/regionsetup.h"
#include "gating/shift2pdialog.h"
#include "view/drawobj.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"

using gatingtest::ParamSelOpen;

namespace {

// Counts the times a window is raised over the others.
struct RaiseCounter : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) ++count;
        return false;
    }
    int count = 0;
};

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
        gatingtest::SendMouse(view, type, at, held);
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
    // A range drawn with the mouse in a one-parameter window by `command` (gate or region).
    void DrawRange(platform::CChildFrame* frame, int command, double from, double to) {
        CTarlonView* view = ViewOf(frame);
        ASSERT_NE(view, nullptr);
        frame->activateWindow();
        view->OnActivateView(true, view, nullptr);
        view->grab();  // painted, as the window is before anyone draws in it
        // The click that brings the window forward (it ends a drawing left open elsewhere).
        Send(*view, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
        Send(*view, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::NoButton);
        ASSERT_TRUE(view->OnCmdMsg(command));
        g_ptLastClick = QPoint(-1, -1);
        const int w = view->width(), h = view->height();
        Drag(*view, QPoint(static_cast<int>(w * from), h / 3), QPoint(static_cast<int>(w * to), h / 2));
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

// Every gate edit re-gates the windows it gates at once: after a protocol was loaded, and after
// one was refused, a range drawn in the FS gate window changes the FL3 DNA window there and then.
TEST_F(RegionSetup, AGateDrawnAfterAProtocolLoadOrRefusalRegatesAtOnce) {
    const int fl3 = Slot("FL3 INT LIN");
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + 0));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + fl3));
    g_pParamSelDlg->TypeInto(psel::kSaveName, QStringLiteral("fs.pro"));
    g_pParamSelDlg->LeaveControl(psel::kSaveName);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kSaveProtocol));
    // The same protocol naming a parameter this file does not have.
    const std::string folder(TextView(g_ProtocolDir));
    std::string other = testsupport::ReadFileBytes(folder + "/fs.pro");
    ASSERT_EQ(other.size(), 40682u);
    const int32_t absent = 30;
    std::memcpy(other.data() + 204, &absent, 4);
    testsupport::WriteFileBytes(folder + "/other.pro", other);

    const auto dnaTotal = [fl3] {
        const auto* doc = dynamic_cast<const CTarlonDoc*>(g_DnaFrames[fl3]->GetActiveDocument());
        return doc->m_pHistData->HistTotal;
    };
    struct Step {
        const char* load;
        double from, to;
    };
    int before = dnaTotal();
    for (const Step& step : {Step{"fs.pro", 0.15, 0.3}, Step{"other.pro", 0.3, 0.5}}) {
        SCOPED_TRACE(step.load);
        boxes.clear();
        boxes.Answer(kAnswerOk);
        g_pParamSelDlg->TypeInto(psel::kLoadName, QString::fromLatin1(step.load));
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kLoadProtocol));
        ASSERT_NE(g_Gate1PFrames[0], nullptr) << boxes.last();
        ASSERT_NE(g_DnaFrames[fl3], nullptr) << boxes.last();
        g_ptLastClick = QPoint(-1, -1);
        // The drawing happens in the main window, which comes over Parameter Selection; the edit
        // brings Parameter Selection back up.
        RaiseCounter raises;
        g_pParamSelDlg->installEventFilter(&raises);
        DrawRange(g_Gate1PFrames[0], cmd::ID_SET_1P_GATE, step.from, step.to);
        g_pParamSelDlg->removeEventFilter(&raises);
        EXPECT_GT(raises.count, 0);
        const GatingBlock::OneP& gate = g_GatingBlock.oneP[0];
        ASSERT_EQ(gate.everything, 0);
        int passing = 0;
        for (int e = 0; e < cInputDescriptor_Saved.EventCount; ++e)
            passing += Dynamic_Ydat[gate.param][e] >= gate.low && Dynamic_Ydat[gate.param][e] <= gate.high ? 1 : 0;
        EXPECT_NE(dnaTotal(), before);
        EXPECT_LE(dnaTotal(), passing);
        EXPECT_GT(dnaTotal(), 0);
        before = dnaTotal();
    }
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

namespace {

// The events of the window's raw histogram over channels lo..hi (as a person sums them).
int SumOver(const CTarlonDoc& doc, int lo, int hi) {
    const auto& raw = doc.m_pResultBlock->Curve[kRawHistogram];
    double sum = 0.0;
    for (int k = std::max(lo, 0); k <= hi && k < doc.m_nXFullScale; ++k) sum += raw(k + 1);
    return static_cast<int>(sum);
}

class RegatedRanges : public RegionSetup {
protected:
    // The gate window of FS (slot 0) and the gate window of FL3, gated by the FS gate.
    void OpenWindows() {
        fl3 = Slot("FL3 INT LIN");
        ASSERT_GE(fl3, 1);
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + 0));
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + fl3));
        fs = dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[0]->GetActiveDocument());
        window = dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[fl3]->GetActiveDocument());
        ASSERT_TRUE(fs != nullptr && window != nullptr);
        ASSERT_EQ(window->m_nGateLinks[0], 1);
    }
    int fl3 = -1;
    CTarlonDoc* fs = nullptr;
    CTarlonDoc* window = nullptr;
};

}  // namespace

// Region 0 of the FL3 window spans the axis and counts all 11369 events; drawing the FS range
// re-gates the window to the events inside it, and region 0 and a region over part of the axis
// count the new histogram.
TEST_F(RegatedRanges, RangesOfAReGatedWindowCountItsNewHistogram) {
    OpenWindows();
    ASSERT_EQ(window->m_pHistData->HistTotal, 11369);
    DrawRange(g_Gate1PFrames[fl3], cmd::ID_SET_1P_GATE, 0.0, 1.0);
    ASSERT_NE(window->m_pP1Regions[0], nullptr) << boxes.last();
    const RegionStats& st = *window->m_pRegionStats;
    EXPECT_EQ(st.R1LowChan[0], 0);
    EXPECT_GE(st.R1HighChan[0], window->m_nXFullScale - 1);
    EXPECT_EQ(st.R1Count[0], 11369);
    DrawRange(g_Gate1PFrames[fl3], cmd::ID_SET_1P_REGION, 0.15, 0.4);
    ASSERT_NE(window->m_pP1Regions[1], nullptr) << boxes.last();
    const int partBefore = st.R1Count[1];
    EXPECT_EQ(partBefore, SumOver(*window, st.R1LowChan[1], st.R1HighChan[1]));

    DrawRange(g_Gate1PFrames[0], cmd::ID_SET_1P_GATE, 0.3, 0.4);
    ASSERT_EQ(g_GatingBlock.oneP[0].everything, 0);
    // The events FS passes are those whose FS value lies in the drawn gate; every one of them is
    // in the FL3 histogram, and region 0 counts them all.
    const GatingBlock::OneP& gate = g_GatingBlock.oneP[0];
    int gated = 0;
    for (int e = 0; e < cInputDescriptor_Saved.EventCount; ++e)
        gated += Dynamic_Ydat[gate.param][e] >= gate.low && Dynamic_Ydat[gate.param][e] <= gate.high ? 1 : 0;
    EXPECT_GT(gated, 100);
    EXPECT_LT(gated, 11369);
    EXPECT_EQ(window->m_pHistData->HistTotal, gated);
    EXPECT_EQ(window->m_nGatedEvents, gated);
    EXPECT_EQ(SumOver(*window, 0, window->m_nXFullScale - 1), gated);
    EXPECT_EQ(st.R1Count[0], gated);
    EXPECT_FLOAT_EQ(st.R1PctTot[0], 100.0f);
    EXPECT_EQ(st.R1Count[1], SumOver(*window, st.R1LowChan[1], st.R1HighChan[1]));
    EXPECT_LT(st.R1Count[1], partBefore);
    EXPECT_NEAR(st.R1PctTot[1], 100.0f * st.R1Count[1] / gated, 1e-3);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The gate text of the report carries each gate window's share in its gate range: after the FS
// range is drawn it is the share of the re-gated FL3 histogram inside the FL3 range.
TEST_F(RegatedRanges, TheGateTextTakesTheShareOfTheReGatedHistogram) {
    OpenWindows();
    DrawRange(g_Gate1PFrames[fl3], cmd::ID_SET_1P_GATE, 0.1, 0.35);
    DrawRange(g_Gate1PFrames[0], cmd::ID_SET_1P_GATE, 0.3, 0.34);
    const RegionStats& st = *window->m_pRegionStats;
    const int inside = SumOver(*window, st.R1LowChan[0], st.R1HighChan[0]);
    const int gated = window->m_pHistData->HistTotal;
    ASSERT_GT(gated, 0);
    EXPECT_EQ(st.R1Count[0], inside);
    char share[32];
    std::snprintf(share, sizeof share, "(%7.2f%%)", 100.0 * inside / gated);
    g_pParamSelDlg->BuildGateString();
    const std::string text(TextView(g_szGateString));
    EXPECT_NE(text.find(std::string("FL3 INT LIN") + share), std::string::npos) << text << " wants " << share;
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

namespace {

// The events of the window's map in the cells of region r of its mask (as a person sums them).
int SumInside(const CTarlonDoc& doc, int r) {
    int sum = 0;
    for (int c = 0; c < 128 * 128; ++c)
        if (doc.m_RegionMask[c] & (1u << r)) sum += doc.m_pHistData->Histogram2D[c];
    return sum;
}

class Regions2P : public RegionSetup {
protected:
    // The two-parameter gate window of FS against FL3 (slot 0).
    CTarlonDoc* OpenMap() {
        const int fs = Slot("FS INT LIN"), fl3 = Slot("FL3 INT LIN");
        EXPECT_TRUE(fs >= 0 && fl3 >= 0);
        EXPECT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kXParam, fs));
        EXPECT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kYParam, fl3));
        EXPECT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate2P));
        return g_Gate2PFrames[0] ? dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[0]->GetActiveDocument()) : nullptr;
    }
    // Draw Gate in the map's window, q for the quick gate, and the double-click that stores it:
    // the quick gate's level.
    int DrawQuickGate() {
        CTarlonView* view = ViewOf(g_Gate2PFrames[0]);
        EXPECT_NE(view, nullptr);
        if (view == nullptr) return -1;
        g_Gate2PFrames[0]->activateWindow();
        view->OnActivateView(true, view, nullptr);
        EXPECT_TRUE(view->OnCmdMsg(cmd::ID_DRAW_2P_GATE));
        EXPECT_TRUE(view->OnCmdMsg(cmd::ID_QUICK_GATE));
        const int level = g_nQuickGateLevel;
        view->OnLButtonDblClk(MK_LBUTTON, QPoint(view->width() / 2, view->height() / 2));
        return level;
    }
    // Add 2P Region, and a quadrilateral clicked corner by corner and closed by a double-click.
    void DrawRegion(platform::CChildFrame* frame, double x0, double y0, double x1, double y1) {
        CTarlonView* view = ViewOf(frame);
        ASSERT_NE(view, nullptr);
        frame->activateWindow();
        view->OnActivateView(true, view, nullptr);
        ASSERT_TRUE(view->OnCmdMsg(cmd::ID_ADD_2P_REGION));
        const int w = view->width(), h = view->height();
        gatingtest::ClickPolygon(*view, {QPoint(int(w * x0), int(h * y0)), QPoint(int(w * x1), int(h * y0)),
                                         QPoint(int(w * x1), int(h * y1)), QPoint(int(w * x0), int(h * y1))});
    }
};

}  // namespace

// Every region edit brings Parameter Selection back in front of the main window the click brought
// up, as a gate edit does: a region added to the FS/FL3 map while its window is maximised (no
// caption left to press), a range set in the SS window, and the map's region moved.
TEST_F(Regions2P, ParameterSelectionComesBackInFrontAfterEveryRegionEdit) {
    const int ss = Slot("SS INT LIN");
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + ss));
    CTarlonDoc* map = OpenMap();
    ASSERT_NE(map, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->isVisible());
    RaiseCounter raises;
    g_pParamSelDlg->installEventFilter(&raises);

    g_Gate2PFrames[0]->showMaximized();
    QApplication::processEvents();
    raises.count = 0;
    DrawRegion(g_Gate2PFrames[0], 0.2, 0.2, 0.6, 0.6);
    ASSERT_NE(map->m_pP2Regions[1], nullptr) << boxes.last();
    EXPECT_GT(raises.count, 0) << "region added in a maximised map";
    g_Gate2PFrames[0]->showNormal();

    raises.count = 0;
    DrawRange(g_Gate1PFrames[ss], cmd::ID_SET_1P_REGION, 0.2, 0.4);
    ASSERT_NE(dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[ss]->GetActiveDocument())->m_pP1Regions[1], nullptr) << boxes.last();
    EXPECT_GT(raises.count, 0) << "range set";

    CTarlonView* view = ViewOf(g_Gate2PFrames[0]);
    ASSERT_NE(view, nullptr);
    g_Gate2PFrames[0]->activateWindow();
    view->OnActivateView(true, view, nullptr);
    const int before = map->m_pRegionStats->R2Count[1];
    const QPoint inside(view->width() * 2 / 5, view->height() * 2 / 5);
    // The click that brings the map's window forward, then the drag of the region.
    g_ptLastClick = QPoint(-1, -1);
    Send(*view, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
    Send(*view, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::NoButton);
    g_ptLastClick = QPoint(-1, -1);
    raises.count = 0;
    Drag(*view, inside, inside + QPoint(view->width() / 10, 0));
    EXPECT_NE(map->m_pRegionStats->R2Count[1], before);
    EXPECT_GT(raises.count, 0) << "region moved";
    g_pParamSelDlg->removeEventFilter(&raises);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}


// A region drawn in the FS/FL3 map counts the events of its cells; drawing an SS range that gates
// the map re-gates it, and the region counts the cells of the new map.
TEST_F(Regions2P, RegionsOfAReGatedMapCountItsNewCells) {
    const int ss = Slot("SS INT LIN");
    ASSERT_GE(ss, 0);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + ss));
    CTarlonDoc* map = OpenMap();
    ASSERT_NE(map, nullptr) << boxes.last();
    ASSERT_EQ(map->m_nGateLinks[ss], 1);
    DrawRegion(g_Gate2PFrames[0], 0.1, 0.1, 0.9, 0.9);
    ASSERT_NE(map->m_pP2Regions[1], nullptr) << boxes.last();
    const RegionStats& st = *map->m_pRegionStats;
    const int before = st.R2Count[1];
    ASSERT_GT(before, 1000);
    EXPECT_EQ(before, SumInside(*map, 1));

    DrawRange(g_Gate1PFrames[ss], cmd::ID_SET_1P_GATE, 0.12, 0.2);
    ASSERT_EQ(g_GatingBlock.oneP[ss].everything, 0);
    const int after = SumInside(*map, 1);
    EXPECT_LT(after, before);
    EXPECT_GT(after, 0);
    EXPECT_EQ(st.R2Count[1], after);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A region of the FS/FL3 map is kept in the protocol's region file and read back into the map of
// the next file of the instrument: its cells are found again from its polygon (the file keeps no
// mask), it counts the new map, and after gating a shift of the map recounts it on the shifted data.
TEST_F(Regions2P, ARegionReadFromItsRegionFileFollowsAShiftOfTheMap) {
    CTarlonDoc* map = OpenMap();
    ASSERT_NE(map, nullptr) << boxes.last();
    DrawRegion(g_Gate2PFrames[0], 0.2, 0.2, 0.6, 0.8);
    ASSERT_NE(map->m_pP2Regions[1], nullptr) << boxes.last();
    ASSERT_EQ(map->m_pRegionStats->R2Count[1], SumInside(*map, 1));
    std::vector<uint16_t> cells(map->m_RegionMask, map->m_RegionMask + 128 * 128);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();

    g_bCloseAllPrevAsked = 1;
    Open(gatingtest::kData + "dna/222.LMD");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    platform::CChildFrame* frame = g_Gate2PFrames[0];
    CTarlonDoc* next = frame ? dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->m_pP2Regions[1], nullptr);
    for (int c = 0; c < 128 * 128; ++c)
        ASSERT_EQ((next->m_RegionMask[c] >> 1) & 1, (cells[static_cast<std::size_t>(c)] >> 1) & 1) << c;
    const int inside = SumInside(*next, 1);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(next->m_pRegionStats->R2Count[1], inside);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();

    // Shifting 2P: the map stretched along X three steps, then OK.
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<CMouseMoveing2P*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        for (int i = 0; i < 3; ++i) dlg->OnLButtonDown(0, QPoint(g_rc2PShiftClient[2] - 5, g_rc2PShiftClient[3] / 2));
        dlg->ClickButton(platform::IDOK);
    });
    CMainFrame& main = *TarlonApp().m_pMainWnd;
    main.MdiArea()->setActiveSubWindow(frame);
    main.UpdateCommandUI();
    ASSERT_TRUE(main.RunCommand(cmd::ID_SHIFTING_2P));
    const int shifted = SumInside(*next, 1);
    EXPECT_NE(shifted, inside);
    EXPECT_GT(shifted, 0);
    EXPECT_EQ(next->m_pRegionStats->R2Count[1], shifted);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A quick gate in the FS/FL3 map is kept by the protocol and replayed for the next file of the
// instrument: the gate keeps its level in the gating tables, and the replayed window's gate
// region counts the events of the new map in its cells.
TEST_F(Regions2P, AQuickGateReplayedForTheNextFileKeepsItsLevelAndCountsTheNewMap) {
    CTarlonDoc* map = OpenMap();
    ASSERT_NE(map, nullptr) << boxes.last();
    const int level = DrawQuickGate();
    ASSERT_GT(level, 0);
    const VtxStr& gate = g_GatingBlock.twoP[0].polygon;
    ASSERT_EQ(gate.K_Vtxs, 6);
    ASSERT_EQ(gate.Y(5), level);
    ASSERT_GE(map->m_pRegionStats->R2Count[0], 0) << boxes.last();

    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    g_bCloseAllPrevAsked = 1;
    Open(gatingtest::kData + "dna/222.LMD");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    CTarlonDoc* next = g_Gate2PFrames[0] ? dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[0]->GetActiveDocument()) : nullptr;
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(gate.K_Vtxs, 6);
    EXPECT_EQ(gate.Y(5), level);
    EXPECT_EQ(next->m_vtxP2Regions[0].Y(5), level);
    const int inside = SumInside(*next, 0);
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(next->m_pRegionStats->R2Count[0], inside);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Each DNA page's gate text gives the share of its own file's gate. A quick gate in the FS/FL3 map
// of one file gives its page that share; a region added in the map and its statistics exported
// leave that map's statistics in the exchange blocks; then a yeast file gated by an FSC-A/SSC-A
// map with no gate drawn in it gives its page the map's parameters and no share at all, and its
// map holds no share of the first file's gate (before, a new map took the exported share with
// its first snapshot, and the page printed it).
TEST_F(Regions2P, EachDnaPagesGateTextGivesTheShareOfItsOwnGate) {
    CTarlonDoc* map = OpenMap();
    ASSERT_NE(map, nullptr) << boxes.last();
    ASSERT_GT(DrawQuickGate(), 0);
    const float share = map->m_pRegionStats->R2PctTot[0];
    ASSERT_GT(share, 0.0f);
    ASSERT_LT(share, 100.0f);
    char shareText[32];
    std::snprintf(shareText, sizeof shareText, "(%7.2f%%)", static_cast<double>(share));
    const int fl3 = Slot("FL3 INT LIN");
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + fl3));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    CTarlonDoc* first = Active();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(TextView(first->m_szGateString)), std::string("/FS INT LIN&FL3 INT LIN") + shareText);

    // Add 2P Region in the map, and its statistics exported from the map's window.
    DrawRegion(g_Gate2PFrames[0], 0.2, 0.2, 0.6, 0.8);
    ASSERT_GE(map->m_pRegionStats->R2Count[1], 0) << boxes.last();
    TarlonApp().m_pMainWnd->MdiArea()->setActiveSubWindow(g_Gate2PFrames[0]);
    CTarlonView* mapView = ViewOf(g_Gate2PFrames[0]);
    ASSERT_NE(mapView, nullptr);
    mapView->OnActivateView(true, mapView, nullptr);
    const std::string regionFile = tmp.file("r2p.xls");
    const auto keptChooser = TheViewHooks().chooseStatsFile;
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) { return regionFile; };
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.QueryCommandState(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT).enabled);
    ASSERT_TRUE(frame.RunCommand(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT));
    TheViewHooks().chooseStatsFile = keptChooser;
    ASSERT_NE(testsupport::ReadFileBytes(regionFile).find("\t1\t"), std::string::npos);

    // The yeast file, gated by a map of its own in which no gate is drawn.
    g_bCloseAllPrevAsked = 1;
    Open(gatingtest::kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    boxes.clear();
    for (int g = 0; g < kGate2PSlots; ++g) {
        if (g_pParamSelDlg->IsDlgButtonChecked(psel::kGate2P + g)) {
            ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate2P + g));
        }
    }
    for (int s = 0; s < kGate1PSlots; ++s) {
        if (g_pParamSelDlg->IsDlgButtonChecked(psel::kGate1P + s)) {
            ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + s));
        }
    }
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kXParam, Slot("FSC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kYParam, Slot("SSC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate2P));
    ASSERT_NE(g_Gate2PFrames[0], nullptr) << boxes.last();
    const CTarlonDoc* yeastMap = dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[0]->GetActiveDocument());
    ASSERT_NE(yeastMap, nullptr);
    const int fitc = Slot("FITC-A");
    ASSERT_GE(fitc, 0);
    if (!g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + fitc)) {
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + fitc));
    }
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    CTarlonDoc* yeast = Active();
    ASSERT_NE(yeast, nullptr);
    ASSERT_NE(yeast, first);
    EXPECT_EQ(std::string(TextView(yeast->m_szGateString)), "/FSC-A&SSC-A");
    EXPECT_EQ(yeastMap->m_pRegionStats->R2Count[0], -1);
    EXPECT_EQ(yeastMap->m_pRegionStats->R2PctTot[0], 0.0f);
}

// A range drawn with Set Region on 1P by a diagonal drag stays where it was drawn once the window
// is painted again (the region table's new row re-lays the plot out and the markers are placed
// anew from the stored ranges): its edges span the drag's height, and a click inside the range,
// between its edges, selects it.
TEST_F(RegionSetup, ARangeMarkerKeepsItsDrawnHeightAndAClickInsideSelectsIt) {
    const int fl3 = Slot("FL3 INT LIN");
    ASSERT_GE(fl3, 0);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + fl3));
    platform::CChildFrame* frame = g_Gate1PFrames[fl3];
    ASSERT_NE(frame, nullptr);
    CTarlonDoc* doc = dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument());
    CTarlonView* view = ViewOf(frame);
    ASSERT_TRUE(doc != nullptr && view != nullptr);
    // Dragged from (30 %, a third down) to (50 %, half-way down).
    DrawRange(frame, cmd::ID_SET_1P_REGION, 0.3, 0.5);
    CDrawObj* marker = doc->m_pP1Regions[1];
    ASSERT_NE(marker, nullptr) << boxes.last();
    view->grab();
    view->grab();

    const int w = view->width(), h = view->height();
    platform::CRect r = marker->m_rcPosition;
    view->LogicalToClientRect(r);
    const int upper = std::min(r.top, r.bottom), lower = std::max(r.top, r.bottom);
    // The drag was h / 6 high; the plot under it moved up a little for the table's new row.
    EXPECT_GT(lower - upper, h / 8) << "marker from y " << upper << " to " << lower << " in a view " << h << " high";
    EXPECT_LT(upper, h / 2);
    EXPECT_GT(lower, h / 3);

    // A click on the plot away from the marker leaves nothing selected; one inside the range,
    // a little above its middle line, selects it.
    const auto click = [&](QPoint at) {
        g_ptLastClick = QPoint(-1, -1);
        Send(*view, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Send(*view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    click(QPoint(w * 8 / 10, h / 4));
    EXPECT_FALSE(view->IsSelected(marker));
    click(QPoint((r.left + r.right) / 2, upper + (lower - upper) / 3));
    EXPECT_TRUE(view->IsSelected(marker));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A range copied in one gate window (Ctrl+C) and pasted into another (Ctrl+V) becomes a region of
// that window, not its gate: the SS window gets region 1 counting its own histogram over the
// range (and the region export is offered there), its gate stays undrawn, and the FL3 DNA window
// it gates keeps every event.
TEST_F(RegionSetup, APastedRangeTakesAFreeRegionSlotNotTheGate) {
    const int fl3 = Slot("FL3 INT LIN"), ss = Slot("SS INT LIN");
    ASSERT_TRUE(fl3 >= 0 && ss >= 0);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + fl3));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + ss));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + fl3));
    CTarlonDoc* source = dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[fl3]->GetActiveDocument());
    CTarlonDoc* target = dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[ss]->GetActiveDocument());
    CTarlonDoc* dna = dynamic_cast<CTarlonDoc*>(g_DnaFrames[fl3]->GetActiveDocument());
    ASSERT_TRUE(source != nullptr && target != nullptr && dna != nullptr);
    const int all = dna->m_pHistData->HistTotal;
    ASSERT_EQ(all, 11369);

    DrawRange(g_Gate1PFrames[fl3], cmd::ID_SET_1P_REGION, 0.3, 0.5);
    ASSERT_NE(source->m_pP1Regions[1], nullptr) << boxes.last();
    CMainFrame& main = *TarlonApp().m_pMainWnd;
    const auto activate = [&](platform::CChildFrame* frame) {
        main.MdiArea()->setActiveSubWindow(frame);
        CTarlonView* view = ViewOf(frame);
        view->OnActivateView(true, view, nullptr);
        main.UpdateCommandUI();
    };
    activate(g_Gate1PFrames[fl3]);
    ASSERT_TRUE(ViewOf(g_Gate1PFrames[fl3])->IsSelected(source->m_pP1Regions[1]));
    ASSERT_TRUE(main.RunCommand(cmd::ID_EDIT_COPY));
    activate(g_Gate1PFrames[ss]);
    ASSERT_TRUE(main.QueryCommandState(cmd::ID_EDIT_PASTE).enabled);
    ASSERT_TRUE(main.RunCommand(cmd::ID_EDIT_PASTE));
    Settle();

    const RegionStats& st = *target->m_pRegionStats;
    EXPECT_EQ(target->m_pP1Regions[0], nullptr);
    EXPECT_EQ(st.R1Count[0], -1);
    ASSERT_NE(target->m_pP1Regions[1], nullptr);
    EXPECT_GT(st.R1Count[1], 0);
    EXPECT_EQ(st.R1Count[1], SumOver(*target, st.R1LowChan[1], st.R1HighChan[1]));
    activate(g_Gate1PFrames[ss]);
    EXPECT_TRUE(main.QueryCommandState(cmd::ID_EXPORT_1P_REGION_STAT_CURRENT).enabled);
    EXPECT_EQ(dna->m_pHistData->HistTotal, all);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A range copied with Ctrl+C in one gate window; a click on another gate window's caption brings
// Parameter Selection forward and leaves the keys with the main window, so Ctrl+V, pressed
// through the window system to whichever window has the keys, pastes the range into the window
// whose caption was clicked. Other programs pasting the copy get the window's picture, and every
// format the copy offers carries its data. A Ctrl+V with nothing to paste says why.
TEST_F(RegionSetup, KeysAfterACaptionClickReachTheWindowAndAPasteWithNothingSaysWhy) {
    const int fl3 = Slot("FL3 INT LIN"), ss = Slot("SS INT LIN");
    ASSERT_TRUE(fl3 >= 0 && ss >= 0);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + fl3));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + ss));
    CTarlonDoc* source = dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[fl3]->GetActiveDocument());
    CTarlonDoc* target = dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[ss]->GetActiveDocument());
    ASSERT_TRUE(source != nullptr && target != nullptr);
    DrawRange(g_Gate1PFrames[fl3], cmd::ID_SET_1P_REGION, 0.3, 0.5);
    ASSERT_NE(source->m_pP1Regions[1], nullptr) << boxes.last();
    Settle();

    CMainFrame& main = *TarlonApp().m_pMainWnd;
    // Each key goes where the window system sends it: to the window that has the keys.
    const auto press = [](Qt::Key key) {
        QWindow* keys = QGuiApplication::focusWindow();
        if (keys == nullptr) return false;
        QTest::keyClick(keys, key, Qt::ControlModifier);
        Settle();
        return true;
    };
    // A click on a window's title bar, after the window system has given the main window the keys.
    const auto clickCaption = [&](platform::CChildFrame* frame) {
        main.activateWindow();
        if (!QTest::qWaitForWindowActive(&main)) return false;
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(frame->width() / 3, frame->widget()->geometry().top() / 2));
        Settle();
        return true;
    };
    ASSERT_TRUE(clickCaption(g_Gate1PFrames[fl3]));
    ASSERT_TRUE(ViewOf(g_Gate1PFrames[fl3])->IsSelected(source->m_pP1Regions[1]));
    ASSERT_TRUE(press(Qt::Key_C));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat(QStringLiteral("MFC Draw Sample")));
    EXPECT_TRUE(copied->hasFormat(QStringLiteral("image/png")));
    for (const QString& format : copied->formats()) EXPECT_FALSE(copied->data(format).isEmpty()) << format.toStdString();
    EXPECT_FALSE(QImage::fromData(copied->data(QStringLiteral("image/png"))).isNull());

    g_pParamSelDlg->showMinimized();
    Settle();
    ASSERT_TRUE(clickCaption(g_Gate1PFrames[ss]));
    EXPECT_FALSE(g_pParamSelDlg->isMinimized()) << "Parameter Selection comes forward";
    EXPECT_TRUE(g_pParamSelDlg->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &main) << "the keys stay with the window whose caption was clicked";
    ASSERT_TRUE(press(Qt::Key_V));
    ASSERT_NE(target->m_pP1Regions[1], nullptr) << "Ctrl+V pasted the range";
    EXPECT_GT(target->m_pRegionStats->R1Count[1], 0);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    // The clipboard taken over by another program: the range is no longer there to paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("some other program's text"));
    // The idle pass greys Paste, as it does on the screen before the user's next key.
    TarlonApp().OnIdle(1);
    main.UpdateCommandUI();
    ASSERT_FALSE(main.Action(cmd::ID_EDIT_PASTE)->isEnabled());
    ASSERT_TRUE(press(Qt::Key_V));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("no longer on the clipboard"), std::string::npos) << boxes.last();
    EXPECT_EQ(target->m_pP1Regions[2], nullptr);
}

namespace {

// A01-A01 opened, its Parameter Selection showing the map of FSC-A against SSC-A (gate slot 0) and
// the FITC-A DNA window that map gates.
class YeastGate : public gatingtest::FileOpen {
protected:
    void SetUp() override {
        FileOpen::SetUp();
        g_ptLastClick = QPoint(-1, -1);
        CDrawTool::c_nCurrentShape = kShapeSelect;
        Open(gatingtest::kData + "dna/A01-A01");
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kXParam, Slot("FSC-A")));
        ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kYParam, Slot("SSC-A")));
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate2P));
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
        FindWindows();
    }
    void FindWindows() {
        ASSERT_NE(g_Gate2PFrames[0], nullptr) << boxes.last();
        ASSERT_NE(g_DnaFrames[Slot("FITC-A")], nullptr) << boxes.last();
        map = dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[0]->GetActiveDocument());
        dna = dynamic_cast<CTarlonDoc*>(g_DnaFrames[Slot("FITC-A")]->GetActiveDocument());
        ASSERT_TRUE(map != nullptr && dna != nullptr);
    }
    void TearDown() override {
        CDrawTool::c_nCurrentShape = kShapeSelect;
        TarlonApp().m_bRegionDrawing = 0;
        FileOpen::TearDown();
    }
    // The map's window active and painted, as the user has it before drawing in it.
    CTarlonView* ActivateMap() {
        auto* view = dynamic_cast<CTarlonView*>(g_Gate2PFrames[0]->GetActiveView());
        TarlonApp().m_pMainWnd->MdiArea()->setActiveSubWindow(g_Gate2PFrames[0]);
        view->OnActivateView(true, view, nullptr);
        view->grab();
        TarlonApp().m_pMainWnd->UpdateCommandUI();
        return view;
    }
    static bool Run(int id) {
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        return frame.QueryCommandState(id).enabled && frame.RunCommand(id);
    }
    // Draw 2P Gate and the corners clicked at map channels (128 is the plot's frame), each the
    // given number of pixels lower, closed by a double-click.
    void DrawGate(const std::vector<QPoint>& channels, int pixelsDown) {
        CTarlonView* view = ActivateMap();
        ASSERT_TRUE(Run(cmd::ID_DRAW_2P_GATE));
        std::vector<QPoint> corners;
        for (QPoint c : channels) {
            view->MeanToDP(c, map);
            corners.push_back(c + QPoint(0, pixelsDown));
        }
        g_ptLastClick = QPoint(-1, -1);
        gatingtest::ClickPolygon(*view, corners);
        ASSERT_NE(map->m_pP2Regions[0], nullptr) << boxes.last();
    }
    CTarlonDoc* map = nullptr;
    CTarlonDoc* dna = nullptr;
};

}  // namespace

// The gate's row in the FSC-A/SSC-A map counts exactly the events the gate passes to the FITC-A DNA
// window, whatever its shape: for each polygon of the table (clicked corner by corner on map
// channels with Draw 2P Gate, the one before selected and deleted), the row's count equals the DNA
// window's cell count and its share is that count of all 10266 events.
TEST_F(YeastGate, TheGatesRowCountsTheEventsTheGatePasses) {
    // Corners in map channels, and how many pixels below them the clicks land: a hand hits points
    // between channels.
    struct Shape {
        const char* what;
        std::vector<QPoint> channels;
        int pixelsDown;
    };
    const std::vector<QPoint> pentagon = {{10, 3}, {75, 30}, {75, 75}, {30, 75}, {5, 20}};
    const Shape shapes[] = {
        {"the pentagon walked by hand", pentagon, 0},
        {"the pentagon a pixel lower", pentagon, 1},
        {"the pentagon two pixels lower", pentagon, 2},
        {"the pentagon three pixels lower", pentagon, 3},
        {"a convex square", {{20, 20}, {90, 20}, {90, 90}, {20, 90}}, 0},
        {"a concave L", {{8, 8}, {100, 8}, {100, 35}, {35, 35}, {35, 100}, {8, 100}}, 0},
        {"a notch with a reflex vertex", {{6, 6}, {40, 50}, {70, 6}, {110, 110}, {6, 110}}, 0},
        {"a rectangle up to the plot's top edge", {{20, 60}, {90, 60}, {90, 128}, {20, 128}}, 0},
        {"a triangle on the plot's corners", {{0, 0}, {128, 0}, {0, 128}}, 0},
        {"a thin sliver along dense rows", {{4, 12}, {120, 14}, {120, 17}, {4, 15}}, 1},
    };
    const int all = dna->m_pHistData->HistTotal;
    ASSERT_EQ(all, 10266);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        if (map->m_pP2Regions[0] != nullptr) {
            // The earlier gate, selected and deleted: every event passes again.
            ActivateMap();
            ASSERT_TRUE(Run(cmd::ID_EDIT_SELECT_ALL));
            ASSERT_TRUE(Run(cmd::ID_EDIT_CLEAR));
            ASSERT_EQ(map->m_pP2Regions[0], nullptr);
            ASSERT_EQ(dna->m_pHistData->HistTotal, all);
        }
        DrawGate(shape.channels, shape.pixelsDown);
        const int gated = dna->m_pHistData->HistTotal;
        EXPECT_GT(gated, 0);
        EXPECT_LT(gated, all);
        EXPECT_EQ(map->m_pRegionStats->R2Count[0], gated);
        EXPECT_NEAR(map->m_pRegionStats->R2PctTot[0], 100.0 * gated / all, 0.005);
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A gate kept in a protocol still has a row counting what it passes on the next day: the thin
// sliver saved as "sliver.pro", the program started again, A01-A01 opened and the protocol loaded
// give the map's gate row and the DNA window the same count as when it was drawn.
TEST_F(YeastGate, AReloadedGatesRowStillCountsTheEventsTheGatePasses) {
    DrawGate({{4, 12}, {120, 14}, {120, 17}, {4, 15}}, 1);
    const int gated = dna->m_pHistData->HistTotal;
    ASSERT_EQ(map->m_pRegionStats->R2Count[0], gated);
    g_pParamSelDlg->TypeInto(psel::kSaveName, QStringLiteral("sliver.pro"));
    g_pParamSelDlg->LeaveControl(psel::kSaveName);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kSaveProtocol));

    RestartProgram();
    Open(gatingtest::kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    boxes.clear();
    boxes.Answer(kAnswerOk);
    g_pParamSelDlg->TypeInto(psel::kLoadName, QStringLiteral("sliver.pro"));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kLoadProtocol));
    FindWindows();
    EXPECT_EQ(dna->m_pHistData->HistTotal, gated);
    EXPECT_EQ(map->m_pRegionStats->R2Count[0], gated);
}

namespace {

// The statistics export `command` of the active window, its dialog answered as a user answers it:
// `name` typed into the name field and Save pressed. The name the dialog proposed.
std::string SaveStatisticsAs(int command, const std::string& name) {
    std::string proposed = "(no dialog)";
    QTimer::singleShot(0, [&proposed, name] {
        auto* dlg = dynamic_cast<CExportExcelDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        proposed = dlg->NameEdit()->text().toStdString();
        dlg->NameEdit()->setText(QString::fromStdString(name));
        for (QPushButton* button : dlg->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Save")) button->click();
    });
    CMainFrame& main = *TarlonApp().m_pMainWnd;
    main.UpdateCommandUI();
    EXPECT_TRUE(main.QueryCommandState(command).enabled) << command;
    EXPECT_TRUE(main.RunCommand(command));
    return proposed;
}

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// The three statistics files keep their own rows and names. E1 from a one-parameter window with a
// region, E2 from a map with a region and F3 from the fitted DNA window, each answered in its
// dialog: each dialog proposes its own file's name (1PData.xls, 2PData.xls, Tarlon.xls), a name
// chosen in one becomes the next proposal of that dialog only, and each file holds its own header
// and its own rows. The names are kept under their own keys for the next start.
TEST_F(RegionSetup, EachStatisticsFileKeepsItsOwnRowsAndItsOwnName) {
    CMainFrame& main = *TarlonApp().m_pMainWnd;
    const auto activate = [&](platform::CChildFrame* frame) {
        main.MdiArea()->setActiveSubWindow(frame);
        CTarlonView* view = ViewOf(frame);
        view->OnActivateView(true, view, nullptr);
    };
    // E1: a region in the FL3 window.
    const int fl3 = Slot("FL3 INT LIN");
    ASSERT_GE(fl3, 0);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + fl3));
    DrawRange(g_Gate1PFrames[fl3], cmd::ID_SET_1P_REGION, 0.3, 0.5);
    auto* oneP = dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[fl3]->GetActiveDocument());
    ASSERT_NE(oneP, nullptr);
    ASSERT_NE(oneP->m_pP1Regions[1], nullptr) << boxes.last();
    activate(g_Gate1PFrames[fl3]);
    EXPECT_EQ(SaveStatisticsAs(cmd::ID_EXPORT_1P_REGION_STAT_CURRENT, "r1.xls"), "1PData.xls");

    // E2: a region in the FS/SS map, twice; the second time the dialog proposes its own choice.
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kXParam + 0, Slot("FS INT LIN")));
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kYParam + 0, Slot("SS INT LIN")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate2P + 0));
    ASSERT_NE(g_Gate2PFrames[0], nullptr);
    auto* map = dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[0]->GetActiveDocument());
    CTarlonView* mapView = ViewOf(g_Gate2PFrames[0]);
    ASSERT_TRUE(map != nullptr && mapView != nullptr);
    activate(g_Gate2PFrames[0]);
    ASSERT_TRUE(mapView->OnCmdMsg(cmd::ID_ADD_2P_REGION));
    const int w = mapView->width(), h = mapView->height();
    gatingtest::ClickPolygon(*mapView, {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(3 * w / 4, 3 * h / 4)});
    ASSERT_GE(map->m_pRegionStats->R2Count[1], 0) << boxes.last();
    activate(g_Gate2PFrames[0]);
    EXPECT_EQ(SaveStatisticsAs(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT, "r6.xls"), "2PData.xls");
    activate(g_Gate2PFrames[0]);
    EXPECT_EQ(SaveStatisticsAs(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT, "r6.xls"), "r6.xls");

    // F3 on the fitted DNA window proposes the cell-cycle file, not the map's.
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + fl3));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    ASSERT_NE(Active(), nullptr) << boxes.last();
    ASSERT_EQ(Active()->m_nMode, kModeDnaHistogram);
    main.UpdateCommandUI();
    ASSERT_TRUE(main.RunCommand(cmd::ID_AUTOFIT));
    EXPECT_EQ(SaveStatisticsAs(cmd::ID_EXPORT_CYCLE_STAT_CURRENT, "Tarlon.xls"), "Tarlon.xls");

    // Each file its own header and rows.
    struct Expected {
        const char* file;
        std::string header;
        std::size_t rows;
    };
    const std::string xl = g_ExportDataDir.str();
    for (const Expected& e : {Expected{"r1.xls", Region1PStatsHeader(), 1}, Expected{"r6.xls", Region2PStatsHeader(), 2},
                              Expected{"Tarlon.xls", CycleStatsHeader(), 1}}) {
        SCOPED_TRACE(e.file);
        std::string text = testsupport::ReadFileBytes(xl + "/" + e.file);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(text.rfind(e.header, 0), 0u) << text.substr(0, 200);
        EXPECT_EQ(LineCount(text), LineCount(e.header) + e.rows);
    }
    EXPECT_FALSE(std::filesystem::exists(xl + "/1PData.xls"));
    EXPECT_FALSE(std::filesystem::exists(xl + "/2PData.xls"));

    // The next start: each name under its own key, each dialog proposing its own.
    g_bSuppressSavePrompt = 1;
    RestartProgram();
    const std::string ini = testsupport::ReadFileBytes(g_SettingsFile.str());
    EXPECT_NE(ini.find("\r\nExportFileName=Tarlon.xls\r\n"), std::string::npos);
    EXPECT_NE(ini.find("[1PFileName]\r\nExport1PFileName=r1.xls\r\n"), std::string::npos);
    EXPECT_NE(ini.find("[2PFileName]\r\nExport2PFileName=r6.xls\r\n"), std::string::npos);
    const std::pair<StatsFileKind, const char*> proposals[] = {
        {StatsFileKind::CellCycle, "Tarlon.xls"}, {StatsFileKind::Region1P, "r1.xls"}, {StatsFileKind::Region2P, "r6.xls"}};
    for (const auto& [which, name] : proposals) {
        CExportExcelDlg dlg(which);
        EXPECT_EQ(dlg.NameEdit()->text().toStdString(), name);
    }
}
