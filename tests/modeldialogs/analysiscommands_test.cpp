#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/modeldialogkinds.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

#include "modeldialogtest.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Population;

class AnalysisCommandsTest : public testsupport::ModelDialogTest {
protected:
    void SetUp() override {
        ModelDialogTest::SetUp();
        CTarlonApp& app = TarlonApp();
        app.m_nAutofitShowModel = 2;
        app.m_bAlwaysAutoFit = 0;
        app.m_bAutoDetectPending = 0;
        std::memset(ModelResultBlocks, 0, sizeof ModelResultBlocks);
    }

    std::unique_ptr<CTarlonDoc> DocumentWithHistogram() {
        HistogramSpec shape;
        shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.seed = 3;
        truth = testsupport::MakeHistogram(shape);
        return DocumentHolding(truth);
    }

    static bool Enabled(CTarlonDoc& doc, int id) { return doc.QueryCommand(id).enabled; }

    platform::ScriptedMessageBoxes boxes;
    testsupport::SyntheticHistogram truth;
};

}  // namespace

// The menu states follow the engine's permission table and the document's mode: nothing to fit
// before a histogram, the fits once it is prepared, refit, save and the confidence models once
// a fit is done, nothing in a gate window or while a Parameter Selection run is in progress.
TEST_F(AnalysisCommandsTest, CommandStatesFollowTheEngineStateAndTheWindow) {
    auto empty = std::make_unique<CTarlonDoc>();
    empty->m_bAutoDelete = false;
    EXPECT_FALSE(Enabled(*empty, cmd::ID_1CYCLE));
    EXPECT_FALSE(Enabled(*empty, cmd::ID_AUTOFIT));
    EXPECT_FALSE(Enabled(*empty, cmd::ID_REFIT));
    EXPECT_TRUE(Enabled(*empty, cmd::ID_DATA_RANGE_128));   // state 0 in a DNA document
    EXPECT_FALSE(Enabled(*empty, cmd::ID_DATA_RANGE_512));  // no file of more than 256 channels
    empty.reset();

    auto doc = DocumentWithHistogram();
    for (int id : {cmd::ID_1CYCLE, cmd::ID_2CYCLE, cmd::ID_3CYCLE, cmd::ID_AUTOFIT, cmd::ID_SMOOTH,
                   cmd::ID_AUTO_DETECT, cmd::ID_DATA_RANGE_64}) {
        EXPECT_TRUE(Enabled(*doc, id)) << id;
    }
    // The models of one cycle with a further peak, the G1 search and the exclusion ranges too.
    for (int id : {cmd::ID_SYNCHRONOUS_S, cmd::ID_STANDARD_DNA, cmd::ID_APOPTOTIC, cmd::ID_ANEUPLOID,
                   cmd::ID_DIPLOID, cmd::ID_SEARCH_G1, cmd::ID_EXCLUDE_REGION}) {
        EXPECT_TRUE(Enabled(*doc, id)) << id;
    }
    {
        // Without its dialog a model's command stays disabled, and starting it moves nothing.
        ClearModelDialogRegistry();
        auto bare = DocumentWithHistogram();
        EXPECT_FALSE(Enabled(*bare, cmd::ID_SYNCHRONOUS_S));
        const int16_t state = bare->m_pStates->states;
        const int16_t peakMode = bare->m_pPeakMarks->iPeakMode;
        bare->OnSynchronousSPhase();
        bare->OnStandardDna();
        EXPECT_EQ(bare->m_pStates->states, state);
        EXPECT_EQ(bare->m_pPeakMarks->iPeakMode, peakMode);
        InstallModelDialogs();
        doc->RestoreCoreState();
    }
    for (int id : {cmd::ID_REFIT, cmd::ID_CONFIDENCE_1, cmd::ID_FILE_SAVE, cmd::ID_RELIST}) {
        EXPECT_FALSE(Enabled(*doc, id)) << id;
    }

    doc->OnAutoFit();
    ASSERT_EQ(doc->m_pStates->states, 8001);
    for (int id : {cmd::ID_REFIT, cmd::ID_CONFIDENCE_1, cmd::ID_FILE_SAVE}) {
        EXPECT_TRUE(Enabled(*doc, id)) << id;
    }
    // The document's rule allows Relist and Save All now, but nothing handles them yet: a rule
    // alone enables nothing.
    for (int id : {cmd::ID_RELIST, cmd::ID_SAVE_ALL_DOCUMENTS}) {
        platform::CCmdUI rule(id);
        ASSERT_TRUE(doc->UpdateOwn(rule));
        EXPECT_TRUE(rule.enabled) << id;
        EXPECT_FALSE(Enabled(*doc, id)) << id;
    }
    // After a finished fit the histogram as read is prepared again at another range.
    EXPECT_TRUE(Enabled(*doc, cmd::ID_DATA_RANGE_64));
    // The confidence model shown is checked once the confidence fits have run.
    const int shown = doc->m_pModelSets->iStatsSlot;
    ASSERT_GE(shown, 1);
    EXPECT_EQ(doc->QueryCommand(cmd::ID_CONFIDENCE_1 + shown - 1).checked, doc->m_pModelSets->lgConfidenceDue == 0 ? 1 : 0);

    TarlonApp().m_nGatingDialogState = 0;
    EXPECT_FALSE(Enabled(*doc, cmd::ID_REFIT));
    EXPECT_FALSE(Enabled(*doc, cmd::ID_FILE_PRINT));
    TarlonApp().m_nGatingDialogState = -1;
    doc->m_nMode = kMode1PGate;
    EXPECT_FALSE(Enabled(*doc, cmd::ID_REFIT));
    EXPECT_FALSE(Enabled(*doc, cmd::ID_RESCALE_XY));
}

