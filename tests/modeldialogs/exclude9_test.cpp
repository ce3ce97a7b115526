// The exclusion dialog on a generated histogram with heavy debris: rectangles drawn on the
// histogram take their channels out of the fit, and every change rebuilds the exclusions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <string>

#include "app/tarlonapp.h"
#include "document/modeldialogkinds.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/chisplotdialog.h"
#include "modeldialogs/exclude9.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "view/drawobj.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"

#include "modeldialogtest.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Population;

constexpr float kUnitsPerChannel = 2.0f;

class ExcludeDialogTest : public testsupport::ModelDialogTest {
protected:
    void SetUp() override {
        ModelDialogTest::SetUp();
        CChisPlotDialog::SetTestBackend(&plot);
        RegisterExcludeRegionDialog();
        HistogramSpec shape;
        shape.totalEvents = 30000;
        shape.populations = {Population{100.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.debrisFraction = 0.35;
        shape.debrisDecay = 10.0;
        shape.seed = 9;
        truth = testsupport::MakeHistogram(shape);
        doc = DocumentHolding(truth);
        // A view whose logical x is twice the channel: the page as wide as the client area, the
        // plot's origin at x 0 and two logical units per channel.
        CTarlonView::SetScreenPage(1000, 750);
        view = std::make_unique<CTarlonView>();
        view->resize(1000, 750);
        view->AttachDocument(doc.get());
        view->m_fOriginX = 0.0f;
        view->m_fXScale = kUnitsPerChannel;
        doc->m_nXStart = 0;
        dlg = doc->m_pDlgExclude;
    }
    void TearDown() override {
        view.reset();
        doc.reset();
        CTarlonView::SetScreenPage(0, 0);
        CChisPlotDialog::SetTestBackend(nullptr);
        // The other tests see the registry start-up makes.
        ClearModelDialogRegistry();
        InstallModelDialogs();
    }

    // "Add Region", then the rectangle the user drags from channel `low` to `high`, as the view
    // stores it on the button-up, and its report. The rectangle's slot.
    int Draw(float low, float high) {
        EXPECT_TRUE(dlg->ClickButton(CEXCLUDE9::IDC_ADD_REGION));
        const int slot = doc->m_nQuadIndex;
        const platform::CRect r(static_cast<int>(low * kUnitsPerChannel), 400, static_cast<int>(high * kUnitsPerChannel),
                                100);
        EXPECT_TRUE(doc->Add(new CDrawRect(r), true));
        doc->m_rcQuadRegions[slot] = r;
        dlg->SendMessage(platform::WM_VALIDATE_PICK);
        return slot;
    }

    // The delete key on a rectangle, as the view handles it.
    void Delete(int slot) {
        CDrawObj* obj = doc->m_pQuadRegions[slot];
        doc->Remove(obj);
        delete obj;
        doc->m_pQuadRegions[slot] = nullptr;
        doc->m_rcQuadRegions[slot] = platform::CRect();
        dlg->SendMessage(platform::WM_VALIDATE_PICK);
    }

    // The user's drag in the view, from one client point to another, as mouse events.
    void Drag(QPoint from, QPoint to) {
        const auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held, Qt::NoModifier);
            QApplication::sendEvent(view.get(), &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    int MarkedChannels() const {
        int n = 0;
        for (int v : doc->m_nExcludeMask) n += v;
        return n;
    }

    int UsedChannels() const { return doc->m_pExcludeRegions->iUsedChannels; }
    int RangeChannels() const { return doc->m_pPeakParams->iLastChannel - doc->m_pPeakParams->iFirstChannel + 1; }
    bool Visible(int id) const { return dlg->GetDlgItem(id) && !dlg->GetDlgItem(id)->isHidden(); }

    platform::ScriptedMessageBoxes boxes;
    platform::RecordingBackend plot;
    testsupport::SyntheticHistogram truth;
    std::unique_ptr<CTarlonDoc> doc;
    std::unique_ptr<CTarlonView> view;
    CEXCLUDE9* dlg = nullptr;
};

}  // namespace


// Exclusion stands between a model dialog and its fit: it hides the dialog while open, and the
// fit that follows leaves the excluded channels out (21 fewer fit points) and still finds the
// generated phases.
TEST_F(ExcludeDialogTest, ExcludedChannelsLeaveTheFit) {
    int pointsWithout = 0;
    {
        auto plain = DocumentHolding(truth);
        plain->On1Cycle();
        plain->m_pDlg1Cycle->CheckDlgButton(505, false);
        ASSERT_TRUE(plain->m_pDlg1Cycle->ClickButton(850));
        pointsWithout = plain->m_pFitArrays->iNumPoints;
        doc->RestoreCoreState();
    }
    doc->On1Cycle();
    C1CycleDialog* one = doc->m_pDlg1Cycle;
    one->CheckDlgButton(505, false);
    doc->OnExcludeRegion();
    ASSERT_TRUE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_EXCLUDE);
    EXPECT_FALSE(one->isVisible());
    Draw(150, 170);
    EXPECT_EQ(dlg->GetDlgItemText(CEXCLUDE9::IDC_REGION_1), "Region #1=      150.00,      170.00");
    EXPECT_EQ(dlg->GetDlgItemText(CEXCLUDE9::IDC_AVAILABLE), "Number of regions available=3");
    ASSERT_TRUE(dlg->ClickButton(platform::IDOK));
    EXPECT_FALSE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_ONE_CYCLE);
    EXPECT_TRUE(one->isVisible());
    EXPECT_EQ(doc->m_nMode, kModeDnaHistogram);

