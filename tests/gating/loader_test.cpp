// The data-file loader's guards and names, the close-previous-windows question, the placeholder
// window of a data file opened as a document, and a list-mode file of another parameter count.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "gatingtest.h"
#include "support/fcswriter.h"

using gatingtest::FileOpen;
using gatingtest::kData;

namespace {

// A one-parameter histogram file of a single peak.
std::string WriteHistogramFile(const std::string& path) {
    return testsupport::WriteFcs(path, testsupport::OnePeakHistogramSpec(50, 800, 3));
}

// Answers the close-previous-windows question once it is shown (after the open dialog): ticks
// "Close All Previous Windows" and proceeds.
void AnswerCloseQuestion() {
    QTimer::singleShot(10, [] {
        auto* dlg = dynamic_cast<platform::CTableDialog*>(QApplication::activeModalWidget());
        if (dlg == nullptr || dlg->windowTitle() != QStringLiteral("Close All Previous Windows Dialog")) {
            AnswerCloseQuestion();
            return;
        }
        EXPECT_FALSE(dlg->GetDlgItem(780)->isEnabled());
        dlg->ClickButton(862);
        EXPECT_TRUE(dlg->GetDlgItem(780)->isEnabled());
        dlg->ClickButton(platform::IDOK);
    });
}

TEST(Loader, MemoryCheckDividesByTheFilesRead) {
    struct Case {
        std::uint64_t initial, now;
        int batchIndex;
        bool low;
    };
    const Case cases[] = {
        {1000, 400, -1, true},   // before the first file of a batch (index -1): one file took 600
        {1000, 900, -1, false},  // one file took 100, 900 left
        {1000, 400, 1, true},    // two files took 300 each: 400 left is less than five more
        {1000, 700, 2, false},   // three files took 100 each
        {1000, 1000, -1, false}, // nothing taken
        {1000, 1200, 3, false},  // more memory than at the start
        {1000, 0, 0, false},     // the status could not be read
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryTooLowForMoreFiles(c.initial, c.now, c.batchIndex), c.low) << c.now << " " << c.batchIndex;
}

TEST_F(FileOpen, DocumentNamesAreCleanedAndNumberedWhileTaken) {
    CTarlonApp& app = TarlonApp();
    const char* expected[] = {"Gate_1xFL2divFL3.Trln", "Gate_1xFL2divFL3.0.Trln", "Gate_1xFL2divFL3.1.Trln"};
    for (const char* name : expected) {
        ASSERT_EQ(app.MakeUniqueDocumentName("Gate 1*FL2/FL3"), 1);
        EXPECT_EQ(app.m_strCurrentFile, name);
        std::ofstream(trln + "/" + app.m_strCurrentFile) << "x";
    }
    // Nothing is written by the name maker itself, and a name from outside stays in its folder.
    app.MakeUniqueDocumentName("../up\\name");
    EXPECT_EQ(app.m_strCurrentFile, "..divup_name.Trln");
}

TEST_F(FileOpen, TheCloseQuestionIsAskedOnceAndClosesThePreviousWindows) {
    Open(WriteHistogramFile(tmp.file("first.fcs")));
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    // The second file asks; the user ticks "Close All Previous Windows" and proceeds.
    AnswerCloseQuestion();
    Open(WriteHistogramFile(tmp.file("a long short name here.fcs")));
    EXPECT_EQ(g_bCloseAllPrevWindows, 1);
    EXPECT_EQ(g_bCloseAllPrevAsked, 1);
    ASSERT_EQ(Windows(), 1u);
    EXPECT_EQ(Active()->GetTitle(), "a_long_short_name_here.fcs.Trln");
    // A short name is kept to its 13 characters.
    EXPECT_STREQ(Active()->m_szShortName, "a long short ");
    // The third file is not asked about again.
    Open(WriteHistogramFile(tmp.file("third.fcs")));
    EXPECT_EQ(Windows(), 1u);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

TEST_F(FileOpen, ADataFileOpenedAsADocumentLeavesOnePlaceholderThatTheIdlePassCloses) {
    CTarlonApp& app = TarlonApp();
    const std::string path = WriteHistogramFile(tmp.file("dropped.fcs"));
    // The framework's open makes a document before it knows what the file holds.
    app.OnFileNew();
    CTarlonDoc* placeholder = Active();
    ASSERT_NE(placeholder, nullptr);
    ASSERT_TRUE(placeholder->OnOpenDocument(path));
    EXPECT_EQ(placeholder->m_nMode, kModeLoading);
    ASSERT_EQ(Windows(), 2u);
    EXPECT_EQ(Active()->m_nMode, kModeDnaHistogram);
    app.OnIdle(0);
    Settle();
    EXPECT_EQ(Windows(), 1u);
    EXPECT_EQ(Active()->m_nMode, kModeDnaHistogram);
    EXPECT_EQ(app.m_nDocuments, 1);
    EXPECT_EQ(app.ClosePlaceholderWindow(), 0);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

TEST_F(FileOpen, AListModeFileOfAnotherParameterCountStartsFromEmptyGating) {
    Open(kData + "dna/188-15.LMD");
    ASSERT_NE(g_pParamSelDlg, nullptr);
    const int slot = Slot("FL3 INT LIN");
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + slot));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    ASSERT_EQ(g_pParamSelDlg, nullptr);
    EXPECT_EQ(g_bGatingDefined, 1);
    cSoftParams_Saved.Defined[2] = 1;

    g_bCloseAllPrevAsked = 1;
    boxes.clear();
    Open(kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    // Chosen in the open dialog, where the reset can be asked for: reset without a word.
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(cSoftParams_Saved.Defined[2], 0);
    EXPECT_EQ(cSoftParams_Saved.Term1Param[2], -1);
    EXPECT_EQ(cGateCounters_Saved.DnaCount, 0);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();

    // Opened another way (dropped on the main window), the reset is said.
    boxes.clear();
    DropOnMainWindow(kData + "dna/188-15.LMD");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_EQ(boxes.last(), "ListMode Type Mismatch!.  Protocol will be reset.");
    EXPECT_TRUE(std::all_of(std::begin(g_DnaFrames), std::end(g_DnaFrames), [](const auto& f) { return f == nullptr; }));
}

TEST_F(FileOpen, ACorrelatedTwoParameterFileBecomesAMapDocumentWithItsAxes) {
    testsupport::FcsLayout layout;
    layout.mode = 'C';
    layout.params = {{"FL1-H", 16, 64}, {"FL3-A", 16, 64}};
    layout.map.assign(64 * 64, 1);
    layout.map[20 * 64 + 30] = 50;
    Open(testsupport::WriteFcs(tmp.file("map.fcs"), layout));
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    CTarlonDoc* doc = Active();
    EXPECT_EQ(doc->m_nMode, kMode2PGate);
    EXPECT_STREQ(doc->m_szXAxisTitle, "FL1-H");
    EXPECT_STREQ(doc->m_szYAxisTitle, "FL3-A");
    EXPECT_EQ(g_pParamSelDlg, nullptr);
}

}  // namespace
