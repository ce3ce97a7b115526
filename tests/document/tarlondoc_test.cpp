/*
 * Drives CTarlonDoc through its public calls and checks the copies it keeps of the engine's global
 * blocks, together with its scales, command permissions, picked peaks, save prompt and opening of
 * files. A document owns its data, while the saved blocks, the application object, the Engine()
 * and DocumentShell() hooks and the g_ flags are shared by the whole process. Tests therefore put
 * small lambdas in the hooks, act on a document, read both the document and the globals, and put
 * the shared state back. Message boxes are answered from a script, so no test waits for a user.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/appglobals.h"
#include "app/enginecalls.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/folders.h"
#include "support/synthhist.h"
#include "platform/messagebox.h"
#include "tests/support/tempdir.h"

namespace {

// Sets the shared flags to known values before each test. State that a single test changes beyond
// these, such as shell hooks or the gating state, has to be put back by that test.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application is made first: making it sets the program's start-up values, which the
        // tests' own values then replace, whichever test of the program runs first.
        TarlonApp().m_nGatingDialogState = -1;
        g_nNewDocMode = 1;
        g_bSuppressSavePrompt = 0;
    }
    // Engine() outlives the test, so a driver left in place would serve the next test as well. The
    // other hooks are not cleared here.
    void TearDown() override { Engine().cInputDriver = nullptr; }
    // The test framework builds a new fixture object for each test, so boxes counted or scripted
    // in one test do not carry over to the next.
    platform::ScriptedMessageBoxes boxes;
};

}  // namespace

// Two analyses open at once keep their own results across engine runs: each run swaps the
// document's copies in, computes on the work blocks and swaps the results back out.
TEST_F(DocumentTest, TwoDocumentsKeepSeparateResultsAcrossEngineCalls) {
    // A stand-in input engine: adds the choice to channel 10 and counts its runs in the state.
    Engine().cInputDriver = [](int16_t*, int16_t* choice, int16_t*) {
        // Element 11 holds channel 10, as elements count from one and channels from zero. Adding
        // instead of assigning makes the sum reveal whose histogram was swapped in.
        RawHistogram(11) += *choice;
        states += 1;
    };
    auto a = std::make_unique<CTarlonDoc>();
    auto b = std::make_unique<CTarlonDoc>();
    a->RunInputCore(1, 5);
    b->RunInputCore(1, 100);
    // The second run of a comes after b's on purpose. With separate copies a reaches 5 + 5 = 10;
    // on a shared histogram this run would end at 5 + 100 + 5 = 110.
    a->RunInputCore(1, 5);
    EXPECT_EQ(a->m_pResultBlock->Curve[kRawHistogram](11), 10.0f);
    EXPECT_EQ(a->m_pStates->states, 2);
    EXPECT_EQ(b->m_pResultBlock->Curve[kRawHistogram](11), 100.0f);
    EXPECT_EQ(b->m_pStates->states, 1);
    // After a bracket the saved blocks hold the last document's analysis.
    EXPECT_EQ(cResultBlock_Saved.Curve[kRawHistogram](11), 10.0f);
    // Restoring copies b's results into the saved blocks without an engine run, so they change
    // from a's 10 and two runs to b's 100 and one run.
    b->RestoreCoreState();
    EXPECT_EQ(cResultBlock_Saved.Curve[kRawHistogram](11), 100.0f);
    EXPECT_EQ(states_Saved, 1);
}

TEST_F(DocumentTest, ConstructionMarksRegionSlotsFreeAndClearsFitParameters) {
    auto a = std::make_unique<CTarlonDoc>();
    // A leftover value in the shared block: the zero read after b is made can then come only from
    // b's construction, not from a block that was empty anyway.
    cFitParams_Saved.FitParam(1) = 5.0;
    auto b = std::make_unique<CTarlonDoc>();
    EXPECT_EQ(cFitParams_Saved.FitParam(1), 0.0);
    for (int r = 0; r < kRegionSlots; ++r) {
        EXPECT_EQ(b->m_pRegionStats->R1Count[r], -1);
        EXPECT_EQ(b->m_pRegionStats->R2Count[r], -1);
        // The saved block must carry the same -1 marks as the document's own copy, because a zero
        // count would not read as a free slot.
        EXPECT_EQ(cRegionStats_Saved.R2Count[r], -1);
    }
    EXPECT_EQ(g_pActiveDoc, b.get());
    EXPECT_EQ(b->m_nLastLabel, -1);
    EXPECT_EQ(b->m_lfLabel[3].lfHeight, -32);
    // The destructor runs here, and the check after it reads a global, so it stays valid although
    // the document is gone.
    b.reset();
    EXPECT_EQ(states_Saved, 0);
}

TEST_F(DocumentTest, StoreThenRestoreLeavesSavedBlocksAndCurrentModelAlone) {
    auto d = std::make_unique<CTarlonDoc>();
    d->m_pCurrentModel[1] = 1200;
    // These values go straight into the shared blocks, not into the document. They must outlast
    // the pair of calls, so what the store takes in and what the restore writes back have to
    // match.
    cPeakParams_Saved.dblDipG1Mean = 42.0;
    cShowFlags.Flag[2] = 3;
    d->StoreCoreState();
    d->RestoreCoreState();
    EXPECT_EQ(cPeakParams_Saved.dblDipG1Mean, 42.0);
    EXPECT_EQ(cShowFlags.Flag[2], 3);
    EXPECT_EQ(d->m_pCurrentModel[1], 1200);
}

TEST_F(DocumentTest, RestorePublishesTheDataKind) {
    int16_t published = 0;
    Engine().SetSavedHistogramKind = [&](int16_t k) { published = k; };
    auto d = std::make_unique<CTarlonDoc>();
    d->m_nDataKind = -2;
    d->RestoreCoreState();
    EXPECT_EQ(published, -2);
    // The lambda refers to the local variable published, and TearDown clears just the input
    // driver, so the hook has to be removed before this function returns.
    Engine().SetSavedHistogramKind = nullptr;
}

TEST_F(DocumentTest, UpdateScalesTable) {
    // On a linear axis the full scale is six steps, and the step is a round number large enough
    // for six of them to hold the maximum. 250 / 6 is about 41.7, which gives 50 and 300; 45 / 6 =
    // 7.5 gives 8 and 48.
    struct Case {
        float maxCount;
        int logY;
        float step;
        int full;
    };
    // 60 fits six steps of 10 exactly, while 61 already needs the next step, 20. An empty
    // histogram gives 0 and 0 on the linear axis, but 1 and 4 on the logarithmic one, which keeps
    // a usable range.
    for (const Case& c : {Case{250, 0, 50, 300}, Case{45, 0, 8, 48}, Case{60, 0, 10, 60}, Case{61, 0, 20, 120},
                          Case{0, 0, 0, 0}, Case{0, 1, 1, 4}}) {
        auto d = std::make_unique<CTarlonDoc>();
        d->m_pHistData->NumChannels = 256;
        // One filled element is enough, since the vertical scale follows the largest count.
        d->m_pResultBlock->Curve[kRawHistogram](100) = c.maxCount;
        LogYScale(*d->m_pFitWeights) = static_cast<int16_t>(c.logY);
        d->UpdateScales(true);
        EXPECT_EQ(d->m_fYStep, c.step) << c.maxCount;
        EXPECT_EQ(d->m_nYFullScale, c.full) << c.maxCount;
    }
}

TEST_F(DocumentTest, UpdateScalesXRange) {
    auto d = std::make_unique<CTarlonDoc>();
    // First above last is an empty analysis range, so the axis has to take its extent from the
    // channel count instead.
    d->m_pAnalysisRange->FirstChan = 1;
    d->m_pAnalysisRange->LastChan = 0;
    cHistData_Saved.NumChannels = 256;
    d->UpdateScales(true);
    EXPECT_EQ(d->m_nXStart, 0);
    EXPECT_EQ(d->m_nXEnd, 256);
    // The axis is cut into eight steps: 256 / 8 = 32 here and 32 / 8 = 4 below, where the 20
    // channels are widened to an axis end of 32.
    EXPECT_EQ(d->m_nXStep, 32);
    EXPECT_EQ(d->m_nXFullScale, 256);
    EXPECT_EQ(YScaleFactor(*d->m_pPeakParams), 1.0);
    EXPECT_TRUE(d->IsModified());
    cHistData_Saved.NumChannels = 20;
    d->UpdateScales(true);
    EXPECT_EQ(d->m_nXEnd, 32);
    EXPECT_EQ(d->m_nXStep, 4);
    // The document was marked as modified above. With the suppress flag set and false passed, the
    // update has to leave it unmodified, so that closing it would not ask.
    g_bSuppressSavePrompt = 1;
    d->UpdateScales(false);
    EXPECT_FALSE(d->IsModified());
}

TEST_F(DocumentTest, CommandPermission) {
    auto d = std::make_unique<CTarlonDoc>();
    // Row 1, column 6 is element 13, which means seven entries to a row: 1 * 7 + 6. Only this
    // entry is switched on, so command 101 stays refused.
    d->m_pMenuPermission->Enable[PermissionIndex(702)] = 1;  // row 1, column 6 (0-based)
    EXPECT_EQ(PermissionIndex(702), 13);
    EXPECT_TRUE(d->IsCommandPermitted(702));
    EXPECT_FALSE(d->IsCommandPermitted(101));
    // A gating state of 0 refuses even a command whose table entry is on. The state goes back to
    // -1 afterwards so that the next refusal can come from the document's mode alone.
    TarlonApp().m_nGatingDialogState = 0;
    EXPECT_FALSE(d->IsCommandPermitted(702));
    TarlonApp().m_nGatingDialogState = -1;
    d->m_nMode = kMode1PGate;
    EXPECT_FALSE(d->IsCommandPermitted(702));
}

TEST_F(DocumentTest, PickedG1MeanNearTheAneuploidPeakExchangesThePopulations) {
    auto d = std::make_unique<CTarlonDoc>();
    // The edited peak is measured again by the engine on the document's histogram: two
    // populations with G1 peaks at channels 49 and 80 (elements 50 and 81).
    testsupport::HistogramSpec shape;
    shape.populations = {testsupport::Population{.g1Mean = 49, .cv = 5, .g2g1 = 1.9, .share = 1},
                        testsupport::Population{.g1Mean = 80, .cv = 4, .g2g1 = 1.875, .share = 1}};
    const auto h = testsupport::MakeHistogram(shape);
    // The generated counts start at index 0 and the curve at element 1, so channel i - 1 lands in
    // element i and the peak at channel 80 in element 81.
    for (int i = 1; i <= 256; ++i) d->m_pResultBlock->Curve[kRawHistogram](i) = static_cast<float>(h.counts[i - 1]);
    d->m_pPeakParams->iFirstChannel = 1;
    d->m_pPeakParams->iLastChannel = 256;
    d->m_pAnalysisRange->FirstChan = 1;
    d->m_pAnalysisRange->LastChan = 256;
    d->m_pDataVars->dblG2G1Ratio = 1.9;
    // A reference to the document's own block, so the expectations below read what
    // ApplyPeakParameter wrote and not an earlier copy.
    PeakParams& pp = *d->m_pPeakParams;
    TextCopy(pp.PeakMode, "Two");
    pp.dblDipG1Mean = 50;
    pp.dblDipG2Mean = 95;
    d->m_pAnalysisVars->dblDipCV = 5;
    pp.dblAn1G1Mean = 80;
    pp.dblAn1G2Mean = 150;
    d->m_pAnalysisVars->dblAn1CV = 4;
    d->m_nEditedParam = -1;
    // The pick is 1 away from the aneuploid mean of 80 but 31 away from the diploid mean of 50.
    // That closeness triggers the exchange.
    d->m_fEditedValue = 81;
    d->ApplyPeakParameter();
    // The pick lay on the aneuploid G1: the populations changed places, and the engine measured
    // the picked peak again.
    EXPECT_NEAR(pp.dblDipG1Mean, 81, 2.0);
    // Exact comparisons, because the old diploid values 50, 95 and CV 5 are moved over and not
    // measured. The new diploid mean and CV come from a measurement and get a tolerance and an
    // upper bound.
    EXPECT_EQ(pp.dblAn1G1Mean, 50);
    EXPECT_EQ(pp.dblAn1G2Mean, 95);
    EXPECT_EQ(d->m_pAnalysisVars->dblAn1CV, 5);
    EXPECT_LT(d->m_pAnalysisVars->dblDipCV, 12.0);
    EXPECT_EQ(d->m_bFitted, 1);
}

TEST_F(DocumentTest, PickedNoiseLimitsAndSearchLimit) {
    auto d = std::make_unique<CTarlonDoc>();
    CTarlonApp& app = TarlonApp();
    // The application object is shared between tests, so the flags are cleared first; a marker
    // found set below was then set by this test.
    std::fill(std::begin(app.m_bPeakMarkerPending), std::end(app.m_bPeakMarkerPending), 0);
    d->m_nEditedParam = -13;
    // The limit is rounded to the nearest channel: 12.6 becomes 13, where cutting off the fraction
    // would give 12.
    d->m_fEditedValue = 12.6f;
    d->ApplyPeakParameter();
    EXPECT_EQ(NoiseRightLow(*d->m_pHistStats), 13);
    EXPECT_EQ(app.m_bPeakMarkerPending[1], 1);
    d->m_nEditedParam = -21;
    d->m_fEditedValue = 40;
    d->ApplyPeakParameter();
    EXPECT_EQ(d->m_pDataVars->SearchLo, 40.0);
    EXPECT_EQ(app.m_bPeakMarkerPending[0], 1);
    d->m_nEditedParam = -99;  // unknown: only the final steps
    d->ApplyPeakParameter();
    EXPECT_EQ(d->m_bFitted, 1);
}

TEST_F(DocumentTest, GateAndRegionWindowsNeverAskToSave) {
    auto d = std::make_unique<CTarlonDoc>();
    d->SetModifiedFlag(true);
    for (int mode : {-1, -2, -3, -4}) {
        d->m_nMode = mode;
        // Set again on every pass, because SaveModified clears it even though it shows no prompt.
        g_bGateResetPending = 1;
        EXPECT_TRUE(d->SaveModified());
        EXPECT_EQ(g_bGateResetPending, 0);
    }
    EXPECT_EQ(boxes.count(), 0u);
}

// The save prompt of a changed analysis: Yes writes the document file and lets the window close;
// No closes without writing; Cancel keeps the window. A Yes whose name dialog is cancelled, or
// whose write fails (the failure is shown), keeps the window and the file as it was.
TEST_F(DocumentTest, SavePromptYesSavesNoClosesCancelKeeps) {
    testsupport::TempDir folder;
    DocumentShellHooks& shell = DocumentShell();
    // The hooks are shared by the whole process, and the lambda below refers to the local variable
    // chosen, so the former set is kept and put back at the end.
    const DocumentShellHooks kept = shell;
    std::string chosen;
    // Returns whatever chosen holds at the time of the call, so each case sets its own result. An
    // empty string stands for a cancelled name dialog.
    shell.chooseDocumentFile = [&](CTarlonDoc&, const std::string&, const std::string&) { return chosen; };
    const std::string path = folder.file("kept.Trln");
    struct Case {
        const char* what;
        int answer;
        bool nameGiven;
        bool writable;
        bool closes;
        bool written;
    };
    const Case cases[] = {
        {"Cancel", kAnswerCancel, true, true, false, false},
        {"No", kAnswerNo, true, true, true, false},
        {"Yes, name dialog cancelled", kAnswerYes, false, true, false, false},
        {"Yes, write fails", kAnswerYes, true, false, false, false},
        {"Yes", kAnswerYes, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what an earlier case may have written, so that the existence check speaks for
        // this case alone.
        std::filesystem::remove(path);
        auto d = std::make_unique<CTarlonDoc>();
        // The gate and region modes -1 to -4 skip the prompt, so a positive mode is needed to
        // reach it.
        d->m_nMode = 1;
        d->SetTitle("kept");
        d->SetModifiedFlag(true);
        chosen = c.nameGiven ? (c.writable ? path : folder.file("no/such/folder/kept.Trln")) : std::string();
        boxes.Answer(c.answer);
        // The record of boxes grows over all the cases, so the count taken before the call is the
        // index of this case's prompt.
        const std::size_t shown = boxes.count();
        EXPECT_EQ(d->SaveModified(), c.closes);
        EXPECT_EQ(boxes.messages().at(shown).text, "Save changes to kept?");
        EXPECT_EQ(std::filesystem::exists(path), c.written);
        if (c.nameGiven && !c.writable && c.answer == kAnswerYes) {
            ASSERT_EQ(boxes.count(), shown + 2);  // the failure is named
            EXPECT_NE(boxes.last().find("Failed to save document."), std::string::npos);
        }
        // Only a completed write clears the flag. After No the window may close, yet the document
        // still counts as modified.
        EXPECT_EQ(d->IsModified(), !c.written);
    }
    shell = kept;
}

TEST_F(DocumentTest, OpeningRefusedWhileParameterSelectionRuns) {
    auto d = std::make_unique<CTarlonDoc>();
    // State 0 makes the open fail with a message, and the refusal itself moves the state on to 1.
    // The last line returns it to -1 because the application object outlives the test.
    TarlonApp().m_nGatingDialogState = 0;
    g_bWatchMode = 0;
    EXPECT_FALSE(d->OnOpenDocument("/data/a.trln"));
    EXPECT_EQ(boxes.last(), "Unable to load this file while histogram selection dialog is processing current file");
    EXPECT_EQ(TarlonApp().m_nGatingDialogState, 1);
    TarlonApp().m_nGatingDialogState = -1;
}

TEST_F(DocumentTest, DocumentFileNameIsTestedWithoutRegardToCase) {
    testsupport::TempDir program;  // nothing is ever written beside the program
    setenv("TARLON_PROGRAM_DIR", program.path().c_str(), 1);
    testsupport::TempDir privateTemp;  // the application's private temporary folder
    platform::SetPrivateTempFolder(privateTemp.path().string());
    std::string loaded;
    // Records the path the document hands to the loader, which shows whether a temporary copy or
    // the user's own file is being read.
    DocumentShell().loadDocumentFile = [&](CTarlonDoc&, const std::string& p) { loaded = p; return true; };
    std::string openedData;
    DocumentShell().openDataFile = [&](const char*, const char* name, const char*) { openedData = name; };
    testsupport::TempDir data;
    testsupport::WriteFileBytes(data.file("SAMPLE.TRLN"), "archive");
    auto d = std::make_unique<CTarlonDoc>();
    EXPECT_TRUE(d->OnOpenDocument(data.file("SAMPLE.TRLN")));
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // begins with the private folder.
    EXPECT_EQ(loaded.rfind(privateTemp.path().string() + "/", 0), 0u) << loaded;
    EXPECT_EQ(testsupport::ReadFileBytes(loaded), "archive");
    // The mask keeps just the permission bits. The copy must be readable and writable by its owner
    // and by nobody else.
    EXPECT_EQ(std::filesystem::status(loaded).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(testsupport::ReadFileBytes(data.file("SAMPLE.TRLN")), "archive");
    EXPECT_TRUE(std::filesystem::is_empty(program.path()));
    EXPECT_EQ(d->m_bOpenedFromFile, 1);
    // The data folder remains the one the user opened from, with a closing slash, although the
    // file was loaded from the temporary copy.
    EXPECT_EQ(std::string(d->m_pDataFileInfo->DataFolder), data.path().string() + "/");
    // A second document of the same file gets a copy of its own; each goes when its document closes.
    std::string second;
    {
        auto twin = std::make_unique<CTarlonDoc>();
        EXPECT_TRUE(twin->OnOpenDocument(data.file("SAMPLE.TRLN")));
        second = loaded;
        EXPECT_NE(second, d->m_strTemporaryCopy);
        EXPECT_TRUE(std::filesystem::exists(second));
    }
    EXPECT_FALSE(std::filesystem::exists(second));
    // Copied out of the document first, because the string is needed after the document has been
    // destroyed.
    const std::string first = d->m_strTemporaryCopy;
    EXPECT_TRUE(std::filesystem::exists(first));
    d.reset();
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::is_empty(privateTemp.path()));
    // Without a private folder the user's file is read where it is (read-only), never copied.
    platform::SetPrivateTempFolder({});
    auto direct = std::make_unique<CTarlonDoc>();
    EXPECT_TRUE(direct->OnOpenDocument(data.file("SAMPLE.TRLN")));
    EXPECT_EQ(loaded, data.file("SAMPLE.TRLN"));
    EXPECT_TRUE(std::filesystem::is_empty(program.path()));
    auto e = std::make_unique<CTarlonDoc>();
    // The ending .trl goes to the data file hook, which gets the bare name, and the document waits
    // in loading mode. The hook reads nothing, so the path need not exist.
    EXPECT_TRUE(e->OnOpenDocument("/data/run/sample.trl"));
    EXPECT_EQ(openedData, "sample.trl");
    EXPECT_EQ(e->m_nMode, kModeLoading);
    EXPECT_EQ(e->m_bNewData, 1);
    // The lambdas refer to locals of this test, so the hooks go back to their defaults before
    // those locals disappear.
    DocumentShell() = DocumentShellHooks{};
    unsetenv("TARLON_PROGRAM_DIR");
}
