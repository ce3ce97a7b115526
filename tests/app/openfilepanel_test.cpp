// The open dialog's panel: the autofit modes as click sequences, and Reset Protocol starting
// cleared at every Open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include <string>

#include "app/appglobals.h"
#include "app/dataload.h"
#include "app/openfilepanel.h"

#include "support/qtapp.h"

namespace {

class OpenFilePanel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureQApplication(); }
    void SetUp() override {
        g_nAutofitMode = 0;
        g_bRTQuickFitEnable = 0;
        g_bResetProtocol = 0;
    }
    // The modes act on the program's globals: later tests start without one.
    void TearDown() override { g_nAutofitMode = 0; }
};

TEST_F(OpenFilePanel, AutofitModeClickSequences) {
    struct Case {
        std::string clicks;  // 'U' user's batch, 'F' future mode
        int mode, quickFit;
        bool userMarked, futureMarked;
    };
    const Case cases[] = {
        {"U", 7, 0, true, false},
        {"UU", 0, 0, false, false},
        {"F", 8, 1, false, true},
        {"UF", 8, 1, false, true},
        {"UFF", 0, 0, false, false},
        {"FU", 7, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        g_nAutofitMode = 0;
        g_bRTQuickFitEnable = 0;
        CAutofitModePanel panel;
        for (char k : c.clicks) (k == 'U' ? panel.UserButton() : panel.FutureButton())->click();
        EXPECT_EQ(g_nAutofitMode, c.mode);
        EXPECT_EQ(g_bRTQuickFitEnable, c.quickFit);
        EXPECT_EQ(panel.UserButton()->isChecked(), c.userMarked);
        EXPECT_EQ(panel.FutureButton()->isChecked(), c.futureMarked);
    }
}

TEST_F(OpenFilePanel, DialogKeepsTheModeButClearsResetProtocol) {
    {
        CSpecialFileDialog dialog(nullptr, QString(), {QStringLiteral("ASCII (*)"), QStringLiteral("FCS (*)")}, 1, true);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("FCS (*)"));
        dialog.Panel()->ResetBox()->click();
        dialog.Panel()->UserButton()->click();
        EXPECT_EQ(g_bResetProtocol, 1);
    }
    // The next Open: the mode stays chosen, Reset Protocol starts cleared.
    CSpecialFileDialog again(nullptr, QString(), {QStringLiteral("FCS (*)")}, 0, true);
    EXPECT_EQ(g_bResetProtocol, 0);
    EXPECT_FALSE(again.Panel()->ResetBox()->isChecked());
    EXPECT_EQ(g_nAutofitMode, 7);
    EXPECT_TRUE(again.Panel()->UserButton()->isChecked());
    // A single-file Open has no batch to hand a mode to: the modes are greyed.
    CSpecialFileDialog single(nullptr, QString(), {QStringLiteral("FCS (*)")}, 0, false);
    EXPECT_EQ(single.fileMode(), QFileDialog::ExistingFile);
    EXPECT_FALSE(single.Panel()->UserButton()->isEnabled());
}

}  // namespace
