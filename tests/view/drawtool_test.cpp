// The mouse tools, driven by mouse events sent to an offscreen view: drawing, selecting,
// moving and resizing range markers and polygons, and closing polygons into region slots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "view/drawobj.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"
#include "view/regionviewtest.h"

using platform::CRect;

namespace {

class DrawToolTest : public RegionViewTest {
protected:
    void SetUp() override {
        RegionViewTest::SetUp();
        g_bQuickGateMode = 0;
        g_ptLastClick = QPoint(-1, -1);
        TarlonApp().m_bRegionDrawing = 0;
        CDrawTool::c_nCurrentShape = kShapeSelect;
    }
    void TearDown() override {
        RegionViewTest::TearDown();
        CDrawTool::c_nCurrentShape = kShapeSelect;
    }
    void Make(int mode) {
        RegionViewTest::Make(mode);
        doc->m_n2PGateIndex = 0;
    }

    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held, mods);
        QApplication::sendEvent(view.get(), &e);
    }
    void Press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
    }
    void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void Move(QPoint at, bool held = false) { Send(QEvent::MouseMove, at, held ? Qt::LeftButton : Qt::NoButton); }
    void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Press(at, mods);
        Release(at);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Press(from, mods);
        Move((from + to) / 2, true);
        Move(to, true);
        Release(to);
    }
    void DoubleClick(QPoint at) {
        Press(at);
        Release(at);
        Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        Release(at);
    }
    // Draws a polygon through client points and closes it with a double-click at the last one.
    void DrawPolygon(const std::vector<QPoint>& pts) {
        CDrawTool::c_nCurrentShape = kShapePoly;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            Click(pts[i]);
            Move(pts[i + 1]);
        }
        DoubleClick(pts.back());
    }
};

}  // namespace

TEST_F(DrawToolTest, ToolsAreRegisteredOncePerCode) {
    const auto& tools = CDrawTool::Tools();
    ASSERT_EQ(tools.size(), 6u);
    for (int code = 0; code <= 5; ++code) EXPECT_EQ(tools[code]->m_nShape, code);
    EXPECT_NE(dynamic_cast<CSelectTool*>(CDrawTool::FindTool(0)), nullptr);
    EXPECT_NE(dynamic_cast<CPolyTool*>(CDrawTool::FindTool(5)), nullptr);
    EXPECT_EQ(CDrawTool::FindTool(6), nullptr);
}

// A rectangle click without motion leaves no marker and acts as a select click; a drag draws a
// marker from the press to the release point, which takes a free region slot.
TEST_F(DrawToolTest, RectangleToolDrawsMarkersAndAClickLeavesNone) {
    Make(kMode1PRegion);
    CDrawTool::c_nCurrentShape = kShapeRect;
    Click(QPoint(300, 300));
    EXPECT_TRUE(doc->m_objects.empty());
    EXPECT_TRUE(view->Selection().empty());
    EXPECT_EQ(CDrawTool::c_nCurrentShape, kShapeSelect);

    CDrawTool::c_nCurrentShape = kShapeRect;
    Drag(QPoint(200, 200), QPoint(400, 350));
    ASSERT_EQ(doc->m_objects.size(), 1u);
    CDrawObj* marker = doc->m_objects.front();
    // From the press point to the release point, kept well-formed (the press corner is one unit
    // lower: the marker had no height when it was made).
    EXPECT_EQ(marker->m_rcPosition, CRect(Logical(200, 200).x(), Logical(200, 200).y() + 1, Logical(400, 350).x(),
                                          Logical(400, 350).y()));
    EXPECT_TRUE(view->IsSelected(marker));
    EXPECT_FALSE(view->HasCapture());
    const int slot = doc->m_nCurrentP1Region;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(doc->m_pP1Regions[slot], marker);
    EXPECT_EQ(doc->m_rcP1Regions[slot], marker->m_rcPosition);
    EXPECT_EQ(doc->m_pRegionStats->R1Count[slot], 0);

    // A second marker takes another slot.
    CDrawTool::c_nCurrentShape = kShapeRect;
    Drag(QPoint(500, 200), QPoint(600, 300));
    ASSERT_EQ(doc->m_objects.size(), 2u);
    EXPECT_NE(doc->m_nCurrentP1Region, slot);
}

// A rectangle the window refuses (a two-parameter gate window takes polygons) is deleted at
// once and never selected.
TEST_F(DrawToolTest, RefusedMarkerIsNotLeftBehind) {
    Make(kMode2PGate);
    CDrawTool::c_nCurrentShape = kShapeRect;
    Drag(QPoint(200, 200), QPoint(400, 350));
    EXPECT_TRUE(doc->m_objects.empty());
    EXPECT_TRUE(view->Selection().empty());
}

