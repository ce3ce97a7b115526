// The picture types of the exports, and the picture services the views need from the shell: the
// picture name dialog and the report-picture converter.
#include <QDialog>
#include <QFileDialog>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/filenamedialogs.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "c-common/picturefiles.h"
#include "view/tarlonview.h"

namespace {

int TypeFromField(char* field, bool report) {
    std::string text = field;
    const int type = ccommon::PictureTypeFromText(text, report);
    std::snprintf(field, 11, "%s", text.c_str());
    return type;
}

}  // namespace

void CTarlonApp::GetPictureTypeCode() {
    m_nPictureType = TypeFromField(m_szPictureExt, true);
    g_nCurrentExportType = m_nPictureType;
}

void CTarlonApp::GetPictureTypeCode1P() { m_nPictureType1P = TypeFromField(m_sz1PPictureExt, false); }

void CTarlonApp::GetPictureTypeCode2P() { m_nPictureType2P = TypeFromField(m_sz2PPictureExt, false); }

void CTarlonApp::ConnectPictureServices() {
    ViewHooks& hooks = TheViewHooks();
    hooks.choosePictureFile = [this](const std::string& folder, const std::string& proposed, int type) {
        // The program's own picture name dialog: the folder is the export's, the name gets the
        // type's extension, and a file that exists is replaced only after the question.
        CExportPictureDlg dlg(folder, proposed, type, m_pMainWnd);
        return dlg.DoModal() == QDialog::Accepted ? dlg.Path() : std::string();
    };
    hooks.chooseStatsFile = [this](StatsFileKind which) {
        // The statistics file dialog of that file; its OK sets the file.
        CExportExcelDlg dlg(which, m_pMainWnd);
        if (dlg.DoModal() != QDialog::Accepted || g_bExcelDlgCancelled != 0) return std::string();
        return which == StatsFileKind::Region1P   ? m_strExport1PPath
               : which == StatsFileKind::Region2P ? m_strExport2PPath
                                                  : m_strExportExcelPath;
    };
    hooks.chooseAllExportFile = [this](const std::string& folder, const std::string& proposed) {
        const QString start = QString::fromStdString((std::filesystem::path(folder) / proposed).string());
        return QFileDialog::getSaveFileName(m_pMainWnd, QStringLiteral("Save As"), start,
                                            QStringLiteral("Excel File (*.xls)"))
            .toStdString();
    };
    hooks.startConverter = [](const std::string& program, const std::string& picture) {
        // Started directly with its one argument; nothing waits for it.
        return QProcess::startDetached(QString::fromStdString(program), QStringList{QString::fromStdString(picture)});
    };
}
