// Printing in tests goes to a PDF file without a dialog, and the pages printed are counted there.
#pragma once

#include <QPrinter>
#include <QRegularExpression>
#include <QString>

#include <memory>
#include <string>

#include "app/tarlonapp.h"
#include "support/tempdir.h"

namespace testsupport {

inline void PrintToPdf(const std::string& path) {
    TarlonApp().m_fnChoosePrinter = [path](int orientation) {
        auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(path));
        printer->setPageOrientation(orientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
        return printer;
    };
}

inline int PdfPages(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).count(page));
}

}  // namespace testsupport