// Select, move and resize a marker with the select tool; moves stop at the plot border.
TEST_F(DrawToolTest, SelectMoveAndResizeAMarker) {
    Make(kMode1PRegion);
    CDrawTool::c_nCurrentShape = kShapeRect;
    Drag(QPoint(200, 200), QPoint(300, 300));
    CDrawObj* marker = doc->m_objects.front();
    const CRect drawn = marker->m_rcPosition;

    Click(QPoint(600, 500));  // empty spot: the selection goes
    EXPECT_TRUE(view->Selection().empty());
    Drag(QPoint(250, 250), QPoint(290, 230));  // on the marker: move it
    EXPECT_TRUE(view->IsSelected(marker));
    CRect moved = drawn;
    moved.OffsetRect(40 * 18, 20 * 18);
    EXPECT_EQ(marker->m_rcPosition, moved);

    // A handle of the one selected marker: hovering shows the cross, dragging resizes.
    QPoint corner = marker->GetHandle(5);
    view->LogicalToClient(corner);
    Move(corner);
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
    const QPoint to = corner + QPoint(30, 40);
    Drag(corner, to);
    EXPECT_EQ(marker->m_rcPosition.left, moved.left);
    EXPECT_EQ(marker->m_rcPosition.top, moved.top);
    EXPECT_EQ(marker->m_rcPosition.right, Logical(to.x(), to.y()).x());
    EXPECT_EQ(marker->m_rcPosition.bottom, Logical(to.x(), to.y()).y());

    // Dragged far right it stops at the right border of the plot (W x 110 / 120).
    const CRect& at = marker->m_rcPosition;
    QPoint inside((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    view->LogicalToClient(inside);
    Drag(inside, QPoint(799, inside.y()));
    EXPECT_EQ(marker->m_rcPosition.right, 13200);
    EXPECT_LT(marker->m_rcPosition.left, 13200);
}

// Shift adds to the selection; a net selects what it meets; Ctrl copies the selection into
// the window before the drag.
TEST_F(DrawToolTest, ShiftNetAndCtrlRules) {
    Make(kMode1PRegion);
    for (int x : {100, 300, 500}) {
        CDrawTool::c_nCurrentShape = kShapeRect;
        Drag(QPoint(x, 200), QPoint(x + 80, 300));
    }
    ASSERT_EQ(doc->m_objects.size(), 3u);
    auto it = doc->m_objects.begin();
    CDrawObj* a = *it++;
    CDrawObj* b = *it++;
    CDrawObj* c = *it;

    Click(QPoint(140, 250));
    Click(QPoint(340, 251), Qt::ShiftModifier);
    EXPECT_TRUE(view->IsSelected(a));
    EXPECT_TRUE(view->IsSelected(b));
    EXPECT_FALSE(view->IsSelected(c));

    // Shift on an empty spot keeps the selection while the net is drawn.
    Drag(QPoint(450, 100), QPoint(700, 400), Qt::ShiftModifier);
    EXPECT_EQ(view->Selection().size(), 3u);
    Drag(QPoint(440, 90), QPoint(700, 400));
    ASSERT_EQ(view->Selection().size(), 1u);
    EXPECT_TRUE(view->IsSelected(c));

    // Ctrl on the selected marker copies it; the copy is what moves.
    const CRect before = c->m_rcPosition;
    Drag(QPoint(540, 250), QPoint(540, 150), Qt::ControlModifier);
    ASSERT_EQ(doc->m_objects.size(), 4u);
    EXPECT_EQ(c->m_rcPosition, before);
    CDrawObj* copy = doc->m_objects.back();
    EXPECT_TRUE(view->IsSelected(copy));
    EXPECT_EQ(copy->m_rcPosition.left, before.left);
    EXPECT_EQ(copy->m_rcPosition.top, before.top + 100 * 18);
}

// A polygon closed by a press on its first point keeps its points without a slot; one closed by
// a double-click drops its moving end and takes a free two-parameter slot.
TEST_F(DrawToolTest, PolygonClosedAtFirstPointOrByDoubleClick) {
    Make(kMode2PRegion);
    CDrawTool::c_nCurrentShape = kShapePoly;
    const QPoint a(200, 400), b(400, 420), c(300, 200);
    Click(a);
    Move(b);
    Click(b);
    Move(c);
    Click(c);
    Move(a);
    Click(a);
    ASSERT_EQ(doc->m_objects.size(), 1u);
    auto* closed = dynamic_cast<CDrawPoly*>(doc->m_objects.front());
    ASSERT_NE(closed, nullptr);
    ASSERT_EQ(closed->m_nPointCount, 3);
    EXPECT_EQ(closed->m_pPoints[0], Logical(a.x(), a.y()));
    EXPECT_EQ(closed->m_pPoints[1], Logical(b.x(), b.y()));
    EXPECT_EQ(closed->m_pPoints[2], Logical(c.x(), c.y()));
    for (CDrawObj* slot : doc->m_pP2Regions) EXPECT_NE(slot, closed);
    EXPECT_EQ(CDrawTool::c_nCurrentShape, kShapeSelect);
    EXPECT_FALSE(view->HasCapture());

    DrawPolygon({QPoint(450, 300), QPoint(650, 320), QPoint(600, 120)});
    ASSERT_EQ(doc->m_objects.size(), 2u);
    auto* assigned = dynamic_cast<CDrawPoly*>(doc->m_objects.back());
    ASSERT_NE(assigned, nullptr);
    EXPECT_EQ(assigned->m_nPointCount, 3);  // no doubled last vertex
    EXPECT_EQ(assigned->m_pPoints[2], Logical(600, 120));
    const int slot = doc->Current_P2Region;
    ASSERT_GE(slot, 1);
    EXPECT_EQ(doc->m_pP2Regions[slot], assigned);
    EXPECT_EQ(doc->PolyObject_Vertex_Count[slot], 3);
    EXPECT_EQ(doc->m_pP2Vertices[slot][1], Logical(650, 320));
    EXPECT_GE(doc->m_pRegionStats->R2Count[slot], 0);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(CDrawTool::c_nCurrentShape, kShapeSelect);
}

TEST_F(DrawToolTest, DoubleClickWithoutAFreeSlotKeepsThePolygonWithAMessage) {
    Make(kMode2PRegion);
    for (int r = 1; r < kRegionSlots; ++r) doc->m_pRegionStats->R2Count[r] = 10;
    DrawPolygon({QPoint(450, 300), QPoint(650, 320), QPoint(600, 120)});
    EXPECT_EQ(boxes.last(), "Can't find available P2Region for this new PolyObject, i=-1");
    ASSERT_EQ(doc->m_objects.size(), 1u);
    for (CDrawObj* slot : doc->m_pP2Regions) EXPECT_EQ(slot, nullptr);
}

// Dragging with the button held draws freehand; points closer than two map channels are left
// out.
TEST_F(DrawToolTest, FreehandPolygonSkipsPointsTooClose) {
    Make(kMode2PRegion);
    CDrawTool::c_nCurrentShape = kShapePoly;
    Press(QPoint(200, 300));
    for (int x = 201; x <= 400; ++x) Move(QPoint(x, 300), true);
    auto* poly = dynamic_cast<CDrawPoly*>(doc->m_objects.front());
    ASSERT_NE(poly, nullptr);
    // 200 pixels are 3600 logical units, 38 map channels: a point every second channel or so.
    EXPECT_GT(poly->m_nPointCount, 10);
    EXPECT_LT(poly->m_nPointCount, 25);
}

// A polygon's point is dragged by the select tool and the slot's vertex copy follows.
TEST_F(DrawToolTest, DraggingAPolygonPointReshapesItsRegion) {
    Make(kMode2PRegion);
    DrawPolygon({QPoint(300, 300), QPoint(500, 300), QPoint(400, 150)});
    auto* poly = dynamic_cast<CDrawPoly*>(doc->m_objects.front());
    const int slot = doc->Current_P2Region;
    ASSERT_EQ(view->Selection().size(), 1u);
    doc->m_n2PRegionEdit = 0;
    Drag(QPoint(500, 300), QPoint(550, 350));
    EXPECT_EQ(poly->m_pPoints[1], Logical(550, 350));
    EXPECT_EQ(doc->m_pP2Vertices[slot][1], Logical(550, 350));
    EXPECT_EQ(doc->m_bRegionChanged, 1);
}

TEST_F(DrawToolTest, PolygonToolInAOneParameterWindowOnlyPicksTheSelectTool) {
    Make(kMode1PRegion);
    CDrawTool::c_nCurrentShape = kShapePoly;
    Click(QPoint(300, 300));
    EXPECT_TRUE(doc->m_objects.empty());
    EXPECT_EQ(CDrawTool::c_nCurrentShape, kShapeSelect);
}

// The drawing commands choose the tool; the first region takes slot 1 (slot 0 is the window's
// gate), a gate slot 0. A gate is offered only while a gating window is in use and the window
// has none.
TEST_F(DrawToolTest, DrawingCommandsChooseToolAndSlot) {
    Make(kMode1PGate);
    EXPECT_TRUE(view->QueryCommand(cmd::ID_SET_1P_REGION).enabled);
    EXPECT_FALSE(view->QueryCommand(cmd::ID_ADD_2P_REGION).enabled);
    TarlonApp().m_nGatingDialogState = -1;
    EXPECT_FALSE(view->QueryCommand(cmd::ID_SET_1P_GATE).enabled);
    TarlonApp().m_nGatingDialogState = 1;
    EXPECT_TRUE(view->QueryCommand(cmd::ID_SET_1P_GATE).enabled);

    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_SET_1P_REGION));
    EXPECT_EQ(CDrawTool::c_nCurrentShape, kShapeRect);
    EXPECT_EQ(doc->m_nMode, kMode1PRegion);
    Drag(QPoint(200, 200), QPoint(300, 300));
    EXPECT_EQ(doc->m_pP1Regions[1], doc->m_objects.front());
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_SET_1P_GATE));
    Drag(QPoint(400, 200), QPoint(500, 300));
    EXPECT_EQ(doc->m_pP1Regions[0], doc->m_objects.back());
    EXPECT_FALSE(view->QueryCommand(cmd::ID_SET_1P_GATE).enabled);  // the window has its gate
    TarlonApp().m_nGatingDialogState = -1;
    g_bDrawingGate = 0;

    Make(kMode2PGate);
    EXPECT_TRUE(view->QueryCommand(cmd::ID_ADD_2P_REGION).enabled);
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_ADD_2P_REGION));
    EXPECT_EQ(CDrawTool::c_nCurrentShape, kShapePoly);
    DrawPolygon({QPoint(300, 300), QPoint(500, 300), QPoint(400, 150)});
    EXPECT_EQ(doc->m_pP2Regions[1], doc->m_objects.front());
    EXPECT_EQ(doc->m_pStates->states, -998);
}

