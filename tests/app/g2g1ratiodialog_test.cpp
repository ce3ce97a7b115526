/*
 * Drives the modal ratio dialog from inside its own event loop and checks what it shows, stores
 * and refuses. Run queues the test's actions, then opens the dialog, which blocks until they close
 * it. The stored ratio lives in globals that outlast a test, so each test sets those it relies on
 * first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

#include "app/appglobals.h"
#include "app/g2g1ratiodialog.h"
#include "engine/blocks.h"
#include "platform/messagebox.h"

namespace {

class G2G1RatioDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so they must outlive this function.
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // Runs the modal dialog and lets `drive` act on it; Escape ends it if `drive` did not.
    static bool Run(const std::function<void(CG2G1Ratio&)>& drive) {
        // Queued before the dialog opens, since the modal call below does not return until the
        // dialog ends.
        QTimer::singleShot(0, [drive] {
            auto* dlg = dynamic_cast<CG2G1Ratio*>(QApplication::activeModalWidget());
            if (!dlg) {
                ADD_FAILURE() << "no modal G2/G1 dialog";
                return;
            }
            drive(*dlg);
            // An accepted OK has already closed the window; after a refused one this Cancel ends
            // the loop, and Run returns false.
            if (dlg->HasWindow()) dlg->ClickButton(platform::IDCANCEL);
        });
        return RunG2G1RatioDialog(nullptr);
    }

    platform::ScriptedMessageBoxes messages;
};

TEST_F(G2G1RatioDialogTest, ShowsTheStoredRatioCutToThreeDecimals) {
    // Cut, not rounded: 1.9999 would round to 2. The texts are compared as numbers, so trailing
    // zeros do not matter.
    for (auto [stored, shown] : {std::pair{1.9999, "1.999"}, std::pair{2.0005, "2"}}) {
        cModelSets_Saved.dblDefaultG21 = stored;
        QString text;
        Run([&](CG2G1Ratio& d) { text = d.GetDlgItemText(CG2G1Ratio::IDC_RATIO); });
        EXPECT_EQ(text.toDouble(), QString::fromLatin1(shown).toDouble()) << stored;
    }
}

TEST_F(G2G1RatioDialogTest, OkStoresAValueInRangeAndRefusesOthers) {
    cModelSets_Saved.dblDefaultG21 = 2.0;
    g_fDefaultG2G1Ratio = 2.0f;
    // 12 is refused with the range prompt; the dialog stays open and nothing changes.
    bool stayedOpen = false;
    EXPECT_FALSE(Run([&](CG2G1Ratio& d) {
        d.TypeInto(CG2G1Ratio::IDC_RATIO, QStringLiteral("12"));
        d.ClickButton(platform::IDOK);
        // Read here because Run cancels the dialog as soon as this lambda returns.
        stayedOpen = d.HasWindow();
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_FLOAT_EQ(g_fDefaultG2G1Ratio, 2.0f);
    EXPECT_GT(messages.count(), 0u);

    EXPECT_TRUE(Run([&](CG2G1Ratio& d) {
        d.TypeInto(CG2G1Ratio::IDC_RATIO, QStringLiteral("1.95"));
        d.ClickButton(platform::IDOK);
    }));
    EXPECT_FLOAT_EQ(g_fDefaultG2G1Ratio, 1.95f);
}

// The dialog opens with the focus in the ratio, its value selected: what the user types replaces
// it, and Enter is OK.
TEST_F(G2G1RatioDialogTest, TypingGoesIntoTheRatioAndEnterIsOk) {
    cModelSets_Saved.dblDefaultG21 = 2.0;
    g_fDefaultG2G1Ratio = 2.0f;
    EXPECT_TRUE(Run([](CG2G1Ratio& d) {
        QWidget* focus = d.focusWidget();
        // A failed ASSERT leaves only this lambda; Run still closes the dialog.
        ASSERT_EQ(focus, d.GetDlgItem(CG2G1Ratio::IDC_RATIO));
        for (const char* key : {"2", ".", "2"}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
            QApplication::sendEvent(focus, &press);
        }
        EXPECT_EQ(d.GetDlgItemText(CG2G1Ratio::IDC_RATIO), QStringLiteral("2.2"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focus, &enter);
    }));
    EXPECT_FLOAT_EQ(g_fDefaultG2G1Ratio, 2.2f);
}

}  // namespace
