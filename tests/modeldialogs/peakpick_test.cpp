#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <memory>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/chisplotdialog.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "support/engineroad.h"
#include "view/tarlonview.h"
#include "support/synthhist.h"

#include "modeldialogtest.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Population;

class PeakPickTest : public testsupport::ModelDialogTest {
protected:
    void SetUp() override {
        ModelDialogTest::SetUp();
        HistogramSpec shape;
        shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.seed = 5;
        doc = DocumentHolding(testsupport::MakeHistogram(shape));
        doc->On1Cycle();
        dlg = doc->m_pDlg1Cycle;
    }
    void TearDown() override {
        view.reset();
        doc.reset();
        CTarlonView::SetScreenPage(0, 0);
    }

    // A view of the document whose client x is twice the channel, and the user's press there.
    void ShowInView() {
        CTarlonView::SetScreenPage(1000, 750);
        view = std::make_unique<CTarlonView>();
        view->resize(1000, 750);
        view->AttachDocument(doc.get());
        view->OnActivateView(true, view.get(), nullptr);
        view->m_fOriginX = 0.0f;
        view->m_fXScale = 2.0f;
        doc->m_nXStart = 0;
        g_ptLastClick = QPoint(-1, -1);
    }
    void PressInView(int x) {
        const QPoint at(x, 300);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &release);
    }

    void ClickAt(float channel) { ModelDialogTest::ClickAt(*doc, *dlg, channel); }

    platform::ScriptedMessageBoxes boxes;
    std::unique_ptr<CTarlonDoc> doc;
    std::unique_ptr<CTarlonView> view;
    C1CycleDialog* dlg = nullptr;
};

}  // namespace

// A valid G1 pick moves G1 to the clicked channel and G2 to G1 times the document's ratio; the
// dialog shows both.
TEST_F(PeakPickTest, ValidG1PickMovesBothPeaks) {
    ASSERT_TRUE(dlg->ClickButton(519));
    EXPECT_EQ(doc->m_nEditedParam, PARAM_G1_MEAN);
    EXPECT_EQ(doc->m_bPickMarkOnCurve, 1);
    ClickAt(82.0f);
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_nEditedParam, 0);
    // The engine's peak step refines the clicked position on the histogram.
    const double g1 = doc->m_pPeakParams->dblDipG1Mean;
    EXPECT_NEAR(g1, 82.0, 2.0);
    EXPECT_DOUBLE_EQ(doc->m_pPeakParams->dblDipG2Mean, g1 * doc->m_pDataVars->dblG2G1Ratio);
    EXPECT_FLOAT_EQ(dlg->GetDlgItemText(502).toFloat(), TruncateDecimals(g1, 2));
}

// A pick outside the analysis range is refused, and the document gets its old mean back.
TEST_F(PeakPickTest, RefusedPickIsUndoneInTheDocument) {
    const double oldG1 = doc->m_pPeakParams->dblDipG1Mean;
    const QString shown = dlg->GetDlgItemText(502);
    const int last = doc->m_pPeakParams->iLastChannel;
    dlg->ClickButton(519);
    ClickAt(static_cast<float>(last + 1));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(), "G1 Mean Can Not be Out of Data range!");
    EXPECT_DOUBLE_EQ(doc->m_pPeakParams->dblDipG1Mean, oldG1);
    EXPECT_EQ(doc->m_fEditedValue, doc->m_fPickOldValue);
    EXPECT_EQ(doc->m_nEditedParam, 0);
    EXPECT_EQ(dlg->GetDlgItemText(502), shown);

    // A G2 pick on the G1 mean is refused as well and leaves G2 as it was.
    const double oldG2 = doc->m_pPeakParams->dblDipG2Mean;
    dlg->ClickButton(520);
    ClickAt(dlg->m_fG1Mean);
    EXPECT_EQ(boxes.last(), "G2 Mean cannot be less than G1 Mean!");
    EXPECT_DOUBLE_EQ(doc->m_pPeakParams->dblDipG2Mean, oldG2);
}

// The pick with the mouse: a press in the histogram window after the pick button is the value;
// inside the analysis range it moves G1 there, outside it is refused and undone. A press with no
// pick armed changes nothing.
TEST_F(PeakPickTest, PressInTheWindowDeliversThePick) {
    ShowInView();
    const double before = doc->m_pPeakParams->dblDipG1Mean;
    PressInView(170);
    EXPECT_DOUBLE_EQ(doc->m_pPeakParams->dblDipG1Mean, before);
    EXPECT_EQ(doc->m_nEditedParam, 0);

    ASSERT_TRUE(dlg->ClickButton(519));
    PressInView(164);  // channel 82
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_nEditedParam, 0);
    EXPECT_FLOAT_EQ(doc->m_fPickMarkValue, 82.0f);
    const double g1 = doc->m_pPeakParams->dblDipG1Mean;
    EXPECT_NEAR(g1, 82.0, 2.5);  // refined onto the peak at 80
    EXPECT_FLOAT_EQ(dlg->GetDlgItemText(502).toFloat(), TruncateDecimals(g1, 2));

    const int last = doc->m_pPeakParams->iLastChannel;
    ASSERT_TRUE(dlg->ClickButton(519));
    PressInView(2 * (last + 5));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(), "G1 Mean Can Not be Out of Data range!");
    EXPECT_DOUBLE_EQ(doc->m_pPeakParams->dblDipG1Mean, g1);
    EXPECT_EQ(doc->m_nEditedParam, 0);
}

