// The batch road of the gating tests as a user takes it: File, Open with an autofit mode
// pressed in the open dialog's own panel, then the batch options dialog and the save dialog its
// statistics choice opens.
#pragma once

#include <QApplication>
#include <QListView>
#include <QFileSystemModel>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <sstream>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/batchdialogs.h"
#include "app/mainframe.h"
#include "app/openfilepanel.h"
#include "app/tarlonapp.h"
#include "gatingtest.h"
#include "platform/folders.h"
#include "support/dnahistfiles.h"
#include "support/fcswriter.h"
#include "res/commands.h"

namespace gatingtest {

// Runs `step` on the batch options dialog once it shows.
inline void OnOptions(std::function<void(CBATCHDLG&)> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
        auto* dlg = dynamic_cast<CBATCHDLG*>(QApplication::activeModalWidget());
        if (dlg == nullptr) {
            OnOptions(step);
            return;
        }
        step(*dlg);
    });
}


// Answers the next save-file dialog with `path` (Cancel when empty), noting the folder it opened in.
inline void AnswerFileDialog(const std::string& path, std::string* openedIn = nullptr) {
    QTimer::singleShot(0, [path, openedIn] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(files, nullptr);
        if (openedIn != nullptr) *openedIn = files->directory().absolutePath().toStdString();
        if (path.empty()) {
            QMetaObject::invokeMethod(files, "reject");
            return;
        }
        files->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(files, "accept");
    });
}


// File, Open of `names` in `folder` with an autofit mode clicked in the open dialog's panel ('U'
// "User's batch Autofit", 'F' "Future mode Autofit"), then `options` on the batch options dialog.
inline void OpenWithAutofitMode(const std::string& folder, const std::vector<std::string>& names, char mode,
                         std::function<void(CBATCHDLG&)> options, bool resetProtocol = false) {
    // A file that is not there would keep the open dialog waiting: the test fails with its path.
    for (const std::string& n : names) {
        if (std::error_code ec; !std::filesystem::exists(folder + "/" + n, ec)) {
            ADD_FAILURE() << "missing test data: " << folder + "/" + n;
            return;
        }
    }
    OnOptions(std::move(options));
    QTimer::singleShot(0, [folder, names, mode, resetProtocol] {
        auto* dialog = dynamic_cast<CSpecialFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(folder));
        dialog->selectNameFilter(QStringLiteral("FCS (*)"));
        QString list;
        for (const std::string& n : names) list += QStringLiteral("\"%1\" ").arg(QString::fromStdString(n));
        dialog->selectFile(list.trimmed());
        // The panel remembers the last mode; a click on a chosen mode would turn it off.
        QPushButton* button = mode == 'U' ? dialog->Panel()->UserButton() : dialog->Panel()->FutureButton();
        if (!button->isChecked()) button->click();
        if (resetProtocol) dialog->Panel()->ResetBox()->click();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_OPEN_BATCH));
}

// What a user clicks in the batch options for an AutoFit batch with a `statistics` row per file
// into `stats` (chosen in the save dialog the choice opens), gate windows closed between files
// as `closeGates` says; `beforeOk` runs just before OK (what stands at the file's name then).
inline std::function<void(CBATCHDLG&)> AutoFitRowsTo(const std::string& stats, bool closeGates,
                                                     int statistics = CBATCHDLG::IDC_CURRENT_MODEL,
                                                     std::function<void()> beforeOk = {}) {
    return [stats, closeGates, statistics, beforeOk](CBATCHDLG& dlg) {
        dlg.ClickButton(CBATCHDLG::IDC_AUTO_DETECT);
        if (dlg.IsDlgButtonChecked(CBATCHDLG::IDC_CLOSE_ALL)) dlg.ClickButton(CBATCHDLG::IDC_CLOSE_ALL);
        if (dlg.IsDlgButtonChecked(CBATCHDLG::IDC_CLOSE_GATES) != closeGates) dlg.ClickButton(CBATCHDLG::IDC_CLOSE_GATES);
        // The dialog shows the last run's choices: the statistics group stays on, and a
        // statistics choice still on goes off first.
        if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_EXCEL_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
        if (TarlonApp().m_bAutoExport[kAutoExportData]) dlg.ClickButton(statistics);
        AnswerFileDialog(stats);
        dlg.ClickButton(statistics);
        if (beforeOk) beforeOk();
        dlg.ClickButton(platform::IDOK);
    };
}

// An FCS histogram file whose $MODE the reader does not know: refused, in the reader's words,
// "Error finding Mode Type in cReadText of " and the file's path.
inline std::string WriteUnknownModeFile(const std::string& path) {
    testsupport::FcsLayout shape;
    shape.mode = 'U';
    shape.params = {{"FL2-A", 32, 256}};
    shape.histograms = {std::vector<uint32_t>(256, 7)};
    shape.omit = {"$MODE"};
    shape.keywords = {{"$MODE", "X"}};
    return testsupport::WriteFcs(path, shape);
}

// The lines of the batch log, the run headings included.
inline std::vector<std::string> BatchLogLines() {
    std::vector<std::string> lines;
    std::istringstream in(testsupport::ReadFileBytes(platform::JoinPath(g_UserFolder, "Batch.log")));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A histogram the reader takes (brdu's FL3-A over 1024 channels) at `path`.
inline void WriteGoodHistogram(const std::string& path) {
    static std::string first;
    static std::string firstBytes;
    if (firstBytes.empty()) {
        const std::string made = path + ".first";
        ASSERT_TRUE(testsupport::WriteFullRangeHistogramFile(kData + "dna/brdu-Data.001", "FL3-A", 1024, made));
        firstBytes = testsupport::ReadFileBytes(made);
        std::filesystem::remove(made);
    }
    testsupport::WriteFileBytes(path, firstBytes);
}

// File, Open with "User's batch Autofit": the files chosen one by one in the dialog's list (as a
// user clicks them; a name with a quote cannot be typed into the name field), then `options`.
inline void OpenBatchChosenInTheList(const std::string& folder, const std::vector<std::string>& names,
                              std::function<void(CBATCHDLG&)> options) {
    OnOptions(std::move(options));
    QTimer::singleShot(0, [folder, names] {
        auto* dialog = dynamic_cast<CSpecialFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectNameFilter(QStringLiteral("FCS (*)"));
        dialog->setDirectory(QString::fromStdString(folder));
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        ASSERT_NE(model, nullptr);
        // The folder is read in the background: wait until every name is listed.
        const QModelIndex root = model->index(QString::fromStdString(folder));
        QElapsedTimer clock;
        clock.start();
        while (model->rowCount(root) < static_cast<int>(names.size()) && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (const std::string& n : names) {
            const QModelIndex at = model->index(QString::fromStdString(folder + "/" + n));
            ASSERT_TRUE(at.isValid()) << n;
            list->selectionModel()->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        if (!dialog->Panel()->UserButton()->isChecked()) dialog->Panel()->UserButton()->click();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_OPEN_BATCH));
}

}  // namespace gatingtest
