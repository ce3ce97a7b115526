#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstring>
#include <memory>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "app/workblocks.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/3cycledialog.h"
#include "modeldialogs/chisplotdialog.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

#include "modeldialogtest.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Population;

class ModelFitTest : public testsupport::ModelDialogTest {
protected:
    void SetUp() override {
        ModelDialogTest::SetUp();
        CChisPlotDialog::SetTestBackend(&plot);
    }
    void TearDown() override { CChisPlotDialog::SetTestBackend(nullptr); }

    // A document holding a histogram generated from the shape (kept as the truth).
    std::unique_ptr<CTarlonDoc> DocumentWith(const HistogramSpec& shape) {
        truth = testsupport::MakeHistogram(shape);
        return DocumentHolding(truth);
    }

    static HistogramSpec OneCycle() {
        HistogramSpec shape;
        shape.totalEvents = 20000;
        shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.seed = 7;
        return shape;
    }

    int Ellipses() const { return static_cast<int>(plot.OfKind(platform::Primitive::Ellipse).size()); }
    int Lines() const { return static_cast<int>(plot.OfKind(platform::Primitive::Line).size()); }

    platform::ScriptedMessageBoxes boxes;
    platform::RecordingBackend plot;
    testsupport::SyntheticHistogram truth;
};

}  // namespace

// The whole road of a one-cycle fit from the window: 1 Cycle opens the dialog with the engine's
// start values, OK steps the fit through the document to its end, one chi-square point per step,
// and the document's statistics match the generated histogram.
TEST_F(ModelFitTest, OneCycleFromTheDialogFitsTheGeneratedHistogram) {
    auto doc = DocumentWith(OneCycle());
    ASSERT_TRUE(doc->QueryCommand(cmd::ID_1CYCLE).enabled);
    ASSERT_TRUE(doc->OnCmdMsg(cmd::ID_1CYCLE));
    C1CycleDialog* dlg = doc->m_pDlg1Cycle;
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_ONE_CYCLE);
    EXPECT_EQ(TarlonApp().m_pModelDialogDoc, doc.get());
    // The start values shown are the engine's.
    EXPECT_NEAR(dlg->GetDlgItemText(502).toDouble(), 80.0, 3.0);
    EXPECT_NEAR(dlg->GetDlgItemText(503).toDouble(), 160.0, 6.0);

    ASSERT_TRUE(dlg->ClickButton(850));
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_FALSE(dlg->HasWindow());
    EXPECT_EQ(doc->m_pStates->states, 8001);
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_NONE);
    ASSERT_GT(dlg->LastRunSteps(), 0);
    // One point per step: an ellipse at every point, a line to every point after the first.
    EXPECT_EQ(Ellipses(), dlg->LastRunSteps());
    EXPECT_EQ(Lines(), dlg->LastRunSteps() - 1);

    const AnalysisVars& a = *doc->m_pAnalysisVars;
    const testsupport::PopulationTruth& t = truth.populations[0];
    EXPECT_NEAR(a.dblDipPctG1, t.pctG1, 3.0);
    EXPECT_NEAR(a.dblDipPctS, t.pctS, 3.0);
    EXPECT_NEAR(a.dblDipPctG2, t.pctG2, 3.0);
    // The host's first result block is the document's result.
    EXPECT_EQ(std::memcmp(&ModelResultBlocks[0], doc->m_pResultBlock, sizeof(ResultBlock)), 0);
}

// A two-cycle histogram (aneuploid population at DNA index 1.4) through the two-cycle dialog.
TEST_F(ModelFitTest, TwoCycleFromTheDialogFitsTheAneuploidHistogram) {
    HistogramSpec shape;
    shape.totalEvents = 20000;
    shape.populations = {Population{60.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.5},
                        Population{84.0, 4.0, -1.0, 2.0, 55.0, 30.0, 15.0, 0.0, 0.5}};
    shape.seed = 11;
    auto doc = DocumentWith(shape);
    ASSERT_TRUE(doc->OnCmdMsg(cmd::ID_2CYCLE));
    C2CycleDialog* dlg = doc->m_pDlg2Cycle;
    ASSERT_TRUE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_TWO_CYCLES);
    EXPECT_EQ(dlg->GetDlgItem(506) ? static_cast<QComboBox*>(dlg->GetDlgItem(506))->count() : 0, 2);

    ASSERT_TRUE(dlg->ClickButton(850));
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_pStates->states, 8001);
    EXPECT_EQ(Ellipses(), dlg->LastRunSteps());

    const AnalysisVars& a = *doc->m_pAnalysisVars;
    const testsupport::PopulationTruth& dip = truth.populations[0];
    const testsupport::PopulationTruth& an = truth.populations[1];
    EXPECT_NEAR(a.dblDipPctG1, dip.pctG1, 3.0);
    EXPECT_NEAR(a.dblDipPctS, dip.pctS, 3.0);
    EXPECT_NEAR(a.dblDipPctG2, dip.pctG2, 3.0);
    EXPECT_NEAR(a.dblAn1PctG1, an.pctG1, 3.0);
    EXPECT_NEAR(a.dblAn1PctS, an.pctS, 3.0);
    EXPECT_NEAR(a.dblAn1PctG2, an.pctG2, 3.0);
}