// In a gate window a press outside the plot box starts at the box's edge (XF 256 in 800 x 600:
// x 65 .. 734, y 49 .. 550), and the pointer dragged past the window's edge stays in the box.
TEST_F(DrawToolTest, GateWindowHoldsThePointerInsideThePlotBox) {
    Make(kMode1PGate);
    doc->m_nXFullScale = 256;
    CDrawTool::c_nCurrentShape = kShapeRect;
    Drag(QPoint(10, 300), QPoint(900, 580));
    ASSERT_EQ(doc->m_objects.size(), 1u);
    const CRect r = doc->m_objects.front()->m_rcPosition;
    EXPECT_GE(r.left, Logical(65, 0).x());
    EXPECT_LE(r.right, Logical(734, 0).x());
    EXPECT_GE(r.bottom, Logical(0, 550).y());
    EXPECT_EQ(g_nPlotBoxRight, 734);
    EXPECT_EQ(g_n1PPlotMargin, 25);
}

// Up and Down change the Y scale within its limits (Up truncates an odd full scale); with a
// region selected they move the region by 40 logical units instead.
TEST_F(DrawToolTest, UpAndDownChangeTheYScaleOrMoveTheSelectedRegion) {
    Make(kMode1PRegion);
    struct Case {
        bool up;
        int before, after;
        double factorAfter;
    };
    for (const Case& c : {Case{true, 17, 8, 2.0}, Case{true, 15, 15, 1.0}, Case{false, 268435456, 536870912, 0.5},
                          Case{false, 268435457, 268435457, 1.0}}) {
        SCOPED_TRACE(testing::Message() << (c.up ? "Up from " : "Down from ") << c.before);
        doc->m_nYFullScale = c.before;
        doc->m_fYMax = 100.0f;
        YScaleFactor(*doc->m_pPeakParams) = 1.0;
        ASSERT_TRUE(view->OnCmdMsg(c.up ? cmd::ID_MOVE_YSCALE_UP : cmd::ID_MOVE_YSCALE_DOWN));
        EXPECT_EQ(doc->m_nYFullScale, c.after);
        EXPECT_EQ(YScaleFactor(*doc->m_pPeakParams), c.factorAfter);
        EXPECT_FLOAT_EQ(doc->m_fYMax, static_cast<float>(100.0 / c.factorAfter));
    }
    CDrawTool::c_nCurrentShape = kShapeRect;
    Drag(QPoint(200, 200), QPoint(300, 300));
    CDrawObj* marker = doc->m_objects.front();
    const CRect drawn = marker->m_rcPosition;
    doc->m_nYFullScale = 64;
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_MOVE_YSCALE_UP));
    EXPECT_EQ(doc->m_nYFullScale, 64);
    EXPECT_EQ(marker->m_rcPosition.top, drawn.top + 40);
    EXPECT_EQ(marker->m_rcPosition.bottom, drawn.bottom + 40);
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_MOVE_RIGHT));
    EXPECT_EQ(marker->m_rcPosition.left, drawn.left + 40);
}