// AutoFit runs the whole fit and the confidence models, keeps the host's result blocks and
// writes the fit records when all confidence models are asked for.
TEST_F(AnalysisCommandsTest, AutoFitKeepsAllResultBlocksWhenAllConfidenceModelsAreFitted) {
    auto doc = DocumentWithHistogram();
    doc->m_bFitAllConfidenceModels = 1;
    doc->OnAutoFit();
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_pStates->states, 8001);
    EXPECT_EQ(doc->m_bAutoFitDone, 1);
    EXPECT_EQ(doc->m_bConfidenceFitted, 1);
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_NONE);
    for (int k = 0; k < kModelResultBlocks; ++k) {
        // Every block holds the analysed histogram; the confidence models' blocks also their
        // statistics row.
        float sum = 0.0f;
        for (int i = 1; i <= kChannels; ++i) sum += ModelResultBlocks[k].Curve[kRawHistogram](i);
        EXPECT_NEAR(sum, truth.total, 1.0) << "block " << k;
        if (k > 0) {
            EXPECT_NE(ModelResultBlocks[k].ExportText[0], 0) << "block " << k;
        }
    }
    // The background record is written whatever the model; its tail stays zero.
    EXPECT_EQ(doc->m_pResultBlock->FitRecord[1][0], 29000.0f);
    for (int s = 11; s < 32; ++s) EXPECT_EQ(doc->m_pResultBlock->FitRecord[1][s], 0.0f);

    const AnalysisVars& a = *doc->m_pAnalysisVars;
    EXPECT_NEAR(a.dblDipPctG1, truth.populations[0].pctG1, 3.0);
}

