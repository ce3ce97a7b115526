// The "Print Setup" dialog: which printer the pages go to (a system printer, or a PDF file when
// the program prints to a file), the paper size and the orientation. It sets the printer up and
// prints nothing: OK hands back a printer with the choices, and no file is written or replaced.
#pragma once

#include <QPageSize>

#include <memory>
#include <string>

#include "platform/dialogtable.h"

class QPrinter;

class CPrintSetupDialog : public platform::CTableDialog {
public:
    enum : int {
        IDC_PRINTER_NAME = 1139,
        IDC_PDF_FILE = 1152,
        IDC_PAPER_SIZE = 1137,
        IDC_PORTRAIT = 1056,
        IDC_LANDSCAPE = 1057,
    };

    // Opens on the printer in use (none: the system's default printer, else a PDF file at
    // `defaultPdf`) and on `orientation` (1 portrait, 2 landscape).
    CPrintSetupDialog(QWidget* parent, const QPrinter* current, int orientation, std::string defaultPdf);
    ~CPrintSetupDialog() override;
    int DoModal();

    // After OK: the printer set up as chosen, and its orientation (1 portrait, 2 landscape).
    std::unique_ptr<QPrinter> TakePrinter() { return std::move(m_pPrinter); }
    int Orientation() const { return m_nOrientation; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    bool PdfChosen() const;

    std::string m_strPrinter;  // the printer's name, empty for a PDF file
    std::string m_strPdfFolder;
    std::string m_strPdfFile;
    QPageSize::PageSizeId m_nPaper = QPageSize::Letter;
    int m_nOrientation = 1;
    std::unique_ptr<QPrinter> m_pPrinter;
};
