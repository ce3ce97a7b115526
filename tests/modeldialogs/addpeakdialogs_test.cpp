// The dialogs of the one-cycle model with one more peak (standard DNA, apoptotic, aneuploid and
// diploid added peaks, synchronous S phase) on generated histograms that carry that peak.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
#include "modeldialogs/addpeakdialog.h"
#include "modeldialogs/aneuadddialog.h"
#include "modeldialogs/apopadddialog.h"
#include "modeldialogs/chisplotdialog.h"
#include "modeldialogs/dipadddialog.h"
#include "modeldialogs/dnaadddialog.h"
#include "modeldialogs/synsdialog.h"
#include "platform/messagebox.h"
#include "res/commands.h"

#include "modeldialogtest.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Panel;
using testsupport::PanelValue;
using testsupport::Population;

constexpr int kOk = 850;
constexpr int kPeakEdit = 753;
constexpr int kPeakPick = 755;
constexpr int kPeakCVCheck = 754;

// The panel line number that starts with `label`, or 0.
int PanelLine(const CTarlonDoc& doc, const char* label) {
    for (int i = 1; i <= 66; ++i) {
        if (std::string(TextView(doc.m_pResultBlock->PanelLines(i))).rfind(label, 0) == 0) return i;
    }
    return 0;
}

// One dialog of the family: the command that opens it, its ModelCode, the document's dialog,
// the generated extra peak (mean, CV, share) and what the dialog's table gives.
struct Kind {
    const char* name;
    int command;
    int code;
    CAddPeakDialog* (*dialog)(CTarlonDoc&);
    double peakMean;
    float recordType;
    const char* g2Message;
    bool peakCVTie;
    const char* panelLabel;  // the panel line that names the extra peak
};

class AddPeakDialogTest : public testsupport::ModelDialogTest {
protected:
    void SetUp() override {
        ModelDialogTest::SetUp();
        CChisPlotDialog::SetTestBackend(&plot);
    }
    void TearDown() override {
        doc.reset();
        CChisPlotDialog::SetTestBackend(nullptr);
    }

    // One cycle at channel 80 and the extra peak at `mean` (5 % of the events at a 3 % CV).
    void Open(double peakMean) {
        HistogramSpec shape;
        shape.totalEvents = 30000;
        shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.added = testsupport::AddedPeak{peakMean, 3.0, 0.08};
        shape.seed = 17;
        truth = testsupport::MakeHistogram(shape);
        doc = DocumentHolding(truth);
    }

    CAddPeakDialog* Start(const Kind& k) {
        // The command is enabled on a histogram waiting for its model, and opens the dialog.
        EXPECT_TRUE(doc->QueryCommand(k.command).enabled);
        EXPECT_TRUE(doc->OnCmdMsg(k.command));
        CAddPeakDialog* dlg = k.dialog(*doc);
        EXPECT_NE(dlg, nullptr);
        return dlg;
    }

    platform::ScriptedMessageBoxes boxes;
    platform::RecordingBackend plot;
    testsupport::SyntheticHistogram truth;
    std::unique_ptr<CTarlonDoc> doc;
};

const Kind kKinds[] = {
    {"standard DNA", cmd::ID_STANDARD_DNA, MODEL_STANDARD_DNA, [](CTarlonDoc& d) -> CAddPeakDialog* { return d.m_pDlgDnaAdd; }, 50.0, 24000.0f,
     "G2 Mean cannot be less than G1 Mean!", true, "STANDARD PEAK"},
    {"apoptotic", cmd::ID_APOPTOTIC, MODEL_APOPTOTIC, [](CTarlonDoc& d) -> CAddPeakDialog* { return d.m_pDlgApopAdd; }, 45.0, 25000.0f,
     "G2 Mean Can Not be Less than G1 Mean!", true, "APOPTOT. PEAK"},
    {"aneuploid", cmd::ID_ANEUPLOID, MODEL_ANEUPLOID, [](CTarlonDoc& d) -> CAddPeakDialog* { return d.m_pDlgAneuAdd; }, 112.0, 26000.0f,
     "G2 Mean cannot be less than G1 Mean!", true, "ANEUPLOID  PK"},
    {"diploid", cmd::ID_DIPLOID, MODEL_DIPLOID, [](CTarlonDoc& d) -> CAddPeakDialog* { return d.m_pDlgDipAdd; }, 60.0, 27000.0f,
     "G2 Mean cannot be less than G1 Mean!", true, "DIPLOID  PEAK"},
    {"synchronous S", cmd::ID_SYNCHRONOUS_S, MODEL_SYNCHRONOUS_S, [](CTarlonDoc& d) -> CAddPeakDialog* { return d.m_pDlgSynS; }, 120.0,
     28000.0f, "G2 Mean cannot be less than G1 Mean!", false, "MN Xtra"},
};

}  // namespace