    ASSERT_TRUE(one->ClickButton(850));
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_pFitArrays->iNumPoints, pointsWithout - 21);
    const AnalysisVars& a = *doc->m_pAnalysisVars;
    const testsupport::PopulationTruth& t = truth.populations[0];
    EXPECT_NEAR(a.dblDipPctG1, t.pctG1, 2.0);
    EXPECT_NEAR(a.dblDipPctS, t.pctS, 2.0);
    EXPECT_NEAR(a.dblDipPctG2, t.pctG2, 2.0);
}

// Every report rebuilds the exclusions from the rectangles present: overlapping rectangles make
// one run in the document's list but are two exclusions in the engine's; deleting the last
// rectangle gives the whole analysis range back.
TEST_F(ExcludeDialogTest, ExclusionsAreRebuiltFromTheRectangles) {
    doc->OnExcludeRegion();
    const int a = Draw(50, 80);
    const int b = Draw(70, 100);
    EXPECT_EQ(doc->m_nExcludeCount, 1);
    EXPECT_EQ(doc->m_nExcludeFrom[0], 50);
    EXPECT_EQ(doc->m_nExcludeTo[0], 100);
    EXPECT_EQ(MarkedChannels(), 51);
    EXPECT_EQ(UsedChannels(), RangeChannels() - 51);
    EXPECT_EQ(cExcludeRegions_Saved.iUsedChannels, UsedChannels());
    // The engine's last exclusion is the second rectangle's.
    EXPECT_EQ(doc->m_pExcludeRegions->ExcludeLow, 70);
    EXPECT_EQ(doc->m_pExcludeRegions->ExcludeHigh, 100);
    EXPECT_EQ(dlg->GetDlgItemText(CEXCLUDE9::IDC_REGION_1 + 1), "Region #2=       70.00,      100.00");

    Delete(a);
    EXPECT_EQ(doc->m_nExcludeFrom[0], 70);
    EXPECT_EQ(UsedChannels(), RangeChannels() - 31);
    EXPECT_FALSE(Visible(CEXCLUDE9::IDC_REGION_1));
    Delete(b);
    EXPECT_EQ(doc->m_nExcludeCount, 0);
    EXPECT_EQ(MarkedChannels(), 0);
    EXPECT_EQ(UsedChannels(), -1);  // the whole analysis range
    EXPECT_EQ(dlg->GetDlgItemText(CEXCLUDE9::IDC_AVAILABLE), "Number of regions available=4");
}