// A typed mean is checked before it reaches the document: one beyond the histogram changes
// nothing; one inside it is applied when the box is left.
TEST_F(PeakPickTest, TypedMeanIsRangeCheckedAgainstTheHistogram) {
    const double oldG1 = doc->m_pPeakParams->dblDipG1Mean;
    const int last = doc->m_pPeakParams->iLastChannel;
    dlg->TypeInto(502, QString::number(last + 20));
    dlg->LeaveControl(502);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(), "G1 Mean Can Not be Out of Data range!");
    EXPECT_DOUBLE_EQ(doc->m_pPeakParams->dblDipG1Mean, oldG1);
    EXPECT_FLOAT_EQ(dlg->GetDlgItemText(502).toFloat(), TruncateDecimals(oldG1, 2));

    dlg->TypeInto(502, "78.5");
    dlg->LeaveControl(502);
    EXPECT_EQ(boxes.count(), 1u);
    const double g1 = doc->m_pPeakParams->dblDipG1Mean;
    EXPECT_NE(g1, oldG1);
    EXPECT_NEAR(g1, 78.5, 3.0);
    EXPECT_DOUBLE_EQ(doc->m_pPeakParams->dblDipG2Mean, g1 * doc->m_pDataVars->dblG2G1Ratio);

}

// Cancel leaves the model without fitting. A CV outside the range a fit accepts is refused by the
// dialog itself, with that range, and no fit runs; a mean outside the data stops OK at the peak
// checks. The dialog stays open in both.
TEST_F(PeakPickTest, CancelAndRefusedFit) {
    const int16_t state = doc->m_pStates->states;
    dlg->TypeInto(500, "0.5");
    dlg->ClickButton(850);
    EXPECT_EQ(boxes.last(), "Please enter a number between 1 and 20.");
    EXPECT_TRUE(dlg->HasWindow());
    EXPECT_EQ(doc->m_pStates->states, state);
    EXPECT_EQ(dlg->LastRunSteps(), 0);

    dlg->TypeInto(500, "5");
    dlg->TypeInto(502, QString::number(doc->m_pPeakParams->iLastChannel + 20));
    dlg->ClickButton(850);
    EXPECT_EQ(boxes.last(), "G1 Mean Can Not be Out of Data Range!");
    EXPECT_TRUE(dlg->HasWindow());
    EXPECT_EQ(doc->m_pStates->states, 4950);

    dlg->ClickButton(2);
    EXPECT_FALSE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_NONE);
    EXPECT_EQ(BackgroundApplied(*doc->m_pFitOptions), 'N');
    EXPECT_EQ(doc->m_bFitted, 0);
}

// With all confidence models asked for, OK writes the one-cycle record (template id, values and
// flags as their letters) and the background record; the rest of the record stays zero.
TEST_F(PeakPickTest, OkWritesTheFitRecords) {
    doc->m_bFitAllConfidenceModels = 1;
    dlg->CheckDlgButton(854, true);
    dlg->ClickButton(850);
    ASSERT_EQ(doc->m_pStates->states, 8001);
    const float* r = doc->m_pResultBlock->FitRecord[0];
    EXPECT_EQ(r[0], 21000.0f);
    EXPECT_FLOAT_EQ(r[1], dlg->m_fCVEstimate);
    EXPECT_EQ(r[2], 89.0f);
    EXPECT_FLOAT_EQ(r[3], dlg->m_fG1Mean);
    EXPECT_EQ(r[5], 78.0f);
    EXPECT_EQ(r[7], 78.0f);
    for (int s = 9; s < 32; ++s) EXPECT_EQ(r[s], 0.0f) << s;
    EXPECT_EQ(doc->m_pResultBlock->FitRecord[1][0], 29000.0f);
    // The host's blocks carry the records.
    EXPECT_EQ(ModelResultBlocks[0].FitRecord[0][0], 21000.0f);
}

// The plot: the first chi-square at the top left, a later one scaled down from it, a chi-square
// of exactly 0 drawn not at all.
TEST(ChisPlotTest, PointsFallFromTheFirstChiSquare) {
    static int argc = 1;
    static char name[] = "test_modeldialogs";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    platform::RecordingBackend rec;
    CChisPlotDialog::SetTestBackend(&rec);
    CChisPlotDialog plot(nullptr);
    iIteration = 7;
    plot.CreateModeless();
    EXPECT_EQ(iIteration, 1);
    const int height = plot.GetDlgItem(1961)->height();
    dblChiSquare = 50.0;
    plot.SendMessage(platform::WM_PLOT_CHISQUARE);
    dblChiSquare = 0.0;
    plot.SendMessage(platform::WM_PLOT_CHISQUARE);
    dblChiSquare = 25.0;
    plot.SendMessage(platform::WM_PLOT_CHISQUARE);
    CChisPlotDialog::SetTestBackend(nullptr);

    EXPECT_EQ(plot.PointCount(), 2);
    const auto ellipses = rec.OfKind(platform::Primitive::Ellipse);
    const auto lines = rec.OfKind(platform::Primitive::Line);
    ASSERT_EQ(ellipses.size(), 2u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ellipses[0]->logical[0], QPoint(0, 0));
    EXPECT_EQ(lines[0]->logical[0], QPoint(0, 0));
    EXPECT_EQ(lines[0]->logical[1].y(), static_cast<int>(static_cast<float>(height) / 50.0f * 25.0f));
    EXPECT_EQ(lines[0]->logical[1].x(), static_cast<int>(plot.m_fXStep));
    // The picture keeps what was drawn: the line is on it.
    int drawn = 0;
    const QImage& picture = plot.Picture();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) drawn += picture.pixel(x, y) != QColor(Qt::white).rgb();
    }
    EXPECT_GT(drawn, height / 4);
}