// Each dialog opens from its command with the engine's start values, and OK fits the model: the
// panel names the extra peak at the generated mean, and the cycle keeps its generated phases.
TEST_F(AddPeakDialogTest, OkFitsTheModelAndThePanelShowsThePeak) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        Open(k.peakMean);
        CAddPeakDialog* dlg = Start(k);
        ASSERT_TRUE(dlg->HasWindow());
        EXPECT_EQ(doc->CurrentModelCode(), k.code);
        EXPECT_EQ(dlg->ModelCode(), k.code);
        EXPECT_NEAR(dlg->GetDlgItemText(502).toDouble(), 80.0, 2.0);
        EXPECT_NEAR(dlg->GetDlgItemText(kPeakEdit).toDouble(), k.peakMean, 2.0);
        EXPECT_EQ(dlg->GetDlgItem(kPeakCVCheck) != nullptr, k.peakCVTie);

        ASSERT_TRUE(dlg->ClickButton(kOk));
        EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
        EXPECT_FALSE(dlg->HasWindow());
        EXPECT_EQ(doc->m_pStates->states, 8001);
        EXPECT_EQ(doc->CurrentModelCode(), MODEL_NONE);
        const int line = PanelLine(*doc, k.panelLabel);
        ASSERT_GT(line, 0) << Panel(*doc);
        // The synchronous S peak's own line carries its mean; the added peaks have "Mean =" below.
        const std::optional<double> mean =
            k.code == MODEL_SYNCHRONOUS_S ? PanelValue(*doc, k.panelLabel) : PanelValue(*doc, "Mean =", line);
        ASSERT_TRUE(mean.has_value()) << Panel(*doc);
        EXPECT_NEAR(*mean, k.peakMean, 1.0) << Panel(*doc);
        EXPECT_NEAR(PanelValue(*doc, "Mean G1=").value_or(0.0), 80.0, 0.5);
        if (k.code != MODEL_SYNCHRONOUS_S) {
            const testsupport::PopulationTruth& t = truth.populations[0];
            EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctG1, t.pctG1, 2.0);
            EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctS, t.pctS, 2.0);
            EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctG2, t.pctG2, 2.0);
        }
        EXPECT_EQ(std::memcmp(&ModelResultBlocks[0], doc->m_pResultBlock, sizeof(ResultBlock)), 0);
        doc.reset();
    }
}

// Cancel after typing into every box and setting every option leaves the document's block copies
// as the model's start left them, and runs no fit.
TEST_F(AddPeakDialogTest, CancelLeavesTheBlockCopiesAsTheyWere) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        Open(k.peakMean);
        CAddPeakDialog* dlg = Start(k);
        // What Cancel itself does (the model set-up ended without a fit), done beforehand so the
        // rest of the blocks can be compared whole.
        doc->m_pStates->states = 4950;
        doc->RunFitCore(6, 1);
        BackgroundApplied(*doc->m_pFitOptions) = 'N';
        const std::vector<unsigned char> before = doc->SnapshotCopies();

        dlg->TypeInto(500, "6.5");
        dlg->TypeInto(504, "2.1");
        dlg->TypeInto(kPeakEdit, QString::number(k.peakMean + 3));
        dlg->TypeInto(503, "170");
        for (int id : {854, 518, kPeakCVCheck}) dlg->CheckDlgButton(id, !dlg->IsDlgButtonChecked(id));
        dlg->SetCurSel(506, 2);
        ASSERT_TRUE(dlg->ClickButton(platform::IDCANCEL));

        EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
        EXPECT_FALSE(dlg->HasWindow());
        EXPECT_EQ(doc->CurrentModelCode(), MODEL_NONE);
        EXPECT_TRUE(doc->SnapshotCopies() == before);
        doc.reset();
    }
}

