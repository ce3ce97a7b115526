// The verdict is kept with each window's fit, through File, Open (type ASCII), the Analyze menu,
// the confidence models and Save / Open Existing Document as a user takes them: a fit asked for
// by hand is judged by the plausibility tests alone whatever another window's AutoFit did, an
// AutoFit's fit keeps AutoFit's rules, and both come back so from their saved files. A file of the
// earlier layout, which holds no verdict, reads as a fit asked for by hand.
#include <gtest/gtest.h>

#include <QMdiArea>

#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/verdict.h"
#include "gatingtest.h"
#include "modeldialogs/2cycledialog.h"
#include "res/commands.h"

namespace {

class KeptVerdict : public gatingtest::FileOpenWithModelDialogs {
protected:
    void SetUp() override {
        FileOpenWithModelDialogs::SetUp();
        // Every file opens in a window of its own beside the others.
        g_bCloseAllPrevAsked = 1;
        g_bCloseAllPrevWindows = 0;
    }

    static std::string Rpe6h() { return std::string(TARLON_SHARED_DATA_DIR) + "/hist/rpe-6h.256.txt"; }

    // The user clicks into the window of `doc`.
    static void Activate(CTarlonDoc& doc) {
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        ASSERT_NE(doc.m_pChildFrame, nullptr);
        frame.MdiArea()->setActiveSubWindow(doc.m_pChildFrame);
        Settle();
        ASSERT_EQ(Active(), &doc);
    }

    // Analyze, 2 Cycle (F10) and the dialog's Fit: the page.
    static std::string FitTwoCyclesByHand(CTarlonDoc& doc) {
        EXPECT_TRUE(Press(cmd::ID_2CYCLE));
        C2CycleDialog* dlg = doc.m_pDlg2Cycle;
        EXPECT_NE(dlg, nullptr);
        if (dlg == nullptr) return {};
        EXPECT_TRUE(dlg->ClickButton(850));
        Settle();
        EXPECT_EQ(doc.m_pStates->states, 8001);
        return PageText(doc);
    }

    // File, Save of the rpe-6h window's analysis, named `as`.
    std::string Save(const std::string& as) { return SaveAs("rpe-6h.256.txt", as); }
};

}  // namespace

// rpe-6h (a diploid RPE culture, most cells in G2/M) fitted with two cycles by hand in one window
// reads a near-tetraploid population (by the plausibility tests its second cycle has an S phase and
// a G2 of its own); AutoFit of the same file in a second window reads one diploid population with
// the tetraploid note. Shift+F4 back in the first window shows its +Aggregates model judged as the
// hand fit it is, as it did before the other window's F7, and so does its saved file opened again;
// the AutoFit window's saved file keeps AutoFit's verdict after the hand fit. Before, the verdict
// was one value for the whole program: after the F7 elsewhere, Shift+F4 on the unchanged hand fit
// read "A DNA-tetraploid population cannot be excluded." with another %S and grade.
TEST_F(KeptVerdict, EachWindowKeepsTheVerdictOfItsOwnFit) {
    Open(Rpe6h(), "ASCII (*)");
    CTarlonDoc* byHand = Active();
    ASSERT_NE(byHand, nullptr) << boxes.last();
    const std::string handPage = FitTwoCyclesByHand(*byHand);
    EXPECT_NE(handPage.find("A near-tetraploid aneuploid DNA content is observed."), std::string::npos) << handPage;
    ASSERT_TRUE(Press(cmd::ID_CONFIDENCE_1 + 3));
    const std::string handShiftF4 = PageText(*byHand);
    ASSERT_FALSE(handShiftF4.empty());
    EXPECT_EQ(handShiftF4.find("cannot be excluded"), std::string::npos) << handShiftF4;

    // The same file in a second window, and F7 there.
    Open(Rpe6h(), "ASCII (*)");
    CTarlonDoc* automatic = Active();
    ASSERT_NE(automatic, nullptr);
    ASSERT_NE(automatic, byHand);
    ASSERT_TRUE(PressAutoFit());
    const std::string autoPage = PageText(*automatic);
    EXPECT_NE(autoPage.find("A DNA-tetraploid population cannot be excluded."), std::string::npos) << autoPage;
    const std::string autoFile = Save("autofit.Trln");

    // Back in the first window: its page unchanged, and Shift+F4 reads as it read before.
    Activate(*byHand);
    EXPECT_EQ(PageText(*byHand), handShiftF4);
    ASSERT_TRUE(Press(cmd::ID_CONFIDENCE_1 + 3));
    EXPECT_EQ(PageText(*byHand), handShiftF4);
    const std::string handFile = Save("byhand.Trln");

    // Its saved file opened again (after the AutoFit window had the engine last), and Shift+F4.
    Activate(*automatic);
    ASSERT_TRUE(Press(cmd::ID_CONFIDENCE_1 + 3));
    CTarlonDoc* reopenedHand = Reopen(handFile);
    ASSERT_NE(reopenedHand, nullptr) << boxes.last();
    EXPECT_FALSE(reopenedHand->m_pFitVerdict->automatic);
    EXPECT_EQ(PageText(*reopenedHand), handShiftF4);
    ASSERT_TRUE(Press(cmd::ID_CONFIDENCE_1 + 3));
    EXPECT_EQ(PageText(*reopenedHand), handShiftF4);

    // The AutoFit window's file, opened after the hand fit had the engine last, keeps AutoFit's.
    CTarlonDoc* reopenedAuto = Reopen(autoFile);
    ASSERT_NE(reopenedAuto, nullptr) << boxes.last();
    EXPECT_TRUE(reopenedAuto->m_pFitVerdict->automatic);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A document file of the earlier layout ends at its item list: it opens, and its fit is judged as
// a fit asked for by hand. A verdict part cut short is a damaged file: refused with a message that
// names it, no window opened.
TEST_F(KeptVerdict, AFileWithoutAVerdictOpensAsAFitByHand) {
    Open(Rpe6h(), "ASCII (*)");
    ASSERT_NE(Active(), nullptr) << boxes.last();
    ASSERT_TRUE(PressAutoFit());
    const std::string saved = Save("autofit.Trln");
    const std::string bytes = gatingtest::ReadFileBytes(saved);
    // The verdict part: its mark, its length and 44 bytes of values.
    constexpr std::size_t kPart = 8 + 44;
    ASSERT_GT(bytes.size(), kPart);
    ASSERT_EQ(bytes.substr(bytes.size() - kPart, 4), "VRDT");

    const std::string older = trln + "/older.Trln";
    gatingtest::WriteFileBytes(older, bytes.substr(0, bytes.size() - kPart));
    CTarlonDoc* doc = Reopen(older);
    ASSERT_NE(doc, nullptr) << boxes.last();
    EXPECT_FALSE(doc->m_pFitVerdict->automatic);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    const std::size_t windows = Windows();

    const std::string damaged = trln + "/damaged.Trln";
    gatingtest::WriteFileBytes(damaged, bytes.substr(0, bytes.size() - 10));
    EXPECT_EQ(Reopen(damaged), nullptr);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("damaged.Trln"), std::string::npos) << boxes.last();
    EXPECT_EQ(Windows(), windows);
}
