#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/scaledialog.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "platform/messagebox.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Population;

void PressKey(QWidget& w, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

// Runs `drive` on the open modal Axis Scale dialog from inside its event loop. Whatever the
// steps do, a dialog still open afterwards is left with Escape, so a test never waits forever.
void WhenScaleDialogOpens(std::function<void(CScaleDialog&)> drive) {
    QTimer::singleShot(0, [drive] {
        auto* dlg = dynamic_cast<CScaleDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no modal Axis Scale dialog";
            return;
        }
        drive(*dlg);
        if (dlg->HasWindow()) PressKey(*dlg, Qt::Key_Escape);
    });
}

class ScaleDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_document";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        ConnectDocumentAccess();
    }
    void SetUp() override {
        g_nNewDocMode = kModeDnaHistogram;
        CTarlonApp& app = TarlonApp();
        app.m_nGatingDialogState = -1;
        app.m_nBatchMode = 0;
        app.m_nAnalysisDocs = 1;
        app.m_nAutofitShowModel = 2;
        app.m_bAlwaysAutoFit = 0;
        app.m_bAutoDetectPending = 0;
        DocumentShell().runScaleDialog = nullptr;
    }

    // A document holding a prepared histogram (state 639), its axes set to known values.
    std::unique_ptr<CTarlonDoc> PreparedDocument() {
        auto doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        HistogramSpec shape;
        shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.seed = 3;
        testsupport::StartEngineWithDefaultSettings();
        EXPECT_EQ(testsupport::HandOverHistogram(testsupport::MakeHistogram(shape)), 639);
        CTarlonApp::StoreWorkBlocks();
        doc->StoreCoreState();
        // Changes mark the document modified (the engine start above puts the prompt off).
        g_bSuppressSavePrompt = 0;
        doc->m_pAnalysisRange->FirstChan = 5;
        doc->m_pAnalysisRange->LastChan = 200;
        YScaleFactor(*doc->m_pPeakParams) = 0.5;
        LogYScale(*doc->m_pFitWeights) = 1;
        doc->SetModifiedFlag(false);
        return doc;
    }

    platform::ScriptedMessageBoxes boxes;
};

}  // namespace

// The dialog shows the document's range, the inverse of its Y scale factor and its axis type;
// Enter takes the typed values into the document and rescales its views.
TEST_F(ScaleDialogTest, ShowsTheDocumentsAxesAndOkWritesTheTypedValuesBack) {
    auto doc = PreparedDocument();
    WhenScaleDialogOpens([](CScaleDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Axis Scale");
        EXPECT_EQ(dlg.GetDlgItemText(CScaleDialog::IDC_LOWER_X), "5");
        EXPECT_EQ(dlg.GetDlgItemText(CScaleDialog::IDC_UPPER_X), "200");
        EXPECT_EQ(dlg.GetDlgItemText(CScaleDialog::IDC_Y_SCALE), "2");
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CScaleDialog::IDC_LOGARITHMIC));
        EXPECT_FALSE(dlg.IsDlgButtonChecked(CScaleDialog::IDC_LINEAR));
        dlg.TypeInto(CScaleDialog::IDC_LOWER_X, "10");
        dlg.TypeInto(CScaleDialog::IDC_UPPER_X, "180");
        dlg.TypeInto(CScaleDialog::IDC_Y_SCALE, "4");
        PressKey(dlg, Qt::Key_Return);
        EXPECT_FALSE(dlg.HasWindow());
    });
    doc->OnRescaleXY();
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_pAnalysisRange->FirstChan, 10);
    EXPECT_EQ(doc->m_pAnalysisRange->LastChan, 180);
    EXPECT_DOUBLE_EQ(YScaleFactor(*doc->m_pPeakParams), 0.25);
    EXPECT_EQ(LogYScale(*doc->m_pFitWeights), 1);
    EXPECT_EQ(doc->m_nXStart, 10);
    EXPECT_EQ(doc->m_nXEnd, 180);
    EXPECT_TRUE(doc->IsModified());
    // Not after the confidence fits: no statistics run, the state stays.
    EXPECT_EQ(doc->m_pStates->states, 639);
}