// Confidence model k stores -k, k and -k; models outside 1..6 do nothing.
TEST_F(AnalysisCommandsTest, ConfidenceCommandStoresTheModelThreeTimes) {
    auto doc = DocumentWithHistogram();
    doc->OnAutoFit();
    ASSERT_TRUE(doc->OnCmdMsg((cmd::ID_CONFIDENCE_1 + 2)));
    EXPECT_EQ(doc->m_pModelSets->iConfidenceCommand, -3);
    EXPECT_EQ(doc->m_pModelSelect->iAutoSlot, 3);
    EXPECT_EQ(doc->m_nConfidenceModel, -3);
    EXPECT_EQ(doc->m_pStates->states, 8001);
    doc->SetConfidenceModel(0);
    doc->SetConfidenceModel(7);
    doc->FitAndKeepConfidenceModel(7);
    EXPECT_EQ(doc->m_nConfidenceModel, -3);
}

// A model command closes another open peak-setting dialog and opens its own; the same command
// with its own dialog open leaves the dialog as it is.
TEST_F(AnalysisCommandsTest, ModelCommandClosesTheOtherDialog) {
    auto doc = DocumentWithHistogram();
    doc->On2Cycle();
    ASSERT_TRUE(doc->m_pDlg2Cycle->HasWindow());
    doc->On1Cycle();
    EXPECT_FALSE(doc->m_pDlg2Cycle->HasWindow());
    EXPECT_TRUE(doc->m_pDlg1Cycle->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_ONE_CYCLE);
    doc->On1Cycle();
    EXPECT_TRUE(doc->m_pDlg1Cycle->HasWindow());
    // AutoFit closes the open dialog before it fits.
    doc->OnAutoFit();
    EXPECT_FALSE(doc->m_pDlg1Cycle->HasWindow());
    EXPECT_EQ(doc->m_pStates->states, 8001);
}

// Data ranges: at a fresh model start the channels in use follow and the histogram is prepared
// again; elsewhere only the range of the next analysis changes.
TEST_F(AnalysisCommandsTest, DataRangeReappliesOnlyAtAModelStart) {
    auto fresh = std::make_unique<CTarlonDoc>();
    fresh->m_bAutoDelete = false;
    fresh->OnCmdMsg(cmd::ID_DATA_RANGE_64);
    EXPECT_EQ(fresh->m_pDataVars->DataRange, 64);
    EXPECT_EQ(fresh->m_pHistData->NumChannels, 0);
    fresh.reset();

    auto doc = DocumentWithHistogram();
    doc->OnCmdMsg(cmd::ID_DATA_RANGE_128);
    EXPECT_EQ(doc->m_pDataVars->DataRange, 128);
    EXPECT_EQ(doc->m_pHistData->NumChannels, 128);
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
}

// Auto Detect Cycles on a document without a fit toggles the letter and fits nothing.
TEST_F(AnalysisCommandsTest, AutoDetectTogglesTheLetterWithoutAFit) {
    auto doc = std::make_unique<CTarlonDoc>();
    doc->m_bAutoDelete = false;
    doc->m_pFlagChars->AutoDetectCycle = 'N';
    doc->AutoDetectCycles();
    EXPECT_EQ(doc->m_pFlagChars->AutoDetectCycle, 'Y');
    EXPECT_EQ(cFlagChars_Saved.AutoDetectCycle, 'Y');
    doc->AutoDetectCycles();
    EXPECT_EQ(doc->m_pFlagChars->AutoDetectCycle, 'N');
    EXPECT_EQ(doc->m_bFitted, 0);
}

// Always AutoFit toggles between 0 and -1 and fits at once only where fitting is permitted.
TEST_F(AnalysisCommandsTest, AlwaysAutoFitTogglesAndFitsWhenPermitted) {
    auto empty = std::make_unique<CTarlonDoc>();
    empty->m_bAutoDelete = false;
    empty->OnAlwaysAutoFit();
    EXPECT_EQ(TarlonApp().m_bAlwaysAutoFit, -1);
    EXPECT_EQ(empty->m_bAutoFitDone, 0);
    empty->OnAlwaysAutoFit();
    EXPECT_EQ(TarlonApp().m_bAlwaysAutoFit, 0);
    empty.reset();

    auto doc = DocumentWithHistogram();
    EXPECT_EQ(doc->QueryCommand(cmd::ID_ALWAYS_AUTOFIT).checked, 0);
    doc->OnAlwaysAutoFit();
    EXPECT_EQ(doc->m_bAutoFitDone, 1);
    EXPECT_EQ(doc->QueryCommand(cmd::ID_ALWAYS_AUTOFIT).checked, 1);
    TarlonApp().m_bAlwaysAutoFit = 0;
}

