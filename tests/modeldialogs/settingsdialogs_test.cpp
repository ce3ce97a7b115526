// The modal settings dialogs of the model comparison (model characteristics, confidence logic)
// and the close-previous-windows question, driven by control id while they run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <functional>
#include <string>

#include "app/appglobals.h"
#include "app/closeallprevwindows.h"
#include "app/tarlonapp.h"
#include "engine/blocks.h"
#include "modeldialogs/confidence.h"
#include "modeldialogs/defmodeldialog.h"
#include "platform/messagebox.h"

#include "modeldialogtest.h"

namespace {

// Runs a modal dialog, handing it to `drive` once its loop runs; the dialog's result.
template <class Dialog>
int RunModal(Dialog& dlg, const std::function<void(Dialog&)>& drive) {
    QTimer::singleShot(0, [&dlg, drive] {
        drive(dlg);
        // A dialog the drive left open is closed so the test goes on.
        if (dlg.HasWindow()) dlg.done(platform::IDCANCEL);
    });
    return dlg.DoModal();
}

class SettingsDialogTest : public testsupport::ModelDialogTest {
protected:
    void SetUp() override {
        ModelDialogTest::SetUp();
        savedTable = g_ModelCharacteristics;
        savedLogic = cConfidenceLogic_Saved;
        savedEngineLogic = cConfidenceLogic;
        savedType = g_cAggregateType;
    }
    void TearDown() override {
        g_ModelCharacteristics = savedTable;
        cConfidenceLogic_Saved = savedLogic;
        cConfidenceLogic = savedEngineLogic;
        g_cAggregateType = savedType;
        g_BatchIndex = 0;
    }

    static void SetSlot(int slot, const char* letters, int order, const char* name) {
        ModelCharacteristicsTable& t = g_ModelCharacteristics;
        const int i = slot - 1;
        t.G2CV[i] = letters[0];
        t.AnCV[i] = letters[1];
        t.G2G1[i] = letters[2];
        t.AddedCV[i] = letters[3];
        t.BkgRefit[i] = letters[4];
        t.Aggregates[i] = letters[5];
        t.Sliced[i] = letters[6];
        t.SOrder[i] = static_cast<int16_t>(order);
        std::memset(t.Name[i], 0, 16);
        std::strncpy(t.Name[i], name, 15);
    }

    platform::ScriptedMessageBoxes boxes;
    ModelCharacteristicsTable savedTable{};
    ConfidenceLogic savedLogic{}, savedEngineLogic{};
    char savedType = 'Y';
};

}  // namespace

