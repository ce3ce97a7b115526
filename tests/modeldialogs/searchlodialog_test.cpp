// The G1 search dialog on a generated histogram whose tallest low peak is debris-like clutter
// below the G0/G1 peak: the limit it sets decides which peak the engine's detection takes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/searchlodialog.h"
#include "platform/messagebox.h"
#include "res/commands.h"

#include "modeldialogtest.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Population;

constexpr int kEdit = CSearchLoDialog::IDC_CHANNEL;

class SearchLoDialogTest : public testsupport::ModelDialogTest {
protected:
    void SetUp() override {
        ModelDialogTest::SetUp();
        MakeDocument();
    }
    void TearDown() override { doc.reset(); }

    void MakeDocument() {
        doc.reset();
        // A cycle at channel 100 and, at channel 40, a taller narrow peak of fragments.
        HistogramSpec shape;
        shape.totalEvents = 30000;
        shape.populations = {Population{100.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.added = testsupport::AddedPeak{40.0, 3.0, 0.45};
        shape.seed = 3;
        doc = DocumentHolding(testsupport::MakeHistogram(shape));
        dlg = doc->m_pDlgSearchLo;
    }

    void OpenWithFraction(double fraction) {
        doc->m_pDataVars->SearchLo = fraction;
        ASSERT_TRUE(doc->OnCmdMsg(cmd::ID_SEARCH_G1));
        ASSERT_TRUE(dlg->HasWindow());
    }
    float Last() const { return static_cast<float>(doc->m_pPeakParams->iLastChannel); }

    platform::ScriptedMessageBoxes boxes;
    std::unique_ptr<CTarlonDoc> doc;
    CSearchLoDialog* dlg = nullptr;
};

}  // namespace

// The limit shows in channels; OK stores it as a fraction of the range and runs the peak search
// again, which now finds the G0/G1 peak above the limit instead of the clutter below it.
TEST_F(SearchLoDialogTest, OkStoresTheFractionAndSearchesAgain) {
    OpenWithFraction(0.1);
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_G1_SEARCH);
    EXPECT_FLOAT_EQ(dlg->GetDlgItemText(kEdit).toFloat(), static_cast<float>(Last() * 0.1));
    doc->On1Cycle();
    const double before = doc->m_pPeakParams->dblDipG1Mean;
    doc->m_pDlg1Cycle->ClickButton(platform::IDCANCEL);
    EXPECT_NEAR(before, 40.0, 3.0);

    OpenWithFraction(0.1);
    dlg->TypeInto(kEdit, "64");
    ASSERT_TRUE(dlg->ClickButton(platform::IDOK));
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_FALSE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_NONE);
    EXPECT_DOUBLE_EQ(doc->m_pDataVars->SearchLo, 64.0 / Last());
    EXPECT_NEAR(doc->m_pPeakParams->dblDipG1Mean, 100.0, 3.0);
}

// What a pick, Cancel and a refused OK leave behind.
TEST_F(SearchLoDialogTest, PicksCancelAndRefusals) {
    struct Case {
        const char* name;
        float pick;      // channel clicked; negative: no pick
        bool fromLast;   // the pick is the range's last channel plus `pick`
        const char* typed;
        bool emptyRange;
        int button;
        const char* message;  // empty: none
        bool stillOpen;
        double searchLo;  // the fraction left in the document (negative: pick / last)
    };
    const Case cases[] = {
        {"pick on the last channel, OK", 0.0f, true, nullptr, false, platform::IDOK, "", false, 1.0},
        {"pick past the last channel", 1.0f, true, nullptr, false, 0, "G1 Mean Can Not be Out of Data range!", true, 0.2},
        {"pick, then Cancel", 70.0f, false, nullptr, false, platform::IDCANCEL, "", false, 0.2},
        {"typed beyond 1024", -1.0f, false, "2000", false, platform::IDOK, "Please enter a number between 0 and 1024.",
         true, 0.2},
        {"no analysis range", -1.0f, false, "64", true, platform::IDOK,
         "The G1 search limit cannot be set: this document has no analysis range.", true, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDocument();
        boxes.clear();
        OpenWithFraction(0.2);
        const int16_t state = doc->m_pStates->states;
        const QString shown = dlg->GetDlgItemText(kEdit);
        if (c.pick >= 0.0f) {
            ASSERT_TRUE(dlg->ClickButton(CSearchLoDialog::IDC_SEARCH_FOR_G1));
            ASSERT_EQ(doc->m_nEditedParam, PARAM_G1_SEARCH);
            ClickAt(*doc, *dlg, (c.fromLast ? Last() : 0.0f) + c.pick);
        }
        if (c.typed) dlg->TypeInto(kEdit, c.typed);
        if (c.emptyRange) doc->m_pPeakParams->iLastChannel = 0;
        if (c.button) dlg->ClickButton(c.button);

        EXPECT_EQ(boxes.messages().empty() ? std::string() : boxes.last(), c.message);
        EXPECT_EQ(dlg->HasWindow(), c.stillOpen);
        EXPECT_DOUBLE_EQ(doc->m_pDataVars->SearchLo, c.searchLo);
        EXPECT_EQ(doc->m_nEditedParam, 0);
        if (c.stillOpen) {
            // Nothing was run, and a refused pick leaves the box as it was.
            EXPECT_EQ(doc->m_pStates->states, state);
            if (c.pick >= 0.0f) {
                EXPECT_EQ(dlg->GetDlgItemText(kEdit), shown);
            }
        }
    }
}
