// The automatic verdict as the user meets it, through File, Open (type ASCII) and the Analyze
// menu. A fit the user chooses by hand (2 Cycle, F10, and its dialog's Fit) is judged by the
// plausibility tests alone: no automatic rule folds or renames its populations, while AutoFit of
// the same counts gives its own verdict.
#include <gtest/gtest.h>

#include <string>

#include "app/appglobals.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "gatingtest.h"
#include "modeldialogs/2cycledialog.h"
#include "res/commands.h"
#include "support/realshaped.h"
#include "support/synthhist.h"

namespace {

class OneVerdict : public gatingtest::FileOpenWithModelDialogs {
protected:
    // Analyze, 2 Cycle (F10) and the dialog's Fit, as the user fits two cycles by hand: the page.
    static std::string FitTwoCyclesByHand(CTarlonDoc& doc) {
        EXPECT_TRUE(doc.OnCmdMsg(cmd::ID_2CYCLE));
        C2CycleDialog* dlg = doc.m_pDlg2Cycle;
        EXPECT_NE(dlg, nullptr);
        if (dlg == nullptr) return {};
        EXPECT_TRUE(dlg->ClickButton(850));
        return PageText(doc);
    }
};

// The real RPE culture 6 h after release (a diploid line, most cells in G2/M, their doublets at
// 8C) fitted with two cycles by hand puts the second cycle on the G2/M peak (D.I. 1.93) with an S
// phase and a G2 of its own (7 % and 10 % of its cells): by the plausibility tests that is a
// near-tetraploid population, and the page says so. Before, the sample's-own-doublets rule of
// AutoFit also judged the hand fit and read the peak as taken for the diploid G2. AutoFit of the
// same file, opened again, still reads one diploid population with the tetraploid note.
TEST_F(OneVerdict, ATwoCycleFitByHandIsJudgedByThePlausibilityTestsAlone) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    for (const char* name : {"rpe-6h.256.txt", "rpe-6h.1024.txt"}) {
        SCOPED_TRACE(name);
        Open(std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + name, "ASCII (*)");
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr) << boxes.last();
        const std::string byHand = FitTwoCyclesByHand(*doc);
        EXPECT_EQ(doc->m_pStates->states, 8001);
        EXPECT_NEAR(doc->m_pPeakParams->dblAn1G1Mean / doc->m_pPeakParams->dblDipG1Mean, 1.93, 0.02) << byHand;
        EXPECT_NE(byHand.find("A near-tetraploid aneuploid DNA content is observed."), std::string::npos) << byHand;
        EXPECT_EQ(byHand.find("is taken as diploid G2."), std::string::npos) << byHand;

        // The same file opened again in a window of its own, and F7.
        Open(std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + name, "ASCII (*)");
        doc = Active();
        ASSERT_NE(doc, nullptr) << boxes.last();
        ASSERT_TRUE(PressAutoFit());
        const std::string automatic = PageText(*doc);
        EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'N') << automatic;
        EXPECT_NE(automatic.find("A DNA-tetraploid population cannot be excluded."), std::string::npos) << automatic;
        EXPECT_EQ(automatic.find("aneuploid DNA content"), std::string::npos) << automatic;
    }
}

// A one-population diploid with a right tail of 1.5 SDs, CV 7 %, 15 % aggregates and 40 % debris:
// detection takes its doublets' hump beside the G2 for a population, which the run folds into the
// diploid G2. The one cycle that follows misses its 4C peak there, and before, that same peak
// was tried again as a population, folded again, and the fit ended "The fit failed: peak wider
// than 25% CV.". Now the place the run folded a population at is not tried again: one diploid
// population, with the tetraploid note its G2 peak (a quarter of the cells) calls for.
TEST_F(OneVerdict, APopulationFoldedIntoTheDiploidG2IsNotTriedThereAgain) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    testsupport::HistogramSpec shape;
    shape.totalEvents = 20000;
    shape.debrisFraction = 0.4;
    shape.aggregateFraction = 0.15;
    shape.tripletShare = 0.1;
    shape.seed = 2214;
    shape.populations = {testsupport::Population{.g1Mean = 53, .cv = 7, .pctG1 = 50, .pctS = 30, .pctG2 = 20, .peaks = {.tailSDs = 1.5}}};
    const std::string path = tmp.file("tailed-diploid.txt");
    testsupport::WriteCountFile(testsupport::MakeHistogram(shape).counts, path);
    Open(path, "ASCII (*)");
    CTarlonDoc* doc = Active();
    ASSERT_NE(doc, nullptr) << boxes.last();
    ASSERT_TRUE(PressAutoFit());
    const std::string page = PageText(*doc);
    EXPECT_EQ(doc->m_pStates->states, 8001) << page;
    EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'N') << page;
    EXPECT_NEAR(doc->m_pPeakParams->dblDipG1Mean, 53, 53 * 0.15) << page;  // the tail moves the mean up
    EXPECT_EQ(page.find("The fit failed"), std::string::npos) << page;
    EXPECT_EQ(page.find("aneuploid DNA content"), std::string::npos) << page;
}

}  // namespace