// A change of any characteristic names the model by its code text; OK stores the slot's letters,
// order and name; Cancel asks first and then changes nothing.
TEST_F(SettingsDialogTest, ModelCharacteristicsNameAndStoreTheSlot) {
    struct Case {
        const char* name;
        int slot;
        const char* letters;
        int order;
        char aggregateType;
        std::function<void(CDefModelDialog&)> change;
        const char* shownName;
        bool nameEditable;
    };
    const Case cases[] = {
        {"refit background toggled twice", 4, "NNCNYYY", 0, 'S',
         [](CDefModelDialog& d) {
             d.ClickButton(CDefModelDialog::IDC_REFIT_BACKGROUND);
             d.ClickButton(CDefModelDialog::IDC_REFIT_BACKGROUND);
         },
         "SL CS G21 S0", true},
        {"order of S 2 on model #1", 1, "NNNNYNY", 0, 'Y',
         [](CDefModelDialog& d) { d.ChooseListItem(CDefModelDialog::IDC_ORDER_OF_S, 2); }, "SL S2", false},
        {"everything on, not sliced", 3, "NNANYNY", 1, 'S',
         [](CDefModelDialog& d) {
             d.ClickButton(CDefModelDialog::IDC_SLICED);
             d.ClickButton(CDefModelDialog::IDC_AGGREGATES);
             d.ClickButton(CDefModelDialog::IDC_G1CV_EQ_G2CV);
             d.ChooseListItem(CDefModelDialog::IDC_ORDER_OF_S, 2);
         },
         "EX CS CV G21 S2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSlot(c.slot, c.letters, c.order, "Stored name");
        g_cAggregateType = c.aggregateType;
        TarlonApp().m_nEditModel = c.slot;
        CDefModelDialog dlg;
        std::string shown;
        bool editable = false;
        const int result = RunModal<CDefModelDialog>(dlg, [&](CDefModelDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(CDefModelDialog::IDC_NAME).toStdString(), "Stored name");
            c.change(d);
            shown = d.GetDlgItemText(CDefModelDialog::IDC_NAME).toStdString();
            editable = d.GetDlgItem(CDefModelDialog::IDC_NAME)->isEnabled();
            d.ClickButton(platform::IDOK);
        });
        EXPECT_EQ(result, platform::IDOK);
        EXPECT_EQ(shown, c.shownName);
        EXPECT_EQ(editable, c.nameEditable);
        const int i = c.slot - 1;
        EXPECT_STREQ(g_ModelCharacteristics.Name[i], c.shownName);
        EXPECT_EQ(g_ModelCharacteristics.BkgRefit[i], c.letters[4]);
    }
    // Slot 3 after the last case: the letters and order the dialog showed.
    const ModelCharacteristicsTable& t = g_ModelCharacteristics;
    EXPECT_EQ(t.Sliced[2], 'N');
    EXPECT_EQ(t.Aggregates[2], 'S');
    EXPECT_EQ(t.G2CV[2], 'Y');
    EXPECT_EQ(t.G2G1[2], 'A');
    EXPECT_EQ(t.SOrder[2], 2);

    // Cancel: "No" keeps the dialog open, "Yes" leaves without a change.
    SetSlot(2, "NNNNYNY", 0, "Sliced Bkgd");
    const ModelCharacteristicsTable before = g_ModelCharacteristics;
    TarlonApp().m_nEditModel = 2;
    boxes.Answer(kAnswerNo);
    boxes.Answer(kAnswerYes);
    CDefModelDialog dlg;
    bool openAfterNo = false;
    const int result = RunModal<CDefModelDialog>(dlg, [&](CDefModelDialog& d) {
        d.ClickButton(CDefModelDialog::IDC_SLICED);
        d.ClickButton(platform::IDCANCEL);
        openAfterNo = d.HasWindow();
        d.ClickButton(platform::IDCANCEL);
    });
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_EQ(boxes.last(), "Exit without change?");
    EXPECT_EQ(std::memcmp(&before, &g_ModelCharacteristics, sizeof before), 0);
}

// A model's name field holds 15 bytes: a name typed with accented letters is kept up to the last
// whole character that fits, never with half a character (which would read as other letters).
TEST_F(SettingsDialogTest, AModelNameIsCutAtAWholeCharacter) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"Agrégats très lourds", "Agrégats très"},
        {"Agrégats tréé", "Agrégats tré"},
        {"Aggregates only", "Aggregates only"},
        {"Débris", "Débris"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetSlot(4, "NNCNYYY", 0, "Stored name");
        TarlonApp().m_nEditModel = 4;
        CDefModelDialog dlg;
        const int result = RunModal<CDefModelDialog>(dlg, [&](CDefModelDialog& d) {
            d.TypeInto(CDefModelDialog::IDC_NAME, QString::fromUtf8(c.typed));
            d.ClickButton(platform::IDOK);
        });
        EXPECT_EQ(result, platform::IDOK);
        EXPECT_STREQ(g_ModelCharacteristics.Name[3], c.stored);
    }
}