// A rectangle is cut to the channels that exist in the mask (0..1023) and in the analysis range:
// one reaching left of channel 0 or past the histogram writes nothing out of bounds and hands the
// engine no range outside the data; one wholly outside excludes nothing.
TEST_F(ExcludeDialogTest, RectanglesAreCutToTheAnalysisRange) {
    struct Case {
        const char* name;
        float low, high;
        int runFrom, runTo;  // runFrom -1: nothing excluded
    };
    doc->OnExcludeRegion();
    const int first = doc->m_pPeakParams->iFirstChannel;
    const int last = doc->m_pPeakParams->iLastChannel;
    const Case cases[] = {
        {"left of channel 0 into the data", -30.0f, 20.0f, first, 20},
        {"wholly left of channel 0", -50.0f, -10.0f, -1, -1},
        {"right edge inside channel 99", 50.0f, 99.5f, 50, 99},
        {"past the histogram and the mask", 200.0f, 1500.0f, 200, last},
        {"wholly past the analysis range", static_cast<float>(last + 10), 600.0f, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int slot = Draw(c.low, c.high);
        if (c.runFrom < 0) {
            EXPECT_EQ(doc->m_nExcludeCount, 0);
            EXPECT_EQ(MarkedChannels(), 0);
            EXPECT_EQ(UsedChannels(), -1);
        } else {
            ASSERT_EQ(doc->m_nExcludeCount, 1);
            EXPECT_EQ(doc->m_nExcludeFrom[0], c.runFrom);
            EXPECT_EQ(doc->m_nExcludeTo[0], c.runTo);
            EXPECT_EQ(MarkedChannels(), c.runTo - c.runFrom + 1);
            EXPECT_EQ(doc->m_pExcludeRegions->ExcludeLow, c.runFrom);
            EXPECT_EQ(doc->m_pExcludeRegions->ExcludeHigh, c.runTo);
            EXPECT_EQ(UsedChannels(), RangeChannels() - (c.runTo - c.runFrom + 1));
        }
        Delete(slot);
    }
}

// With four rectangles no slot is left: the count shows 0, "Add Region" is disabled and the
// notice shows; deleting one makes room again.
TEST_F(ExcludeDialogTest, FourRectanglesFillTheSlots) {
    doc->OnExcludeRegion();
    EXPECT_FALSE(Visible(CEXCLUDE9::IDC_NO_MORE_REGIONS));
    for (int i = 0; i < 4; ++i) Draw(20.0f + 30 * i, 30.0f + 30 * i);
    EXPECT_EQ(dlg->GetDlgItemText(CEXCLUDE9::IDC_AVAILABLE), "Number of regions available=0");
    EXPECT_FALSE(dlg->GetDlgItem(CEXCLUDE9::IDC_ADD_REGION)->isEnabled());
    EXPECT_TRUE(Visible(CEXCLUDE9::IDC_NO_MORE_REGIONS));
    EXPECT_EQ(doc->m_nExcludeCount, 4);
    Delete(2);
    EXPECT_TRUE(dlg->GetDlgItem(CEXCLUDE9::IDC_ADD_REGION)->isEnabled());
    EXPECT_FALSE(Visible(CEXCLUDE9::IDC_NO_MORE_REGIONS));
    EXPECT_EQ(doc->m_nExcludeCount, 3);
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
}

// The whole road with the mouse: "Add Region" arms the rectangle tool, a drag across client x
// 300..340 (channels 150..170 on this page) becomes the first exclusion rectangle, the dialog
// reports it, and the fit after "Done" leaves those 21 channels out. Dragging the rectangle by
// 20 pixels moves the exclusion with it.
TEST_F(ExcludeDialogTest, RectangleDrawnWithTheMouseExcludesItsChannels) {
    view->OnActivateView(true, view.get(), nullptr);
    g_ptLastClick = QPoint(-1, -1);
    doc->On1Cycle();
    C1CycleDialog* one = doc->m_pDlg1Cycle;
    one->CheckDlgButton(505, false);
    const int pointsWithout = [&] {
        auto plain = DocumentHolding(truth);
        plain->On1Cycle();
        plain->m_pDlg1Cycle->CheckDlgButton(505, false);
        EXPECT_TRUE(plain->m_pDlg1Cycle->ClickButton(850));
        doc->RestoreCoreState();
        return static_cast<int>(plain->m_pFitArrays->iNumPoints);
    }();
    doc->OnExcludeRegion();
    ASSERT_TRUE(dlg->ClickButton(CEXCLUDE9::IDC_ADD_REGION));
    EXPECT_EQ(CDrawTool::c_nCurrentShape, kShapeRect);
    Drag(QPoint(300, 400), QPoint(340, 300));
    ASSERT_NE(doc->m_pQuadRegions[0], nullptr);
    EXPECT_EQ(dlg->GetDlgItemText(CEXCLUDE9::IDC_REGION_1), "Region #1=      150.00,      170.00");
    EXPECT_EQ(doc->m_nExcludeCount, 1);
    EXPECT_EQ(doc->m_nExcludeFrom[0], 150);
    EXPECT_EQ(doc->m_nExcludeTo[0], 170);
    EXPECT_EQ(doc->m_nMode, kModeDnaHistogram);
    EXPECT_EQ(doc->m_bAddingExcludeRegion, 0);

    // The rectangle dragged 20 pixels right: 10 channels further.
    Drag(QPoint(320, 350), QPoint(340, 350));
    EXPECT_EQ(doc->m_nExcludeFrom[0], 160);
    EXPECT_EQ(doc->m_nExcludeTo[0], 180);
    EXPECT_EQ(MarkedChannels(), 21);

    ASSERT_TRUE(dlg->ClickButton(platform::IDOK));
    EXPECT_EQ(TarlonApp().m_bRegionDrawing, 0);  // done: double-clicks edit annotations again
    ASSERT_TRUE(one->ClickButton(850));
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_pFitArrays->iNumPoints, pointsWithout - 21);
}