// A value outside its limits is refused with the range message on Enter: the dialog stays open
// and the document keeps every value it had.
TEST_F(ScaleDialogTest, RefusesValuesOutsideTheLimitsAndAppliesNothing) {
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {CScaleDialog::IDC_LOWER_X, "0", "Please enter an integer between 1 and 1024."},
        {CScaleDialog::IDC_UPPER_X, "2000", "Please enter an integer between 1 and 1024."},
        {CScaleDialog::IDC_UPPER_X, "12x", "Please enter an integer between 1 and 1024."},
        {CScaleDialog::IDC_Y_SCALE, "1025", "Please enter a number between 0 and 1024."},
        {CScaleDialog::IDC_Y_SCALE, "-1", "Please enter a number between 0 and 1024."},
        {CScaleDialog::IDC_Y_SCALE, "abc", "Please enter a number."},
        // The document keeps the inverse of the scale, and the axis needs a range to draw.
        {CScaleDialog::IDC_Y_SCALE, "0", "Please enter a Y scale greater than 0."},
        {CScaleDialog::IDC_LOWER_X, "200", "The lower X limit must be less than the upper X limit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto doc = PreparedDocument();
        const std::vector<unsigned char> before = doc->SnapshotCopies();
        boxes.clear();
        bool stayedOpen = false;
        WhenScaleDialogOpens([&](CScaleDialog& dlg) {
            dlg.TypeInto(c.id, c.text);
            PressKey(dlg, Qt::Key_Return);
            stayedOpen = dlg.HasWindow() && dlg.isVisible();
            // A scroll step with the bad value standing is refused the same way.
            dlg.Scroll(CScaleDialog::IDC_Y_SCALE_SPIN, platform::SB_LINEUP);
            EXPECT_EQ(dlg.GetDlgItemText(c.id), c.text);
        });
        doc->OnRescaleXY();
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(boxes.messages().size(), 2u);
        EXPECT_EQ(boxes.messages()[0].text, c.message);
        EXPECT_EQ(boxes.messages()[1].text, c.message);
        EXPECT_TRUE(doc->SnapshotCopies() == before);
        EXPECT_FALSE(doc->IsModified());
    }
}

// Escape leaves the document as it was: nothing is written and nothing is redrawn. F1 asks for
// the dialog's help.
TEST_F(ScaleDialogTest, CancelChangesNothing) {
    auto doc = PreparedDocument();
    const std::vector<unsigned char> before = doc->SnapshotCopies();
    int result = -1;
    std::vector<int> help;
    platform::DialogHelp() = [&help](int context) { help.push_back(context); };
    {
        CScaleDialog dlg(doc.get());
        WhenScaleDialogOpens([](CScaleDialog& d) {
            d.TypeInto(CScaleDialog::IDC_LOWER_X, "50");
            PressKey(d, Qt::Key_F1);
            PressKey(d, Qt::Key_Escape);
        });
        result = dlg.DoModal();
        // The members keep what the dialog was built with.
        EXPECT_EQ(dlg.m_nLowerX, 5);
    }
    platform::DialogHelp() = nullptr;
    EXPECT_EQ(help, std::vector<int>{CScaleDialog::kHelpContext});
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_TRUE(doc->SnapshotCopies() == before);
    EXPECT_FALSE(doc->IsModified());
}