// Refit (and refit with the default models) opens the fitted model's dialog; Cancel there puts
// the document back as it was before the refit, its result block byte for byte. OK after a
// refit keeps the new fit, and a later Cancel does not take it back.
TEST_F(ModelFitTest, RefitThenCancelChangesNothing) {
    for (int command : {cmd::ID_REFIT, cmd::ID_REFIT_DEFAULT_MODELS}) {
        SCOPED_TRACE(command);
        auto doc = DocumentWith(OneCycle());
        ASSERT_TRUE(doc->OnCmdMsg(cmd::ID_1CYCLE));
        C1CycleDialog* dlg = doc->m_pDlg1Cycle;
        ASSERT_TRUE(dlg->ClickButton(850));
        ASSERT_EQ(doc->m_pStates->states, 8001);
        const std::vector<unsigned char> result(reinterpret_cast<const unsigned char*>(doc->m_pResultBlock),
                                                reinterpret_cast<const unsigned char*>(doc->m_pResultBlock) +
                                                    sizeof(ResultBlock));
        const std::vector<unsigned char> copies = doc->SnapshotCopies();
        const double g1 = doc->m_pAnalysisVars->dblDipPctG1;

        ASSERT_TRUE(doc->QueryCommand(command).enabled);
        ASSERT_TRUE(doc->OnCmdMsg(command));
        ASSERT_TRUE(dlg->HasWindow());
        EXPECT_EQ(doc->CurrentModelCode(), MODEL_ONE_CYCLE);
        ASSERT_TRUE(dlg->ClickButton(2));
        EXPECT_FALSE(dlg->HasWindow());
        EXPECT_EQ(std::memcmp(doc->m_pResultBlock, result.data(), result.size()), 0);
        EXPECT_TRUE(doc->SnapshotCopies() == copies);
        EXPECT_EQ(doc->m_pStates->states, 8001);
        EXPECT_EQ(doc->m_pAnalysisVars->dblDipPctG1, g1);
        EXPECT_EQ(doc->CurrentModelCode(), MODEL_NONE);
        EXPECT_EQ(doc->m_bFitted, 0);

        // Refit and OK: the new fit stands; Cancel of a later model dialog does not undo it.
        ASSERT_TRUE(doc->OnCmdMsg(command));
        ASSERT_TRUE(dlg->ClickButton(850));
        ASSERT_EQ(doc->m_pStates->states, 8001);
        const std::vector<unsigned char> refitted = doc->SnapshotCopies();
        EXPECT_FALSE(doc->CancelRefit());
        EXPECT_TRUE(doc->SnapshotCopies() == refitted);
    }
}

// Every model dialog opens with the focus in its first field and OK as its default button; the
// start values it proposes pass its own checks, so Enter at once fits, whatever the engine
// estimated.
TEST_F(ModelFitTest, EnterInEachModelDialogFitsFromTheProposedValues) {
    HistogramSpec two;
    two.populations = {Population{60.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.5},
                       Population{84.0, 4.0, -1.0, 2.0, 55.0, 30.0, 15.0, 0.0, 0.5}};
    two.seed = 11;
    HistogramSpec three;
    three.populations = {Population{50.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.4},
                         Population{70.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.3},
                         Population{95.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.3}};
    three.seed = 5;
    // Two populations under the three-cycle model: the engine's start estimate of the first
    // aneuploid CV is 33, more than a fit accepts.
    HistogramSpec wide;
    wide.populations = {Population{40.0, 3.0, -1.0, 2.0, 60.0, 25.0, 15.0},
                        Population{60.0, 3.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
    wide.debrisFraction = 0.1;
    wide.seed = 3;
    struct Case {
        const char* name;
        int command;
        HistogramSpec shape;
    };
    const Case cases[] = {
        {"one cycle", cmd::ID_1CYCLE, OneCycle()},
        {"two cycles", cmd::ID_2CYCLE, two},
        {"three cycles", cmd::ID_3CYCLE, three},
        {"three cycles on two populations", cmd::ID_3CYCLE, wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        auto doc = DocumentWith(c.shape);
        ASSERT_TRUE(doc->OnCmdMsg(c.command));
        platform::CTableDialog* dlg = ModelDialogOf(*doc, doc->CurrentModelCode());
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(dlg->HasWindow());
        EXPECT_EQ(dlg->DefaultButtonId(), 850);
        EXPECT_EQ(dlg->FirstFieldId(), 500);
        QWidget* first = dlg->GetDlgItem(500);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(dlg->focusWidget(), first);
        for (int cvEdit : {500, 510}) {
            if (dlg->GetDlgItem(cvEdit) == nullptr) continue;
            const double cv = dlg->GetDlgItemText(cvEdit).toDouble();
            EXPECT_GE(cv, 1.0) << cvEdit;
            EXPECT_LE(cv, 20.0) << cvEdit;
        }
        // Enter where the user types: the edit box passes it to the dialog.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(first, &enter);
        EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
        EXPECT_FALSE(dlg->HasWindow());
        EXPECT_EQ(doc->m_pStates->states, 8001);
    }
}
