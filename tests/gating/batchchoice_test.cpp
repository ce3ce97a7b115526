// The batch chosen in File, Open as a user chooses it with mouse and keys: files picked, "User's
// batch Autofit" clicked, Enter for Open, beside the windows of a file analysed before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/batchdialogs.h"
#include "app/closeallprevwindows.h"
#include "app/mainframe.h"
#include "app/openfilepanel.h"
#include "app/tarlonapp.h"
#include "batchroad.h"
#include "gatingtest.h"
#include "res/commands.h"
#include "support/dnahistfiles.h"

using gatingtest::AutoFitRowsTo;
using gatingtest::FileOpen;
using gatingtest::kData;

namespace {

class BatchChoice : public FileOpen {
protected:
    // What the dialogs of the road saw, answered as a user answers them.
    struct Road {
        bool optionsShown = false;
        bool closeQuestionAsked = false;
        bool openStillShownAfterEnter = false;
    };

    // Polls for the next modal dialog of the road and answers it: the open dialog with `names`
    // picked, "User's batch Autofit" clicked and Enter pressed (and Open clicked when Enter left
    // the dialog open); the close-previous-windows question with Proceed; the batch options with
    // `options`. Gives up after 30 s so that a road that never reaches a dialog fails, not hangs.
    static void Answer(Road& road, const std::string& folder, const std::vector<std::string>& names,
                       std::function<void(CBATCHDLG&)> options, std::shared_ptr<QElapsedTimer> clock = {}) {
        if (!clock) {
            clock = std::make_shared<QElapsedTimer>();
            clock->start();
        }
        QTimer::singleShot(20, [&road, folder, names, options, clock] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = dynamic_cast<CSpecialFileDialog*>(modal)) {
                dialog->setDirectory(QString::fromStdString(folder));
                dialog->selectNameFilter(QStringLiteral("FCS (*)"));
                QString list;
                for (const std::string& n : names) list += QStringLiteral("\"%1\" ").arg(QString::fromStdString(n));
                // The dialog has the keyboard, as on a screen.
                dialog->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                // The names stand in the name field as picking them in the list writes them there.
                // (Asked to select them, the dialog leaves the field alone while it has the focus,
                // which it may or may not have by now.)
                auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(field, nullptr);
                field->setText(list.trimmed());
                QTest::mouseClick(dialog->Panel()->UserButton(), Qt::LeftButton);
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
                if (QApplication::activeModalWidget() == dialog) {
                    road.openStillShownAfterEnter = true;
                    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                    ASSERT_NE(box, nullptr);
                    QTest::mouseClick(box->button(QDialogButtonBox::Open), Qt::LeftButton);
                }
            } else if (auto* question = dynamic_cast<CCloseAllPrevWindows*>(modal)) {
                road.closeQuestionAsked = true;
                question->ClickButton(platform::IDOK);
            } else if (auto* batch = dynamic_cast<CBATCHDLG*>(modal)) {
                road.optionsShown = true;
                options(*batch);
                return;
            }
            if (clock->elapsed() < 30000) {
                Answer(road, folder, names, options, clock);
            } else if (QWidget* left = QApplication::activeModalWidget()) {
                // The road did not get through in time: the dialog it stopped at is closed, so
                // that the test fails instead of waiting for ever.
                ADD_FAILURE() << "a dialog was still waiting after 30 s: " << left->windowTitle().toStdString();
                if (auto* d = qobject_cast<QDialog*>(left)) d->reject();
            }
        });
    }
};

// Four list histograms picked, "User's batch Autofit" clicked and Enter pressed for Open, while
// the window of a file opened by hand before is still there. The click moved the keyboard focus
// to the mode button, and Enter pressed that button again: the mode went off, Open made no
// batch, the close-previous-windows question came and only the first picked file was opened,
// with no word about the others. Every picked file is analysed now, one row each.
TEST_F(BatchChoice, EnterAfterTheBatchButtonRunsTheBatchOfEveryPickedFile) {
    const std::string folder = tmp.file("picked");
    std::filesystem::create_directories(folder);
    const std::vector<std::string> names = {"p01", "p02", "p03", "p04"};
    ASSERT_TRUE(testsupport::WriteDnaHistogramFile(kData + "dna/brdu-Data.001", "FL3-A", folder + "/" + names[0]));
    for (std::size_t i = 1; i < names.size(); ++i) std::filesystem::copy_file(folder + "/p01", folder + "/" + names[i]);
    // An analysis left from before.
    ASSERT_TRUE(testsupport::WriteDnaHistogramFile(kData + "dna/brdu-Data.001", "FL3-A", tmp.file("earlier")));
    Open(tmp.file("earlier"));
    ASSERT_EQ(Windows(), 1u);

    Road road;
    const std::string stats = tmp.file("rows.xls");
    Answer(road, folder, names, AutoFitRowsTo(stats, false));
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_OPEN_BATCH));
    ASSERT_TRUE(RunToEnd());
    Settle();

    EXPECT_FALSE(road.openStillShownAfterEnter) << "Enter did not open the picked files";
    EXPECT_TRUE(road.optionsShown) << "no batch: the mode was off when the dialog closed";
    EXPECT_FALSE(road.closeQuestionAsked);
    std::ifstream in(stats);
    std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& n : names) EXPECT_NE(rows.find(n), std::string::npos) << n << " has no row";
}

}  // namespace
