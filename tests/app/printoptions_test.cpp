#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

#include "app/printoptionsdialog.h"
#include "app/tarlonapp.h"
#include "platform/messagebox.h"
#include "support/qtapp.h"


namespace {

class PrintOptionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureQApplication(); }

    void SetUp() override {
        RecreateTarlonApp();
        g_bAltPrintWarned = 0;
    }

    // Runs the modal dialog and lets `drive` act on it; Cancel ends it if `drive` did not.
    static int Run(const std::function<void(CPSETUP&)>& drive) {
        QTimer::singleShot(0, [drive] {
            auto* dlg = dynamic_cast<CPSETUP*>(QApplication::activeModalWidget());
            if (!dlg) {
                ADD_FAILURE() << "no modal Print Options dialog";
                return;
            }
            drive(*dlg);
            if (dlg->HasWindow()) dlg->ClickButton(platform::IDCANCEL);
        });
        CPSETUP dlg;
        return dlg.DoModal();
    }

    platform::ScriptedMessageBoxes messages;
};

// The radio buttons give 1, 2, 3, 4 or 6 graphs per page; OK stores them with the three boxes.
TEST_F(PrintOptionsTest, OkStoresGraphsPerPageAndTheBoxes) {
    CTarlonApp& app = TarlonApp();
    const int buttons[] = {1751, 1752, 1753, 1754, 1755};
    const int graphs[] = {1, 2, 3, 4, 6};
    for (int i = 0; i < 5; ++i) {
        app.m_nGraphPerPage = graphs[(i + 1) % 5];
        bool shownChecked = false;
        EXPECT_EQ(Run([&](CPSETUP& d) {
                      shownChecked = d.IsDlgButtonChecked(buttons[(i + 1) % 5]);
                      d.ClickButton(buttons[i]);
                      d.CheckDlgButton(CPSETUP::IDC_BLACK_WHITE, i % 2 == 0);
                      d.ClickButton(platform::IDOK);
                  }),
                  platform::IDOK);
        EXPECT_TRUE(shownChecked) << "the dialog opens on the stored number";
        EXPECT_EQ(app.m_nGraphPerPage, graphs[i]);
        EXPECT_EQ(app.m_bBWPrint, i % 2 == 0 ? 1 : 0);
    }
}

// The alternative method asks once a run: declined, the box is cleared; chosen again later, it
// is taken without a second question.
TEST_F(PrintOptionsTest, AlternativeMethodWarnsOnceARun) {
    CTarlonApp& app = TarlonApp();
    messages.Answer(kAnswerCancel);
    Run([](CPSETUP& d) {
        d.ClickButton(CPSETUP::IDC_ALT_METHOD);
        EXPECT_FALSE(d.IsDlgButtonChecked(CPSETUP::IDC_ALT_METHOD));
        d.ClickButton(platform::IDOK);
    });
    EXPECT_EQ(app.m_bAltPrintMethod, 0);
    EXPECT_EQ(messages.count(), 1u);
    Run([](CPSETUP& d) {
        d.ClickButton(CPSETUP::IDC_ALT_METHOD);
        d.ClickButton(platform::IDOK);
    });
    EXPECT_EQ(app.m_bAltPrintMethod, 1);
    EXPECT_EQ(messages.count(), 1u);
}

}  // namespace
