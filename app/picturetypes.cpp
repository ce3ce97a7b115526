// The picture types of the exports, and the picture services the views need from the shell: the
// picture name dialog and the report-picture converter.
#include <QFileDialog>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <string>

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
        // The filter of the current type comes first, so a name typed without an extension
        // keeps the type; the report picture is always a PCX.
        static const char* const kFilters[] = {
            "BMP (*.bmp)", "CLP (*.clp)", "JPEG (*.jpg)", "PICT (*.pct)", "PCX Zsoft (*.pcx)",
            "PNG (*.png)", "PSD (*.psd)", "TIFF (*.tif)", "WMF (*.wmf)"};
        QString filters;
        QString selected;
        if (type == ccommon::kPictureReport) {
            filters = QStringLiteral("PCX Zsoft (*.pcx)");
        } else {
            for (const char* f : kFilters) filters += (filters.isEmpty() ? "" : ";;") + QString::fromLatin1(f);
            if (type >= 1 && type <= 9) selected = QString::fromLatin1(kFilters[type - 1]);
        }
        const QString start = QString::fromStdString((std::filesystem::path(folder) / proposed).string());
        return QFileDialog::getSaveFileName(m_pMainWnd, QStringLiteral("Export Picture"), start, filters, &selected)
            .toStdString();
    };
    hooks.chooseStatsFile = [this](const std::string& folder, const std::string& pattern) {
        (void)pattern;
        const QString start = QString::fromStdString((std::filesystem::path(folder) / m_szExportFileName).string());
        return QFileDialog::getSaveFileName(m_pMainWnd, QStringLiteral("Export Statistics"), start,
                                            QStringLiteral("Excel File (*.xls);;All Files (*.*)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite)
            .toStdString();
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
