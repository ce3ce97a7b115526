// The background fit dialog on generated histograms with debris and aggregates: it stands
// between the cycle dialogs and their fit, checks its limits and picks, and its OK makes the fit
// report real B.A.D., aggregate and debris figures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/bkgdialog.h"
#include "modeldialogs/chisplotdialog.h"
#include "modeldialogs/modeldialog.h"
#include "modeldialogs/modeldialogs.h"
#include "modeldialogs/movemouse.h"
#include "platform/messagebox.h"

#include "modeldialogtest.h"
#include "res/commands.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Panel;
using testsupport::PanelValue;
using testsupport::Population;

constexpr int kBackgroundCheck = 505;
constexpr int kFitButton = 850;

class BkgDialogTest : public testsupport::ModelDialogTest {
protected:
    void SetUp() override {
        ModelDialogTest::SetUp();
        CChisPlotDialog::SetTestBackend(&plot);
    }
    void TearDown() override {
        doc.reset();
        CChisPlotDialog::SetTestBackend(nullptr);
    }

    // One cycle at channel 60 with exponential debris and the generator's doublets and triplets.
    static HistogramSpec WithDebrisAndAggregates() {
        HistogramSpec shape;
        shape.totalEvents = 30000;
        shape.populations = {Population{60.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.debrisFraction = 0.15;
        shape.debrisDecay = 12.0;
        shape.aggregateFraction = 0.06;
        shape.seed = 21;
        return shape;
    }

    void Open(const HistogramSpec& shape) {
        truth = testsupport::MakeHistogram(shape);
        doc = DocumentHolding(truth);
        // The default settings' first model fits sliced-nuclei debris, which the program's
        // start-up turns into background fitting on: every cycle dialog opens with it ticked.
        doc->m_pFitOptions->OptDebris = 'Y';
        bkg = doc->m_pDlgBkg;
        ASSERT_NE(bkg, nullptr);
    }

    void ClickAt(float channel) { ModelDialogTest::ClickAt(*doc, *bkg, channel); }

    // Opens the one-cycle dialog (which runs the background fit at once with the default
    // settings) and then the background dialog through its check box.
    C1CycleDialog* OpenBackgroundOverOneCycle() {
        doc->On1Cycle();
        C1CycleDialog* dlg = doc->m_pDlg1Cycle;
        EXPECT_TRUE(dlg->HasWindow());
        EXPECT_TRUE(dlg->ClickButton(kBackgroundCheck));
        EXPECT_TRUE(bkg->HasWindow());
        return dlg;
    }

    void TypeLimits(int leftLow, int leftHigh, int rightLow, int rightHigh) {
        bkg->TypeInto(CBkgDialog::IDC_LEFT_LOW, QString::number(leftLow));
        bkg->TypeInto(CBkgDialog::IDC_LEFT_HIGH, QString::number(leftHigh));
        bkg->TypeInto(CBkgDialog::IDC_RIGHT_LOW, QString::number(rightLow));
        bkg->TypeInto(CBkgDialog::IDC_RIGHT_HIGH, QString::number(rightHigh));
    }

    int Shown(int id) const { return bkg->GetDlgItemText(id).toInt(); }

    platform::ScriptedMessageBoxes boxes;
    platform::RecordingBackend plot;
    testsupport::SyntheticHistogram truth;
    std::unique_ptr<CTarlonDoc> doc;
    CBkgDialog* bkg = nullptr;
};

}  // namespace

// The default settings tick "Background Fit": each cycle dialog runs the background fit as it
// opens (the background dialog applies the document's settings and hands back at once), so the
// fit that follows reports the B.A.D., aggregate and debris figures of a fitted background. They
// are compared with the generated components over the channels the engine's figures cover: the
// statistics range for aggregates and debris, the lowest G1 to the highest G2 for B.A.D.
TEST_F(BkgDialogTest, EachCycleDialogRunsTheBackgroundFitAndItsFitReportsTheBackground) {
    struct Case {
        const char* name;
        void (CTarlonDoc::*command)();
        int code;
        std::vector<Population> populations;
    };
    const Case cases[] = {
        {"one cycle", &CTarlonDoc::On1Cycle, MODEL_ONE_CYCLE, {Population{60.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}}},
        {"two cycles",
         &CTarlonDoc::On2Cycle,
         MODEL_TWO_CYCLES,
         {Population{60.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.5},
          Population{84.0, 4.0, -1.0, 2.0, 55.0, 30.0, 15.0, 0.0, 0.5}}},
        {"three cycles",
         &CTarlonDoc::On3Cycle,
         MODEL_THREE_CYCLES,
         {Population{50.0, 3.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.4},
          Population{70.0, 3.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.3},
          Population{90.0, 3.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistogramSpec shape = WithDebrisAndAggregates();
        shape.populations = c.populations;
        Open(shape);
        (doc.get()->*c.command)();
        auto* dlg = dynamic_cast<CModelDialog*>(ModelDialogOf(*doc, c.code));
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(dlg->HasWindow());
        EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
        // The background dialog came and went; the model dialog is back with its box ticked.
        EXPECT_FALSE(bkg->HasWindow());
        EXPECT_EQ(doc->CurrentModelCode(), c.code);
        EXPECT_TRUE(dlg->IsDlgButtonChecked(kBackgroundCheck));
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(BackgroundApplied(*doc->m_pFitOptions), 'Y');
        EXPECT_EQ(doc->m_pFitOptions->OptDebris, 'Y');
        // The background fit left the engine waiting for the cycle fit.
        EXPECT_EQ(doc->m_pStates->states, 4950);

        ASSERT_TRUE(dlg->ClickButton(kFitButton));
        ASSERT_EQ(doc->m_pStates->states, 8001) << Panel(*doc);
        const std::string panel = Panel(*doc);
        const std::optional<double> bad = PanelValue(*doc, "%B.A.D.=");
        const std::optional<double> agg = PanelValue(*doc, "% Agg. =");
        const std::optional<double> debris = PanelValue(*doc, "% Debris=");
        ASSERT_TRUE(bad && agg && debris) << panel;
        // Statistics range elements are channels one lower; B.A.D. covers the lowest G1 to the
        // highest G2 of the cycles.
        const int first = doc->m_pHistStats->iStatsFirst - 1, last = doc->m_pHistStats->iStatsLast - 1;
        const int g1 = static_cast<int>(c.populations.front().g1Mean);
        const int g2 = static_cast<int>(c.populations.back().g1Mean * c.populations.back().g2g1);
        using testsupport::SharePercent;
        const double truthAgg = SharePercent(truth, truth.aggregates, first, last);
        const double truthDebris = SharePercent(truth, truth.debris, first, last);
        const double truthBad = SharePercent(truth, truth.aggregates, g1, g2) + SharePercent(truth, truth.debris, g1, g2);
        std::printf("%s: B.A.D. %.3f (%.3f)  agg %.3f (%.3f)  debris %.3f (%.3f)\n", c.name, *bad, truthBad, *agg,
                    truthAgg, *debris, truthDebris);
        EXPECT_NEAR(*bad, truthBad, 2.0) << panel;
        EXPECT_NEAR(*agg, truthAgg, 2.0) << panel;
        EXPECT_NEAR(*debris, truthDebris, 2.0) << panel;
        doc.reset();
    }
}

// "Background Fit" clicked opens the dialog over the model dialog: it hides the model dialog,
// takes the document's ModelCode, leaves the engine at its background fit menu and shows the
// document's values, the left low limit at least 1 and a stored diameter factor by its list row.
TEST_F(BkgDialogTest, CheckBoxOpensTheDialogShowingTheDocument) {
    Open(WithDebrisAndAggregates());
    C1CycleDialog* dlg = OpenBackgroundOverOneCycle();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(bkg->isVisible());
    EXPECT_EQ(bkg->windowTitle(), "Background Fit");
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_BACKGROUND);
    EXPECT_EQ(doc->m_pStates->states, 1910);
    EXPECT_EQ(TarlonApp().m_pModelDialogDoc, doc.get());
    HistStats& h = *doc->m_pHistStats;
    EXPECT_EQ(Shown(CBkgDialog::IDC_LEFT_LOW), std::max<int>(NoiseLeftLow(h), 1));
    EXPECT_EQ(Shown(CBkgDialog::IDC_LEFT_HIGH), NoiseLeftHigh(h));
    EXPECT_EQ(Shown(CBkgDialog::IDC_RIGHT_LOW), NoiseRightLow(h));
    EXPECT_EQ(Shown(CBkgDialog::IDC_RIGHT_HIGH), NoiseRightHigh(h));
    EXPECT_LT(NoiseLeftHigh(h), NoiseRightLow(h));
    EXPECT_EQ(bkg->GetDlgItemText(CBkgDialog::IDC_PEAK_TYPE), "None");

    NoiseLeftLow(*doc->m_pHistStats) = 0;
    doc->m_pCurveArrays->SlicedFactor = 1.22f;
    bkg->ShowMembers();
    EXPECT_EQ(Shown(CBkgDialog::IDC_LEFT_LOW), 1);
    EXPECT_EQ(bkg->GetDlgItemText(CBkgDialog::IDC_DIAMETER_CORRECTION), "0.8");
    doc->m_pCurveArrays->SlicedFactor = 0.7f;
    bkg->ShowMembers();
    EXPECT_EQ(bkg->GetDlgItemText(CBkgDialog::IDC_DIAMETER_CORRECTION), "1.4 Fibro");
    // Every row's factor reads back as its own row; an unknown row writes no correction.
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(CBkgDialog::DiameterIndex(CBkgDialog::DiameterFactor(k)), k) << k;
    EXPECT_FLOAT_EQ(CBkgDialog::DiameterFactor(2), 1.25f);
    EXPECT_FLOAT_EQ(CBkgDialog::DiameterFactor(9), 1.0f);
    EXPECT_FLOAT_EQ(CBkgDialog::DiameterFactor(-1), 1.0f);
}

// OK checks the order of the noise regions and the peak channel against the left region; a
// refused OK keeps the dialog open, an accepted one stores the values, fits the background and
// hands back to the model dialog.
TEST_F(BkgDialogTest, OkChecksLimitsAndPeakChannel) {
    struct Case {
        int leftLow, leftHigh, rightLow, rightHigh;
        int peakType, peakChannel;
        const char* refusal;  // null: accepted
    };
    const Case cases[] = {
        {1, 20, 20, 200, 0, 0, "Invalid noise channel selection!"},
        {20, 20, 30, 200, 0, 0, "Invalid noise channel selection!"},
        {5, 20, 200, 200, 0, 0, "Invalid noise channel selection!"},
        {5, 20, 21, 200, 0, 0, nullptr},
        {5, 20, 30, 200, 1, 5, nullptr},
        {5, 20, 30, 200, 3, 20, nullptr},
        {5, 20, 30, 200, 1, 4, "Invalid peak channel selection!"},
        {5, 20, 30, 200, 2, 21, "Invalid peak channel selection!"},
        // Without a peak type the channel is not looked at and 0 is stored.
        {5, 20, 30, 200, 0, 999, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftLow << " " << c.leftHigh << " " << c.rightLow << " " << c.rightHigh
                                        << " peak " << c.peakType << " at " << c.peakChannel);
        boxes.clear();
        Open(WithDebrisAndAggregates());
        C1CycleDialog* dlg = OpenBackgroundOverOneCycle();
        TypeLimits(c.leftLow, c.leftHigh, c.rightLow, c.rightHigh);
        bkg->SetCurSel(CBkgDialog::IDC_PEAK_TYPE, c.peakType);
        bkg->TypeInto(CBkgDialog::IDC_PEAK_CHANNEL, QString::number(c.peakChannel));
        const int16_t peakBefore = doc->m_pBkgParams->NoisePeakCh;
        ASSERT_TRUE(bkg->ClickButton(platform::IDOK));
        HistStats& h = *doc->m_pHistStats;
        if (c.refusal) {
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_EQ(boxes.last(), c.refusal);
            EXPECT_TRUE(bkg->HasWindow());
            EXPECT_EQ(doc->CurrentModelCode(), MODEL_BACKGROUND);
            EXPECT_EQ(doc->m_pStates->states, 1910);
            EXPECT_EQ(doc->m_pBkgParams->NoisePeakCh, peakBefore);
            // A refused peak channel comes after the limits were stored.
            if (c.peakType > 0) {
                EXPECT_EQ(NoiseLeftLow(h), c.leftLow);
            }
        } else {
            EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
            EXPECT_FALSE(bkg->HasWindow());
            EXPECT_EQ(doc->CurrentModelCode(), MODEL_ONE_CYCLE);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_TRUE(dlg->IsDlgButtonChecked(kBackgroundCheck));
            EXPECT_EQ(NoiseLeftLow(h), c.leftLow);
            EXPECT_EQ(NoiseLeftHigh(h), c.leftHigh);
            EXPECT_EQ(NoiseRightLow(h), c.rightLow);
            EXPECT_EQ(NoiseRightHigh(h), c.rightHigh);
            // The background fit moves a peak's channel onto the fitted peak; none stays 0.
            if (c.peakType == 0) {
                EXPECT_EQ(doc->m_pBkgParams->NoisePeakCh, 0);
            }
            EXPECT_EQ(doc->m_pFitOptions->iNoisePeakType, c.peakType);
            EXPECT_EQ(doc->m_pFitOptions->OptNoisePeak, c.peakType > 0 ? 'Y' : 'N');
            EXPECT_EQ(doc->m_pStates->states, 4950);
        }
        doc.reset();
    }
}

// A noise limit picked on the histogram must lie in the analysis range on the side it bounds
// (the two inner limits on both sides). A refused pick puts the old limit back in the document
// and the controls keep showing it; an accepted one is shown rounded to a channel.
TEST_F(BkgDialogTest, PickedNoiseLimitsAreCheckedAndARefusedPickIsUndone) {
    Open(WithDebrisAndAggregates());
    OpenBackgroundOverOneCycle();
    const int first = doc->m_pPeakParams->iFirstChannel;
    const int last = doc->m_pPeakParams->iLastChannel;
    ASSERT_LT(first + 20, last);
    struct Case {
        int button, edit;
        float value;
        bool accepted;
    };
    const Case cases[] = {
        {CBkgDialog::IDC_PICK_LEFT_LOW, CBkgDialog::IDC_LEFT_LOW, first + 2.4f, true},
        {CBkgDialog::IDC_PICK_LEFT_LOW, CBkgDialog::IDC_LEFT_LOW, first - 1.0f, false},
        {CBkgDialog::IDC_PICK_LEFT_HIGH, CBkgDialog::IDC_LEFT_HIGH, first + 10.6f, true},
        {CBkgDialog::IDC_PICK_LEFT_HIGH, CBkgDialog::IDC_LEFT_HIGH, last + 1.0f, false},
        {CBkgDialog::IDC_PICK_LEFT_HIGH, CBkgDialog::IDC_LEFT_HIGH, first - 1.0f, false},
        {CBkgDialog::IDC_PICK_RIGHT_LOW, CBkgDialog::IDC_RIGHT_LOW, last - 50.0f, true},
        {CBkgDialog::IDC_PICK_RIGHT_LOW, CBkgDialog::IDC_RIGHT_LOW, last + 1.0f, false},
        {CBkgDialog::IDC_PICK_RIGHT_LOW, CBkgDialog::IDC_RIGHT_LOW, first - 1.0f, false},
        {CBkgDialog::IDC_PICK_RIGHT_HIGH, CBkgDialog::IDC_RIGHT_HIGH, static_cast<float>(last), true},
        {CBkgDialog::IDC_PICK_RIGHT_HIGH, CBkgDialog::IDC_RIGHT_HIGH, last + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " at " << c.value);
        boxes.clear();
        const int shownBefore = Shown(c.edit);
        ASSERT_TRUE(bkg->ClickButton(c.button));
        EXPECT_EQ(doc->m_nEditedParam, c.button - CBkgDialog::IDC_PICK_LEFT_LOW + PARAM_NOISE_LEFT_LOW);
        EXPECT_EQ(doc->m_bPickMarkOnCurve, 1);
        EXPECT_EQ(doc->m_fPickOldValue, static_cast<float>(shownBefore));
        ClickAt(c.value);
        EXPECT_EQ(doc->m_nEditedParam, 0);
        // The document's limit is what the dialog shows.
        HistStats& h = *doc->m_pHistStats;
        const int16_t limits[] = {NoiseLeftLow(h), NoiseLeftHigh(h), NoiseRightLow(h), NoiseRightHigh(h)};
        EXPECT_EQ(limits[c.edit - CBkgDialog::IDC_LEFT_LOW], Shown(c.edit));
        if (c.accepted) {
            EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
            EXPECT_EQ(Shown(c.edit), static_cast<int>(c.value + 0.5f));
        } else {
            EXPECT_EQ(boxes.last(), "Noise Limit Can Not be Out of Data range!");
            EXPECT_EQ(Shown(c.edit), shownBefore);
        }
    }
}

// Cancel switches background fitting off and gives the model dialog back unticked; it changes
// nothing else in the document's blocks, whatever the controls were set to, and a limit picked
// before stays.
TEST_F(BkgDialogTest, CancelLeavesTheDocumentAsItWas) {
    Open(WithDebrisAndAggregates());
    C1CycleDialog* dlg = OpenBackgroundOverOneCycle();
    // A limit picked on the histogram is in the document at once, and stays there.
    ASSERT_TRUE(bkg->ClickButton(CBkgDialog::IDC_PICK_LEFT_HIGH));
    ClickAt(23.0f);
    ASSERT_EQ(NoiseLeftHigh(*doc->m_pHistStats), 23);
    // What Cancel switches off, set beforehand so the rest of the blocks can be compared whole.
    FitOptions& o = *doc->m_pFitOptions;
    BackgroundApplied(o) = 'N';
    o.OptDebris = 'N';
    doc->m_pHistStats->lgNoisePeak = 0;
    const std::vector<unsigned char> before = doc->SnapshotCopies();

    TypeLimits(3, 9, 150, 220);
    bkg->SetCurSel(CBkgDialog::IDC_CLUMPING, 2);
    bkg->CheckDlgButton(CBkgDialog::IDC_SLICED_NUCLEI, !bkg->IsDlgButtonChecked(CBkgDialog::IDC_SLICED_NUCLEI));
    bkg->CheckDlgButton(CBkgDialog::IDC_REFIT_WITH_CYCLE, !bkg->IsDlgButtonChecked(CBkgDialog::IDC_REFIT_WITH_CYCLE));
    bkg->SetCurSel(CBkgDialog::IDC_DIAMETER_CORRECTION, 0);
    bkg->SetCurSel(CBkgDialog::IDC_PEAK_TYPE, 2);
    bkg->TypeInto(CBkgDialog::IDC_PEAK_CHANNEL, "5");
    const char aggregateType = g_cAggregateType;
    ASSERT_TRUE(bkg->ClickButton(platform::IDCANCEL));

    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_FALSE(bkg->HasWindow());
    EXPECT_TRUE(doc->SnapshotCopies() == before);
    EXPECT_EQ(NoiseLeftHigh(*doc->m_pHistStats), 23);
    EXPECT_EQ(g_cAggregateType, aggregateType);
    EXPECT_EQ(doc->m_bFitted, 0);
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_ONE_CYCLE);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->IsDlgButtonChecked(kBackgroundCheck));

    // The cycle fit then runs without background: the panel has no B.A.D. figures.
    ASSERT_TRUE(dlg->ClickButton(kFitButton));
    EXPECT_EQ(doc->m_pStates->states, 8001);
    EXPECT_FALSE(PanelValue(*doc, "%B.A.D.="));
    EXPECT_FALSE(PanelValue(*doc, "% Agg. ="));
}

// The options reach the document on OK: clumping "Special" warns when chosen and becomes the
// aggregate type, "No" leaves the type; sliced nuclei, refit and the diameter factor are stored;
// with all confidence models asked for, the background record holds what OK applied, and
// otherwise it is left alone.
TEST_F(BkgDialogTest, OkStoresTheOptionsAndTheFitRecord) {
    struct Case {
        int clumping;
        char letter;
        char aggregateType;  // after OK, starting from 'Y'
        int sliced, refit, diameter;
        int fitAll;  // all confidence models asked for: the record is written
    };
    const Case cases[] = {
        {2, 'S', 'S', 1, 0, 0, 1},
        {0, 'N', 'Y', 0, 1, 8, 1},
        {1, 'Y', 'Y', 1, 1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clumping);
        boxes.clear();
        g_cAggregateType = 'Y';
        Open(WithDebrisAndAggregates());
        doc->m_bFitAllConfidenceModels = c.fitAll;
        OpenBackgroundOverOneCycle();
        float* r = doc->m_pResultBlock->FitRecord[1];
        std::fill(r, r + 32, 7.0f);
        TypeLimits(4, 18, 30, 230);
        ASSERT_TRUE(bkg->ChooseListItem(CBkgDialog::IDC_CLUMPING, c.clumping));
        if (c.clumping == 2) {
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_EQ(boxes.last().rfind("Special aggregate modeling should be used \nonly when linearity", 0), 0u);
        } else {
            EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
        }
        bkg->CheckDlgButton(CBkgDialog::IDC_SLICED_NUCLEI, c.sliced);
        bkg->CheckDlgButton(CBkgDialog::IDC_REFIT_WITH_CYCLE, c.refit);
        bkg->SetCurSel(CBkgDialog::IDC_DIAMETER_CORRECTION, c.diameter);
        boxes.clear();
        ASSERT_TRUE(bkg->ClickButton(platform::IDOK));
        EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
        ASSERT_FALSE(bkg->HasWindow());

        EXPECT_EQ(g_cAggregateType, c.aggregateType);
        EXPECT_EQ(g_ModelCharacteristics.Aggregates[0], c.letter);
        EXPECT_EQ(doc->m_pFitArrays->cSlicedNuclei, c.sliced ? 'Y' : 'N');
        EXPECT_EQ(doc->m_pFitOptions->OptBkgRefit, c.refit ? 'Y' : 'N');
        EXPECT_FLOAT_EQ(doc->m_pCurveArrays->SlicedFactor, CBkgDialog::DiameterFactor(c.diameter));
        const float expected[] = {29000.0f, 4.0f, 18.0f, 30.0f, 230.0f, static_cast<float>(c.letter), 0.0f, 0.0f,
                                  c.sliced ? 89.0f : 78.0f, c.refit ? 89.0f : 78.0f, static_cast<float>(c.diameter)};
        for (int k = 0; k < 32; ++k) EXPECT_EQ(r[k], !c.fitAll ? 7.0f : k < 11 ? expected[k] : 0.0f) << "slot " << k;
        doc.reset();
    }
}

// Choosing a peak type tells how to pick the peak and starts the pick; the picked channel is
// shown and OK fits with the peak in the noise region. "None" clears the peak at once.
TEST_F(BkgDialogTest, PeakInNoiseIsPickedAfterTheInstruction) {
    Open(WithDebrisAndAggregates());
    OpenBackgroundOverOneCycle();
    TypeLimits(2, 30, 40, 230);
    QString instruction;
    QTimer::singleShot(0, [&] {
        auto* box = dynamic_cast<MoveMouse*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no mouse instruction";
            return;
        }
        instruction = box->windowTitle();
        box->ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(bkg->ChooseListItem(CBkgDialog::IDC_PEAK_TYPE, 1));
    EXPECT_EQ(instruction, "Mouse Instruction");
    EXPECT_EQ(doc->m_pFitOptions->iNoisePeakType, 1);
    EXPECT_EQ(doc->m_nEditedParam, PARAM_PEAK_IN_NOISE);
    EXPECT_EQ(doc->m_fPickMarkValue, static_cast<float>(doc->m_pPeakParams->dblAddedPeakMean));
    ClickAt(12.8f);
    EXPECT_EQ(doc->m_pBkgParams->NoisePeakCh, 12);
    EXPECT_EQ(Shown(CBkgDialog::IDC_PEAK_CHANNEL), 12);

    // "None" (no instruction box) takes the peak away in the document and on screen.
    ASSERT_TRUE(bkg->ChooseListItem(CBkgDialog::IDC_PEAK_TYPE, 0));
    EXPECT_EQ(doc->m_pBkgParams->NoisePeakCh, 0);
    EXPECT_EQ(Shown(CBkgDialog::IDC_PEAK_CHANNEL), 0);
    EXPECT_EQ(doc->m_pFitOptions->iNoisePeakType, 0);
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
}

// A document saved while the background dialog is open opens it again when it is read, with the
// code of the model dialog it belongs to and the document's noise regions on screen.
TEST_F(BkgDialogTest, DocumentFileReopensTheDialog) {
    Open(WithDebrisAndAggregates());
    OpenBackgroundOverOneCycle();
    TypeLimits(3, 17, 33, 222);
    ASSERT_TRUE(bkg->ClickButton(platform::IDOK));
    ASSERT_TRUE(doc->m_pDlg1Cycle->ClickButton(kBackgroundCheck));
    ASSERT_TRUE(bkg->HasWindow());
    const std::vector<uint8_t> bytes = StoreDocumentBytes(*doc);

    auto read = std::make_unique<CTarlonDoc>();
    read->m_bAutoDelete = false;
    ASSERT_NO_THROW(LoadDocumentBytes(*read, bytes));
    CBkgDialog* again = read->m_pDlgBkg;
    ASSERT_TRUE(again->HasWindow());
    EXPECT_EQ(read->CurrentModelCode(), MODEL_BACKGROUND);
    EXPECT_EQ(again->m_nParentModelCode, MODEL_ONE_CYCLE);
    EXPECT_EQ(again->GetDlgItemText(CBkgDialog::IDC_LEFT_LOW).toInt(), 3);
    EXPECT_EQ(again->GetDlgItemText(CBkgDialog::IDC_LEFT_HIGH).toInt(), 17);
    EXPECT_EQ(again->GetDlgItemText(CBkgDialog::IDC_RIGHT_LOW).toInt(), 33);
    EXPECT_EQ(again->GetDlgItemText(CBkgDialog::IDC_RIGHT_HIGH).toInt(), 222);
    read.reset();
}

// The batch's apply step runs OK without a window: it fits the background with the document's
// settings as they stand, not with what the controls showed when the dialog was last open.
TEST_F(BkgDialogTest, ApplyWithoutAWindowUsesTheDocument) {
    Open(WithDebrisAndAggregates());
    doc->On1Cycle();
    ASSERT_FALSE(bkg->HasWindow());
    HistStats& h = *doc->m_pHistStats;
    NoiseLeftLow(h) = 4;
    NoiseLeftHigh(h) = 19;
    NoiseRightLow(h) = 31;
    NoiseRightHigh(h) = 226;
    doc->m_pStates->states = 1910;
    bkg->DoApply();
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(NoiseLeftLow(h), 4);
    EXPECT_EQ(NoiseLeftHigh(h), 19);
    EXPECT_EQ(NoiseRightLow(h), 31);
    EXPECT_EQ(NoiseRightHigh(h), 226);
    EXPECT_EQ(doc->m_pStates->states, 4950);
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_ONE_CYCLE);
}

// Another model started while the background dialog is open over a cycle dialog cancels the
// background dialog and then that cycle dialog, so only the new model's dialog is left, and it
// fits.
TEST_F(BkgDialogTest, AnotherModelCancelsTheOpenBackgroundDialog) {
    Open(WithDebrisAndAggregates());
    C1CycleDialog* one = OpenBackgroundOverOneCycle();
    ASSERT_TRUE(doc->QueryCommand(cmd::ID_2CYCLE).enabled);
    ASSERT_TRUE(doc->OnCmdMsg(cmd::ID_2CYCLE));
    EXPECT_FALSE(one->HasWindow());
    CModelDialog* two = doc->m_pDlg2Cycle;
    ASSERT_TRUE(two->HasWindow());
    EXPECT_TRUE(two->isVisible());
    // The background was cancelled, so the new dialog starts without it.
    EXPECT_FALSE(bkg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_TWO_CYCLES);
    EXPECT_FALSE(two->IsDlgButtonChecked(kBackgroundCheck));
    EXPECT_EQ(doc->m_pFitOptions->OptDebris, 'N');
    ASSERT_TRUE(two->ClickButton(kFitButton));
    EXPECT_EQ(doc->m_pStates->states, 8001);
}