// The scroll bar steps the Y scale by 0.1 and never below 0.1, the axis-type buttons switch the
// axis, and "Restore Defaults" puts back the whole data range: each change reaches the document
// at once.
TEST_F(ScaleDialogTest, ScrollAxisTypeAndRestoreDefaultsApplyAtOnce) {
    auto doc = PreparedDocument();
    doc->m_pDataVars->DataRange = 128;
    YScaleFactor(*doc->m_pPeakParams) = 1.0 / 0.2;
    CScaleDialog dlg(doc.get());
    WhenScaleDialogOpens([&](CScaleDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CScaleDialog::IDC_Y_SCALE), "0.2");
        d.Scroll(CScaleDialog::IDC_Y_SCALE_SPIN, platform::SB_LINEDOWN);
        EXPECT_NEAR(YScaleFactor(*doc->m_pPeakParams), 10.0, 1e-5);
        d.Scroll(CScaleDialog::IDC_Y_SCALE_SPIN, platform::SB_LINEDOWN);
        EXPECT_EQ(d.GetDlgItemText(CScaleDialog::IDC_Y_SCALE), "0.1");
        EXPECT_NEAR(YScaleFactor(*doc->m_pPeakParams), 10.0, 1e-5);
        d.Scroll(CScaleDialog::IDC_Y_SCALE_SPIN, platform::SB_LINEUP);
        EXPECT_EQ(d.GetDlgItemText(CScaleDialog::IDC_Y_SCALE), "0.2");
        EXPECT_NEAR(YScaleFactor(*doc->m_pPeakParams), 5.0, 1e-5);
        // A typed value is where the next step starts.
        d.TypeInto(CScaleDialog::IDC_Y_SCALE, "3");
        d.Scroll(CScaleDialog::IDC_Y_SCALE_SPIN, platform::SB_LINEUP);
        EXPECT_EQ(d.GetDlgItemText(CScaleDialog::IDC_Y_SCALE), "3.1");
        // The bar's up arrow is a line up, however often it is pressed.
        auto* bar = qobject_cast<QScrollBar*>(d.GetDlgItem(CScaleDialog::IDC_Y_SCALE_SPIN));
        ASSERT_NE(bar, nullptr);
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(d.GetDlgItemText(CScaleDialog::IDC_Y_SCALE), "3.3");
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(d.GetDlgItemText(CScaleDialog::IDC_Y_SCALE), "3.2");

        EXPECT_TRUE(d.ClickButton(CScaleDialog::IDC_LINEAR));
        EXPECT_EQ(LogYScale(*doc->m_pFitWeights), 0);
        EXPECT_EQ(d.m_nYAxisType, 0);
        EXPECT_TRUE(d.ClickButton(CScaleDialog::IDC_LOGARITHMIC));
        EXPECT_EQ(LogYScale(*doc->m_pFitWeights), 1);
        EXPECT_EQ(doc->m_nYFullScale, 4);

        EXPECT_TRUE(d.ClickButton(CScaleDialog::IDC_RESTORE_DEFAULTS));
        EXPECT_EQ(d.GetDlgItemText(CScaleDialog::IDC_LOWER_X), "1");
        EXPECT_EQ(d.GetDlgItemText(CScaleDialog::IDC_UPPER_X), "128");
        EXPECT_EQ(d.GetDlgItemText(CScaleDialog::IDC_Y_SCALE), "1");
        EXPECT_TRUE(d.IsDlgButtonChecked(CScaleDialog::IDC_LINEAR));
        EXPECT_EQ(doc->m_pAnalysisRange->FirstChan, 1);
        EXPECT_EQ(doc->m_pAnalysisRange->LastChan, 128);
        EXPECT_EQ(YScaleFactor(*doc->m_pPeakParams), 1.0);
        EXPECT_EQ(LogYScale(*doc->m_pFitWeights), 0);
        EXPECT_EQ(doc->m_nXEnd, 128);
    });
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    // What was applied before Escape stays.
    EXPECT_EQ(doc->m_pAnalysisRange->LastChan, 128);
}

// After the confidence fits a new X range re-runs the statistics: the document comes back at
// state 8001 with a result panel made anew for the range.
TEST_F(ScaleDialogTest, RescaleAfterTheConfidenceFitsRecomputesTheStatistics) {
    auto doc = PreparedDocument();
    doc->OnAutoFit();
    ASSERT_EQ(doc->m_pStates->states, 8001);
    ASSERT_TRUE(boxes.messages().empty()) << boxes.last();
    doc->m_pRegionStats->PanelLineCount = 0;
    doc->m_pRegionStats->lgPanelValid = 0;

    WhenScaleDialogOpens([](CScaleDialog& dlg) {
        dlg.TypeInto(CScaleDialog::IDC_LOWER_X, "20");
        dlg.TypeInto(CScaleDialog::IDC_UPPER_X, "220");
        PressKey(dlg, Qt::Key_Return);
    });
    doc->OnRescaleXY();
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_pStates->states, 8001);
    EXPECT_EQ(states_Saved, 8001);
    EXPECT_EQ(doc->m_pAnalysisRange->FirstChan, 20);
    EXPECT_EQ(doc->m_pAnalysisRange->LastChan, 220);
    EXPECT_EQ(doc->m_pRegionStats->lgPanelValid, 1);
    EXPECT_GT(doc->m_pRegionStats->PanelLineCount, 0);

    // Cancel runs nothing.
    doc->m_pRegionStats->lgPanelValid = 0;
    WhenScaleDialogOpens([](CScaleDialog& dlg) { PressKey(dlg, Qt::Key_Escape); });
    doc->OnRescaleXY();
    EXPECT_EQ(doc->m_pRegionStats->lgPanelValid, 0);
    EXPECT_EQ(doc->m_pStates->states, 8001);
}

// A shell that puts its own dialog in place is asked instead, and its OK takes the same road.
TEST_F(ScaleDialogTest, ShellDialogStandsInForTheDocumentsOwn) {
    auto doc = PreparedDocument();
    int asked = 0;
    DocumentShell().runScaleDialog = [&](CTarlonDoc& d) {
        ++asked;
        EXPECT_EQ(&d, doc.get());
        return false;
    };
    doc->OnRescaleXY();
    EXPECT_EQ(asked, 1);
    DocumentShell().runScaleDialog = nullptr;
}
