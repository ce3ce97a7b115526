// The open dialog's panel: the autofit modes as click sequences, and Reset Protocol starting
// cleared at every Open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/dataload.h"
#include "app/openfilepanel.h"

#include "support/qtapp.h"
#include "support/tempdir.h"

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

// A name typed into the dialog opens the list of matching names; the first click on an autofit
// mode (which closes that list) chooses the mode, and so does the first click on the other one.
TEST_F(OpenFilePanel, TheFirstClickOnAModeAfterTypingANameIsTaken) {
    for (const char mode : {'U', 'F'}) {
        SCOPED_TRACE(mode);
        g_nAutofitMode = 0;
        CSpecialFileDialog dialog(nullptr, QString(), {QStringLiteral("FCS (*)")}, 0, true);
        dialog.show();
        QApplication::processEvents();
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(name->completer(), nullptr);
        name->setText(QStringLiteral("run1"));
        QWidget* list = name->completer()->popup();
        list->show();
        ASSERT_TRUE(list->isVisible());
        // While the list is up it takes the mouse: the press over the button goes to it.
        QPushButton* button = mode == 'U' ? dialog.Panel()->UserButton() : dialog.Panel()->FutureButton();
        const QPoint at = button->mapToGlobal(button->rect().center());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(list->mapFromGlobal(at)), QPointF(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        QApplication::processEvents();
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(g_nAutofitMode, mode == 'U' ? 7 : 8);
        EXPECT_TRUE(button->isChecked());
    }
}

// The dialog hands on every file chosen: the batch counts them, says which are missing and warns
// when more than 600 remain. Cut here, the missing ones among the first 600 would have taken the
// places of files that exist, and the batch's warning could never be given.
TEST_F(OpenFilePanel, EveryChosenFileIsHandedOn) {
    testsupport::TempDir tmp;
    for (int i = 0; i < 601; ++i) testsupport::WriteFileBytes(tmp.file("f" + std::to_string(1000 + i) + ".fcs"), "x");
    // Once the whole folder is listed (the model lists a large folder in several batches, and
    // says the folder is loaded after the first), every file in it is selected and the dialog
    // accepted.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        ASSERT_NE(model, nullptr);
        auto picked = std::make_shared<bool>(false);
        const auto pickWhenListed = [dialog, list, model, picked] {
            if (*picked || model->rowCount(list->rootIndex()) < 601) return;
            *picked = true;
            list->selectAll();
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        };
        QObject::connect(model, &QFileSystemModel::rowsInserted, dialog, pickWhenListed, Qt::QueuedConnection);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, pickWhenListed, Qt::QueuedConnection);
        pickWhenListed();
        // A listing that never completes ends the dialog (and the test fails) instead of holding it.
        QTimer::singleShot(120000, dialog, [dialog] { dialog->reject(); });
    });
    const OpenFileChoice choice = ChooseDataFiles(nullptr, QString::fromStdString(tmp.path().string()),
                                                  {QStringLiteral("ASCII (*)"), QStringLiteral("FCS (*)")}, 1, true);
    // Every file, each once (in the order the list held them when they were picked: a listing
    // still being sorted hands them on in the order the folder gave them).
    ASSERT_EQ(choice.files.size(), 601u);
    std::vector<std::string> files(choice.files.begin(), choice.files.end());
    std::sort(files.begin(), files.end());
    for (int i = 0; i < 601; ++i) EXPECT_EQ(files[i], tmp.file("f" + std::to_string(1000 + i) + ".fcs"));
    EXPECT_EQ(choice.filter, 1);
}

}  // namespace