// The checks of the means, in every dialog of the family: the extra peak is held to the analysis
// range (a typed value as well as a picked one, both bounds included) and to nothing else; G2
// must lie above G1, in the dialog's own words.
TEST_F(AddPeakDialogTest, MeansAreCheckedAgainstTheRangeAndTheirOrder) {
    enum class How { Pick, Type };
    struct Case {
        const char* name;
        How how;
        int edit;
        // The value from the document: the analysis range's first or last channel plus an offset,
        // or (with fromG1) the G1 mean.
        bool fromLast;
        bool fromG1;
        float offset;
        bool accepted;
    };
    const Case cases[] = {
        {"peak picked on the first channel", How::Pick, kPeakEdit, false, false, 0.0f, true},
        {"peak picked on the last channel", How::Pick, kPeakEdit, true, false, 0.0f, true},
        {"peak picked past the last channel", How::Pick, kPeakEdit, true, false, 1.0f, false},
        {"peak picked before the first channel", How::Pick, kPeakEdit, false, false, -1.0f, false},
        {"peak typed past the last channel", How::Type, kPeakEdit, true, false, 20.0f, false},
        {"peak typed below G1", How::Type, kPeakEdit, false, true, -10.0f, true},
        {"G2 typed on G1", How::Type, 503, false, true, 0.0f, false},
    };
    for (const Kind& k : kKinds) {
        Open(k.peakMean);
        CAddPeakDialog* dlg = Start(k);
        const PeakParams& p = *doc->m_pPeakParams;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            boxes.clear();
            const float base = c.fromG1 ? dlg->m_fG1Mean : static_cast<float>(c.fromLast ? p.iLastChannel : p.iFirstChannel);
            const float value = base + c.offset;
            const double peakBefore = p.dblAddedPeakMean;
            const double g1Before = p.dblDipG1Mean;
            const double g2Before = p.dblDipG2Mean;
            const QString shown = dlg->GetDlgItemText(c.edit);
            if (c.how == How::Pick) {
                ASSERT_TRUE(dlg->ClickButton(kPeakPick));
                ASSERT_EQ(doc->m_nEditedParam, PARAM_PEAK_MEAN);
                ClickAt(*doc, *dlg, value);
            } else {
                dlg->TypeInto(c.edit, QString::number(value));
                dlg->LeaveControl(c.edit);
            }
            EXPECT_EQ(doc->m_nEditedParam, 0);
            if (c.accepted) {
                EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
                EXPECT_DOUBLE_EQ(p.dblAddedPeakMean, value);
                EXPECT_FLOAT_EQ(dlg->GetDlgItemText(kPeakEdit).toFloat(), TruncateDecimals(value, 2));
                // The extra peak moves no other peak.
                EXPECT_DOUBLE_EQ(p.dblDipG1Mean, g1Before);
                EXPECT_DOUBLE_EQ(p.dblDipG2Mean, g2Before);
            } else {
                ASSERT_EQ(boxes.count(), 1u);
                EXPECT_EQ(boxes.last(), c.edit == 503 ? k.g2Message : "Added Peak Mean Can Not be Out of Data range!");
                EXPECT_DOUBLE_EQ(p.dblAddedPeakMean, peakBefore);
                EXPECT_DOUBLE_EQ(p.dblDipG2Mean, g2Before);
                EXPECT_EQ(dlg->GetDlgItemText(c.edit), shown);
            }
        }
        doc.reset();
    }
}

// A document's peak mean shows cut, not rounded, to two decimals.
TEST_F(AddPeakDialogTest, PeakMeanShowsTruncated) {
    Open(50.0);
    CAddPeakDialog* dlg = Start(kKinds[0]);
    ASSERT_TRUE(dlg->ClickButton(kPeakPick));
    ClickAt(*doc, *dlg, 123.456f);
    EXPECT_EQ(dlg->GetDlgItemText(kPeakEdit), "123.45");
    EXPECT_EQ(dlg->m_fPeakMean, 123.45f);
}

