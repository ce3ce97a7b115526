// The Parameter Selection window's slots and lists, the DNA-window list, the gate string and
// the software parameters, on a real list-mode file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <string>
#include <vector>

#include "gatingtest.h"

using gatingtest::combo;
using gatingtest::ParamSelOpen;

namespace {

class GateWindows : public ParamSelOpen {
protected:
    static std::vector<int> DnaList() {
        std::vector<int> list;
        for (int i = 1; i <= cGateCounters_Saved.DnaCount; ++i) list.push_back(cInputDescriptor_Saved.DnaParamList(i));
        return list;
    }
};

TEST_F(GateWindows, DnaListHoldsOneEntryPerWindowAndClosingDropsOnlyItsOwn) {
    // Windows of slots 5, 1 and 8: the list reads their parameters, 1-based.
    for (int slot : {5, 1, 8}) ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + slot));
    EXPECT_EQ(DnaList(), (std::vector<int>{6, 2, 9}));
    // Opening slot 1 again (re-checking after a refresh) adds no second entry.
    Dlg().OpenDnaWindow(1, -1, psel::kToDna + 1);
    EXPECT_EQ(DnaList(), (std::vector<int>{6, 2, 9}));
    EXPECT_EQ(Windows(), 3u);
    // Unchecking slot 5 drops its entry only.
    ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + 5));
    EXPECT_EQ(DnaList(), (std::vector<int>{2, 9}));
    EXPECT_EQ(g_DnaFrames[5], nullptr);
    // Closing the window of slot 8 by its frame drops its entry and unchecks its box.
    g_DnaFrames[8]->close();
    Settle();
    EXPECT_EQ(DnaList(), (std::vector<int>{2}));
    EXPECT_EQ(g_DnaFrames[8], nullptr);
    EXPECT_FALSE(Dlg().IsDlgButtonChecked(psel::kToDna + 8));
    EXPECT_EQ(Windows(), 1u);
    // A stale count never lets the list pass its 17 entries.
    cGateCounters_Saved.DnaCount = 17;
    Dlg().OpenDnaWindow(3, -1, psel::kToDna + 3);
    EXPECT_LE(cGateCounters_Saved.DnaCount, 17);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

TEST_F(GateWindows, ParametersOfSlotsAndCombos) {
    struct Case {
        int slot;
        int answer;
    };
    for (const Case& c : {Case{3, 3}, Case{14, 37}, Case{12, 35}, Case{16, 39}}) EXPECT_EQ(Dlg().ActualDropdown(c.slot), c.answer) << c.slot;
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Dlg().ActualDropdown(17), -999);
    EXPECT_EQ(boxes.last(), "Bad actual_dropdown");
    const int n = cInputFlags_Saved.NumParameters;
    EXPECT_EQ(CMDIDialog::ChoiceParameter(2), 2);
    EXPECT_EQ(CMDIDialog::ChoiceParameter(n + 1), 36);
    EXPECT_EQ(CMDIDialog::ChoiceParameter(-1), -1);
    // An X choice naming an undefined software parameter opens nothing.
    boxes.clear();
    Dlg().OpenGate2PWindow(0, n + 1, 2, psel::kGate2P);
    EXPECT_EQ(boxes.last(), "Please choose proper X and Y parameters.");
    EXPECT_FALSE(Dlg().IsDlgButtonChecked(psel::kGate2P));
    EXPECT_EQ(Windows(), 0u);
}

TEST_F(GateWindows, GateWindowsAreTitledByTheirGateAndLinkToTheCheckedOnes) {
    const int fl3 = Slot("FL3 INT LIN");
    ASSERT_GE(fl3, 0);
    ASSERT_TRUE(Dlg().ClickButton(psel::kGate1P + 0));
    ASSERT_NE(g_Gate1PFrames[0], nullptr);
    auto* gate0 = dynamic_cast<CTarlonDoc*>(g_Gate1PFrames[0]->GetActiveDocument());
    EXPECT_EQ(gate0->m_nMode, kMode1PGate);
    EXPECT_EQ(gate0->GetTitle(), "Gate#1::188-15.LMD:FS INT LIN");
    EXPECT_GT(gate0->m_pHistData->HistTotal, 10000);
    // A 2P window opened while gate 0 is checked (no range drawn yet) is gated by it, passing all.
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kXParam + 2, 0));
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kYParam + 2, fl3));
    ASSERT_TRUE(Dlg().ClickButton(psel::kGate2P + 2));
    ASSERT_NE(g_Gate2PFrames[2], nullptr) << boxes.last();
    auto* map = dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[2]->GetActiveDocument());
    EXPECT_EQ(map->m_nGateLinks[0], 1);
    EXPECT_EQ(map->m_nGateLinks[17], 1);
    EXPECT_EQ(map->m_nGateLinks[39 + 2], 0);  // never gated by itself
    EXPECT_EQ(g_Gate2PLinks[2][0], 1);
    EXPECT_EQ(map->GetTitle(), "Gate#2::188-15.LMD:(FS INT LIN.vs.FL3 INT LIN)");
    EXPECT_GT(map->m_pHistData->HistTotal, 10000);
    EXPECT_FALSE(Dlg().GetDlgItem(psel::kXParam + 2)->isEnabled());
    // Unchecking gate 0 closes its window and drops it from the map's links.
    ASSERT_TRUE(Dlg().ClickButton(psel::kGate1P + 0));
    Settle();
    EXPECT_EQ(g_Gate1PFrames[0], nullptr);
    EXPECT_EQ(map->m_nGateLinks[0], 0);
}

