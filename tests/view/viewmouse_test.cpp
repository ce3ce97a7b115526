// The view's mouse in a two-parameter window: the pointer read-out, dragging the projection
// line's end, and the new G0 peak marked by a double-click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>

#include <memory>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "view/drawtool.h"
#include "gating/subtract2pdialog.h"
#include "view/tarlonview.h"
#include "view/regionviewtest.h"

namespace {

// A 128-channel map in a 760 x 600 window on a 15200 x 12000 page: channel c at client x
// 5 (c + 12), and at client y 600 - 600 (c + 12) / 152.
class MapMouseTest : public RegionViewTest {
protected:
    void SetUp() override {
        RegionViewTest::SetUp();
        Make(kMode2PRegion, QSize(760, 600), QSizeF(15200, 12000));
        doc->m_nMode = kMode2PRegion;
        doc->m_pHistData->Hist2DSize = 128;
        ResetViewDragStates();
        g_ptLastClick = QPoint(-1, -1);
        CDrawTool::c_nCurrentShape = kShapeSelect;
        TarlonApp().m_nGatingDialogState = -1;
        TheViewHooks() = ViewHooks{};
    }
    void TearDown() override {
        TheViewHooks() = ViewHooks{};
        ResetViewDragStates();
        g_pStatusBar = nullptr;
        RegionViewTest::TearDown();
    }

};

}  // namespace

TEST_F(MapMouseTest, PointerReadoutShowsTheMapChannels) {
    QStatusBar bar;
    g_pStatusBar = &bar;
    view->OnMouseMove(0, QPoint(400, 150));
    EXPECT_EQ(bar.currentMessage().toStdString(), "X=68,Y=102, (400,150), (15200.000,12000.000), (760,600), 0");
    // A histogram window shows no read-out.
    bar.clearMessage();
    doc->m_nMode = kModeDnaHistogram;
    view->OnMouseMove(0, QPoint(410, 150));
    EXPECT_TRUE(bar.currentMessage().isEmpty());
}

// A press on the line's end (channel 128, 64) starts the drag; moving with the button held takes
// the end to the map's edge in the pointer's direction; the release left of the map ends it at
// (0, 128) and ends the drag. At channel (0, 0) the end stays where it was.
TEST_F(MapMouseTest, ProjectionEndIsDraggedAlongTheMapEdge) {
    platform::CChildFrame projection(nullptr, nullptr);
    doc->m_pProjectionFrame = &projection;
    doc->m_nProjectionA = 128;
    doc->m_nProjectionB = 64;
    view->OnLButtonDown(MK_LBUTTON, QPoint(700, 300));
    ASSERT_EQ(g_bProjectionDrag, 1);
    view->OnMouseMove(MK_LBUTTON, QPoint(400, 150));
    EXPECT_EQ(doc->m_nProjectionA, 85);
    EXPECT_EQ(doc->m_nProjectionB, 128);
    view->OnMouseMove(MK_LBUTTON, QPoint(60, 553));  // channel (0, 0)
    EXPECT_EQ(doc->m_nProjectionA, 85);
    EXPECT_EQ(doc->m_nProjectionB, 128);
    view->OnLButtonUp(0, QPoint(10, 300));
    EXPECT_EQ(doc->m_nProjectionA, 0);
    EXPECT_EQ(doc->m_nProjectionB, 128);
    EXPECT_EQ(g_bProjectionDrag, 0);

    // Without a projection window a press there starts nothing.
    doc->m_pProjectionFrame = nullptr;
    view->OnLButtonDown(MK_LBUTTON, QPoint(60, 0));
    EXPECT_EQ(g_bProjectionDrag, 0);
}

// With "New G0" armed, a double-click marks the densest cell within 10 channels of it as the
// document's G0 peak, in the document's own map (the saved blocks may hold another window's).
TEST_F(MapMouseTest, DoubleClickMarksANewG0Peak) {
    HistData& own = *doc->m_pHistData;
    std::fill(std::begin(own.Histogram2D), std::end(own.Histogram2D), 0);
    own.Histogram2D[70 * 128 + 66] = 400;
    own.Histogram2D[60 * 128 + 50] = 900;  // too far away
    std::fill(std::begin(cHistData_Saved.Histogram2D), std::end(cHistData_Saved.Histogram2D), 0);
    cHistData_Saved.Histogram2D[80 * 128 + 70] = 5000;  // another window's map
    g_bNewG0Armed = 1;
    TarlonApp().m_bRegionDrawing = 1;
    // Client (400, 240) is channel (68, 79): rows 69..88 and columns 58..77 are searched.
    view->OnLButtonDblClk(MK_LBUTTON, QPoint(400, 240));
    g_bNewG0Armed = 0;
    // The peak then refined on the document's copy of the map: the lone cell's column and row.
    EXPECT_EQ(doc->m_fG0XPeak, 66.0f);
    EXPECT_EQ(doc->m_fG0YPeak, 70.0f);
    EXPECT_EQ(doc->m_pHistData->Histogram2D[70 * 128 + 66], 400);
    EXPECT_EQ(doc->m_pHistData->Histogram2D[80 * 128 + 70], 0);
    EXPECT_FLOAT_EQ(doc->m_f2PPeakY, 70.0f);
}