// Save asks for a name and writes the document file; a cancelled dialog writes nothing.
TEST_F(AnalysisCommandsTest, SaveWritesTheChosenFileUnlessCancelled) {
    auto doc = DocumentWithHistogram();
    DocumentShellHooks& shell = DocumentShell();
    const DocumentShellHooks kept = shell;
    std::string written;
    std::string answer;
    shell.saveAnalysisFile = [](const std::string& name) { return name + ".Trln"; };
    shell.chooseDocumentFile = [&](CTarlonDoc&, const std::string&, const std::string& proposed) {
        return answer.empty() ? std::string() : answer + "/" + proposed;
    };
    DocumentFileWriter& step = DocumentFileWriteStep();
    const DocumentFileWriter keptStep = step;
    step = [&](const std::string& path, const std::string&, std::string*) {
        written = path;
        return true;
    };
    TextCopy(cDataFileInfo_Saved.DataFileTitle, "sample");
    EXPECT_FALSE(doc->OnFileSave());
    EXPECT_TRUE(written.empty());
    answer = "/data";
    EXPECT_TRUE(doc->OnFileSave());
    EXPECT_EQ(written, "/data/sample.Trln");
    shell = kept;
    step = keptStep;
}

// AutoFit's shown model on generated histograms whose G2/G1 ratio is 1.95 or 2.00, with one
// cycle or with an aneuploid cycle beside the diploid one (Poisson noise, 50,000 events): the
// diploid G1 at channel 60 within 0.1 channel, the D.I. within 0.003.
TEST_F(AnalysisCommandsTest, AutoFitHoldsTheG1AndTheDnaIndex) {
    struct Case {
        double g2g1;
        double aneuploidG1;  // 0: one cycle
    };
    for (const Case& c : {Case{2.00, 0}, Case{1.95, 0}, Case{2.00, 84}, Case{1.95, 84}, Case{2.00, 90}, Case{1.95, 90}}) {
        SCOPED_TRACE(testing::Message() << "G2/G1 " << c.g2g1 << ", aneuploid G1 " << c.aneuploidG1);
        HistogramSpec shape;
        shape.totalEvents = 50000;
        shape.populations = {Population{.g1Mean = 60, .cv = 3, .g2g1 = c.g2g1, .pctG1 = 61, .pctS = 25, .pctG2 = 15, .share = 0.6}};
        if (c.aneuploidG1 > 0)
            shape.populations.push_back(
                Population{.g1Mean = c.aneuploidG1, .cv = 3, .g2g1 = c.g2g1, .pctG1 = 55, .pctS = 30, .pctG2 = 15, .share = 0.4});
        shape.seed = 5;
        const testsupport::SyntheticHistogram h = testsupport::MakeHistogram(shape);
        auto doc = DocumentHolding(h);
        doc->OnAutoFit();
        EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
        ASSERT_EQ(doc->m_pStates->states, 8001);
        EXPECT_NEAR(doc->m_pPeakParams->dblDipG1Mean, 60.0, 0.1);
        if (c.aneuploidG1 > 0) {
            EXPECT_STREQ(doc->m_pPeakParams->PeakMode, "Two");
            EXPECT_NEAR(doc->m_pCycleStats->Row(16), h.populations[1].dnaIndex, 0.003);
        } else {
            EXPECT_STREQ(doc->m_pPeakParams->PeakMode, "Reg");
            EXPECT_EQ(doc->m_pCycleStats->Row(16), -1.0);
        }
    }
}