TEST_F(GateWindows, TheGateStringIsCutToItsField) {
    // Long parameter names on every row: the string ends inside its 260 characters.
    for (int p = 0; p < cInputFlags_Saved.NumParameters; ++p) {
        std::string name(200, 'A' + p);
        TextCopy(cInputDescriptor_Saved.ParameterName[p], name);
        Dlg().CheckDlgButton(psel::kGate1P + p, true);
    }
    Dlg().BuildGateString();
    const std::string text(TextView(g_szGateString));
    EXPECT_LT(text.size(), 260u);
    EXPECT_EQ(text.substr(0, 4), "/AAA");
    // A gate window's text field is cut the same way.
    ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + 1));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

TEST_F(GateWindows, ASoftwareParameterIsDefinedGatedAndSentToDnaAsParameter36) {
    const int fl3 = Slot("FL3 INT LIN");
    ASSERT_GE(fl3, 0);
    // TERM1 alone: 1 * FL3 (linear).
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kTerm1Param, fl3));
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kOperator, 4));
    EXPECT_FALSE(Dlg().GetDlgItem(psel::kTerm2Const)->isEnabled());
    EXPECT_FALSE(Dlg().GetDlgItem(psel::kGate1P + 12)->isEnabled());
    ASSERT_TRUE(Dlg().ClickButton(psel::kDefine));
    ASSERT_EQ(cSoftParams_Saved.Defined[0], 1) << boxes.last();
    EXPECT_TRUE(Dlg().GetDlgItem(psel::kToDna + 12)->isEnabled());
    const int n = cInputFlags_Saved.NumParameters;
    EXPECT_FALSE(combo(Dlg(), psel::kXParam)->itemText(n).isEmpty());
    // Its DNA window reads parameter 36 (the first software parameter, 1-based), not slot 13.
    ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + 12));
    EXPECT_EQ(DnaList(), (std::vector<int>{36}));
    EXPECT_EQ(Dlg().DnaEntrySlots()[0], 12);
    auto* doc = dynamic_cast<CTarlonDoc*>(g_DnaFrames[12]->GetActiveDocument());
    EXPECT_GT(doc->m_pHistData->HistTotal, 10000);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

TEST_F(GateWindows, OperatorChoicesSuggestAConstantAndCancelIsRefusedInABatch) {
    // An operator with the TERM1 constant at 1 makes it 150 without a word.
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kOperator + 1, 0));
    EXPECT_EQ(Dlg().m_fTerm1Const[1], 150.0f);
    EXPECT_EQ(boxes.count(), 0u);
    qobject_cast<QLineEdit*>(Dlg().GetDlgItem(psel::kTerm1Const + 1))->setText(QStringLiteral("5"));
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kOperator + 1, 2));
    EXPECT_EQ(boxes.last(), "Warning: The x_constant of (5) might be too small for this operation! (150 is suggested)");
    // A definition without its TERM2 parameter says so and checks nothing.
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kTerm1Param + 1, 1));
    ASSERT_TRUE(Dlg().ClickButton(psel::kDefine + 1));
    EXPECT_EQ(boxes.last(), "Please define proper Term1 and Term2 software parameters.");
    EXPECT_EQ(cSoftParams_Saved.Defined[1], 0);

    TarlonApp().m_nBatchMode = 1;
    ASSERT_TRUE(Dlg().ClickButton(platform::IDCANCEL));
    EXPECT_EQ(boxes.last(), "Gating information is needed in batch processing.  Cancel aborted!");
    EXPECT_NE(g_pParamSelDlg, nullptr);
    TarlonApp().m_nBatchMode = 0;
    // Outside a batch Cancel closes the window and its windows and frees the events.
    ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + 2));
    ASSERT_TRUE(Dlg().ClickButton(platform::IDCANCEL));
    Settle();
    EXPECT_EQ(g_pParamSelDlg, nullptr);
    EXPECT_EQ(Windows(), 0u);
    EXPECT_EQ(EventStoreFilled, 0);
    EXPECT_EQ(TarlonApp().m_nGatingDialogState, -1);
}

}  // namespace