// The added peak's CV tie reaches the fit and the fit record; the synchronous S-phase dialog,
// which has no tie of its own, leaves an earlier added-peak fit's tie in place, and its record
// carries the S peak's mean in slot 7.
TEST_F(AddPeakDialogTest, PeakCVTieAndFitRecords) {
    Open(50.0);
    doc->m_bFitAllConfidenceModels = 1;
    CAddPeakDialog* dna = Start(kKinds[0]);
    dna->CheckDlgButton(kPeakCVCheck, true);
    dna->CheckDlgButton(505, false);
    ASSERT_TRUE(dna->ClickButton(kOk));
    ASSERT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_pFitOptions->OptAddedCV, 'Y');
    const float* r = doc->m_pResultBlock->FitRecord[0];
    EXPECT_EQ(r[0], 24000.0f);
    EXPECT_EQ(r[8], 89.0f);
    EXPECT_EQ(r[9], 78.0f);
    EXPECT_EQ(r[11], 0.0f);

    doc->On1Cycle();
    doc->m_pDlg1Cycle->ClickButton(platform::IDCANCEL);
    CAddPeakDialog* syns = Start(kKinds[4]);
    for (int id : {854, 518, 505}) syns->CheckDlgButton(id, true);
    syns->SetCurSel(506, 2);
    syns->TypeInto(kPeakEdit, "118.5");
    // The background dialog is not wanted here: OK goes straight to the fit.
    syns->CheckDlgButton(505, false);
    ASSERT_TRUE(syns->ClickButton(kOk));
    ASSERT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_pFitOptions->OptAddedCV, 'Y');
    const float expected[] = {28000.0f, syns->m_fCVEstimate, 89.0f, syns->m_fG1Mean, syns->m_fG2Mean, 89.0f,
                              syns->m_fG2G1Ratio, 118.5f, 78.0f, 2.0f, 0.0f};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(r[i], expected[i]) << "slot " << i;
    // The last peak settings keep the S peak's mean for the next opening.
    EXPECT_EQ(g_LastPeakSettings.F(13), 118.5f);
}

// "Peak CV = G1 CV" is the document's: not taken from the last peak settings, kept from one
// opening to the next, and saved with the document.
TEST_F(AddPeakDialogTest, PeakCVTieBelongsToTheDocument) {
    Open(112.0);
    CAddPeakDialog* dlg = Start(kKinds[2]);
    ASSERT_FALSE(dlg->IsDlgButtonChecked(kPeakCVCheck));
    dlg->TypeInto(kPeakEdit, "111.25");
    ASSERT_TRUE(dlg->ClickButton(kPeakCVCheck));  // checks the box and reads the controls
    ASSERT_EQ(dlg->m_bPeakCVEqG1CV, 1);
    dlg->ClickButton(platform::IDCANCEL);
    g_LastPeakSettings.I(12) = 0;
    dlg = Start(kKinds[2]);
    EXPECT_TRUE(dlg->IsDlgButtonChecked(kPeakCVCheck));

    const std::vector<uint8_t> bytes = StoreDocumentBytes(*doc);
    auto read = std::make_unique<CTarlonDoc>();
    read->m_bAutoDelete = false;
    ASSERT_NO_THROW(LoadDocumentBytes(*read, bytes));
    CAddPeakDialog* again = read->m_pDlgAneuAdd;
    ASSERT_TRUE(again->HasWindow());
    EXPECT_EQ(read->CurrentModelCode(), MODEL_ANEUPLOID);
    EXPECT_TRUE(again->IsDlgButtonChecked(kPeakCVCheck));
    EXPECT_EQ(again->m_fPeakMean, dlg->m_fPeakMean);
    read.reset();

    // Another document's dialog starts with the box clear.
    auto other = DocumentHolding(truth);
    other->OnAneuploid();
    EXPECT_FALSE(other->m_pDlgAneuAdd->IsDlgButtonChecked(kPeakCVCheck));
}
