// The batch road of the gating tests as a user takes it: File, Open with an autofit mode
// pressed in the open dialog's own panel, then the batch options dialog and the save dialog its
// statistics choice opens.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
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

}  // namespace gatingtest