// OK puts the thresholds into the saved and the engine block at once (reals through single
// precision); "Restore to default" shows the defaults and changes nothing until OK; a value the
// block's short cannot hold is refused with the range prompt.
TEST_F(SettingsDialogTest, ConfidenceLogicTakesEffectOnlyOnOk) {
    cConfidenceLogic_Saved.THRESH1 = 1;
    cConfidenceLogic_Saved.THRESH3 = 6;
    cConfidenceLogic_Saved.ziter1a = 0.5;
    cConfidenceLogic = cConfidenceLogic_Saved;
    struct Case {
        const char* name;
        std::function<void(CConfidence&)> drive;
        int result;
        int16_t thresh1;
        int16_t thresh3;
        double inter1Slope;
        const char* message;  // empty: none
    };
    const Case cases[] = {
        {"restore to default, then Cancel",
         [](CConfidence& d) {
             d.ClickButton(CConfidence::IDC_RESTORE_DEFAULT);
             EXPECT_EQ(d.GetDlgItemText(1202), "7");
             d.ClickButton(platform::IDCANCEL);
         },
         platform::IDCANCEL, 1, 6, 0.5, ""},
        {"b = 0.55, OK",
         [](CConfidence& d) {
             d.TypeInto(1218, "0.55");
             d.ClickButton(platform::IDOK);
         },
         platform::IDOK, 1, 6, static_cast<double>(0.55f), ""},
        {"a short too large",
         [](CConfidence& d) {
             d.TypeInto(1202, "40000");
             d.ClickButton(platform::IDOK);
             EXPECT_TRUE(d.HasWindow());
         },
         platform::IDCANCEL, 1, 6, static_cast<double>(0.55f), "Please enter an integer between -32768 and 32767."},
        {"a short too small",
         [](CConfidence& d) {
             d.TypeInto(1200, "-40000");
             d.ClickButton(platform::IDOK);
             EXPECT_TRUE(d.HasWindow());
         },
         platform::IDCANCEL, 1, 6, static_cast<double>(0.55f), "Please enter an integer between -32768 and 32767."},
        // No range of its own: any value the short holds is kept.
        {"Good < -5, OK",
         [](CConfidence& d) {
             d.TypeInto(1200, "-5");
             d.ClickButton(platform::IDOK);
         },
         platform::IDOK, -5, 6, static_cast<double>(0.55f), ""},
        {"restore to default, then OK",
         [](CConfidence& d) {
             d.ClickButton(CConfidence::IDC_RESTORE_DEFAULT);
             d.ClickButton(platform::IDOK);
         },
         platform::IDOK, 1, 7, static_cast<double>(0.55f), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        CConfidence dlg;
        EXPECT_EQ(RunModal<CConfidence>(dlg, c.drive), c.result);
        EXPECT_EQ(boxes.messages().empty() ? std::string() : boxes.last(), c.message);
        EXPECT_EQ(cConfidenceLogic_Saved.THRESH1, c.thresh1);
        EXPECT_EQ(cConfidenceLogic_Saved.THRESH3, c.thresh3);
        EXPECT_EQ(cConfidenceLogic_Saved.ziter1a, c.inter1Slope);
        EXPECT_EQ(std::memcmp(&cConfidenceLogic, &cConfidenceLogic_Saved, sizeof cConfidenceLogic), 0);
    }
}

// The close-previous-windows question takes its boxes only when "Proceed" is pressed; the second
// box follows the first; Escape changes nothing.
TEST_F(SettingsDialogTest, ClosePreviousWindowsActsOnProceedOnly) {
    struct Case {
        const char* name;
        int closeBefore, suppressBefore;
        bool clickClose;  // a click on "Close All Previous Windows"
        bool clickSuppress;
        bool proceed;     // else Escape
        bool suppressEnabled;
        int closeAfter, suppressAfter;
    };
    const Case cases[] = {
        {"check, then Escape", 0, 0, true, false, false, true, 0, 0},
        {"check, then Proceed", 0, 0, true, false, true, true, 1, 0},
        {"check both, then Proceed", 0, 0, true, true, true, true, 1, 1},
        {"Proceed with the box clear", 1, 1, false, false, true, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_bCloseAllPrevWindows = c.closeBefore;
        g_bSuppressSavePrompt = c.suppressBefore;
        CCloseAllPrevWindows dlg;
        bool enabled = false;
        RunModal<CCloseAllPrevWindows>(dlg, [&](CCloseAllPrevWindows& d) {
            EXPECT_FALSE(d.GetDlgItem(CCloseAllPrevWindows::IDC_SUPPRESS_PROMPT)->isEnabled());
            if (c.clickClose) d.ClickButton(CCloseAllPrevWindows::IDC_CLOSE_ALL);
            if (c.clickSuppress) d.ClickButton(CCloseAllPrevWindows::IDC_SUPPRESS_PROMPT);
            enabled = d.GetDlgItem(CCloseAllPrevWindows::IDC_SUPPRESS_PROMPT)->isEnabled();
            if (c.proceed) d.ClickButton(platform::IDOK);
        });
        EXPECT_EQ(enabled, c.suppressEnabled);
        EXPECT_EQ(g_bCloseAllPrevWindows, c.closeAfter);
        EXPECT_EQ(g_bSuppressSavePrompt, c.suppressAfter);
        EXPECT_EQ(g_bSuppressSavePromptShown, c.suppressBefore);
    }
    g_bSuppressSavePrompt = 1;
    g_bCloseAllPrevWindows = 0;
}
