/*
 * Collects a printer or PDF file, a paper size and an orientation, and builds a new QPrinter from
 * them on OK. The constructor turns the printer in use, or the system defaults, into starting
 * values, and OnInitDialog fills the controls from these. PdfChosen then decides whether the file
 * field is enabled and which branch OnOK takes. The result waits in m_pPrinter until the caller
 * takes it; after Cancel there is none, and the printer in use has only been read.
 */
#include "app/printsetupdialog.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <filesystem>
#include <iterator>

#include "platform/folders.h"
#include "platform/messagebox.h"

namespace {

using platform::Ctl;

const platform::ControlSpec kTemplate[] = {
    {platform::IDC_STATIC, Ctl::Group, "Printer", 7, 7, 250, 50},
    {platform::IDC_STATIC, Ctl::Static, "Name:", 15, 21, 34, 10},
    {CPrintSetupDialog::IDC_PRINTER_NAME, Ctl::DropList, "", 52, 19, 197, 80},
    {platform::IDC_STATIC, Ctl::Static, "File:", 15, 38, 34, 10},
    {CPrintSetupDialog::IDC_PDF_FILE, Ctl::Edit, "", 52, 36, 197, 12},
    {platform::IDC_STATIC, Ctl::Group, "Paper", 7, 62, 150, 36},
    {platform::IDC_STATIC, Ctl::Static, "Size:", 15, 78, 30, 10},
    {CPrintSetupDialog::IDC_PAPER_SIZE, Ctl::DropList, "", 47, 76, 102, 80},
    {platform::IDC_STATIC, Ctl::Group, "Orientation", 163, 62, 94, 36},
    {CPrintSetupDialog::IDC_PORTRAIT, Ctl::Radio, "P&ortrait", 171, 73, 80, 10},
    {CPrintSetupDialog::IDC_LANDSCAPE, Ctl::Radio, "L&andscape", 171, 85, 80, 10},
    {platform::IDOK, Ctl::Button, "OK", 145, 106, 54, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 203, 106, 54, 14},
};
constexpr int kWidth = 264;
constexpr int kHeight = 128;

const platform::RegisterDialogTemplate kRegisteredTemplate{
    {"Print Setup", [] { return std::span<const platform::ControlSpec>(kTemplate); }, kWidth, kHeight}};

// The last entry of the printer list: pages written as a PDF file.
const char* const kPdfEntry = "PDF file";

struct Paper {
    QPageSize::PageSizeId id;
    const char* text;
};
// A position in this table is also the position in the paper size list: OnInitDialog adds the
// entries in this order and OnOK uses the selection as an index.
constexpr Paper kPapers[] = {
    {QPageSize::Letter, "Letter"}, {QPageSize::Legal, "Legal"}, {QPageSize::Executive, "Executive"},
    {QPageSize::A3, "A3"},         {QPageSize::A4, "A4"},       {QPageSize::A5, "A5"},
    {QPageSize::B5, "B5"},
};

}  // namespace

// The folder is taken from defaultPdf before the string is moved into m_strPdfFile. This relies on
// m_strPdfFolder being declared first in the class, since members are initialised in declaration
// order.
CPrintSetupDialog::CPrintSetupDialog(QWidget* parent, const QPrinter* current, int orientation, std::string defaultPdf)
    : CTableDialog(parent),
      m_strPdfFolder(std::filesystem::path(defaultPdf).parent_path().string()),
      m_strPdfFile(std::move(defaultPdf)),
      m_nOrientation(orientation == 1 ? 1 : 2) {
    if (current != nullptr) {
        // For a PDF printer m_strPrinter stays empty, which later makes OnInitDialog select the
        // PDF entry. m_strPdfFolder keeps the default folder even when the current file lies
        // elsewhere.
        if (current->outputFormat() == QPrinter::PdfFormat) m_strPdfFile = current->outputFileName().toStdString();
        else m_strPrinter = current->printerName().toStdString();
        m_nPaper = current->pageLayout().pageSize().id();
        m_nOrientation = current->pageLayout().orientation() == QPageLayout::Portrait ? 1 : 2;
    } else {
        m_strPrinter = QPrinterInfo::defaultPrinterName().toStdString();
        // A temporary printer supplies the default paper size.
        m_nPaper = QPrinter().pageLayout().pageSize().id();
    }
}

CPrintSetupDialog::~CPrintSetupDialog() = default;

int CPrintSetupDialog::DoModal() { return DoModalFromTable(kTemplate, "Print Setup", kWidth, kHeight); }

bool CPrintSetupDialog::PdfChosen() const {
    return GetDlgItemText(IDC_PRINTER_NAME) == QString::fromLatin1(kPdfEntry);
}

bool CPrintSetupDialog::OnInitDialog() {
    // After the loop, index equals the number of printers, which is the position of the PDF entry
    // added next. With two printers and no match, chosen is -1 and entry 2, the PDF file, is
    // selected; a printer that has since been removed ends up there too.
    int chosen = -1, index = 0;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        AddString(IDC_PRINTER_NAME, name);
        if (name.toStdString() == m_strPrinter) chosen = index;
        ++index;
    }
    AddString(IDC_PRINTER_NAME, QString::fromLatin1(kPdfEntry));
    SetCurSel(IDC_PRINTER_NAME, chosen >= 0 ? chosen : index);
    SetDlgItemText(IDC_PDF_FILE, QString::fromStdString(m_strPdfFile));
    // PdfChosen reads the selected text, so this has to follow SetCurSel.
    EnableDlgItem(IDC_PDF_FILE, PdfChosen());

    // A paper size that is not in kPapers leaves the first entry, Letter, selected.
    int paper = 0;
    for (int i = 0; i < static_cast<int>(std::size(kPapers)); ++i) {
        AddString(IDC_PAPER_SIZE, QString::fromLatin1(kPapers[i].text));
        if (kPapers[i].id == m_nPaper) paper = i;
    }
    SetCurSel(IDC_PAPER_SIZE, paper);
    CheckDlgButton(m_nOrientation == 1 ? IDC_PORTRAIT : IDC_LANDSCAPE, true);
    return true;
}

void CPrintSetupDialog::OnCommand(int id, int code) {
    if (id == IDC_PRINTER_NAME && code == platform::CBN_SELCHANGE) {
        EnableDlgItem(IDC_PDF_FILE, PdfChosen());
        return;
    }
    if (code != platform::BN_CLICKED) return;
    if (id == platform::IDOK) OnOK();
    if (id == platform::IDCANCEL) OnCancel();
}

void CPrintSetupDialog::OnOK() {
    namespace fs = std::filesystem;
    // Built in a local variable, so the early returns below leave the dialog open and m_pPrinter
    // untouched.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (PdfChosen()) {
        std::string file = GetDlgItemText(IDC_PDF_FILE).trimmed().toStdString();
        if (file.empty()) {
            platform::ShowMessage("Enter the name of the PDF file the pages are printed to.", "Print Setup",
                                  kMsgOk | kMsgIconExclamation);
            return;
        }
        // A bare name is a file in the folder the program prints to when it has no printer.
        if (!fs::path(file).has_parent_path()) file = platform::JoinPath(m_strPdfFolder, file);
        // The error_code overloads make a path that cannot be examined count as no directory
        // instead of throwing.
        std::error_code ec;
        const fs::path folder = fs::path(file).parent_path();
        // Refuses a name that is itself a folder, and a file whose folder is missing:
        // "/data/out/a.pdf" fails when "/data/out" does not exist. An existing file passes, as
        // nothing is written here.
        if (fs::is_directory(file, ec) || !fs::is_directory(folder, ec)) {
            platform::ShowMessage("The pages cannot be printed to " + file + ": " +
                                      (fs::is_directory(file, ec) ? "it is a folder." : "its folder does not exist."),
                                  "Print Setup", kMsgOk | kMsgIconExclamation);
            return;
        }
        // Set explicitly so that a name without a ".pdf" ending still produces a PDF.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(file));
    } else {
        printer->setPrinterName(GetDlgItemText(IDC_PRINTER_NAME));
    }
    const int paper = GetCurSel(IDC_PAPER_SIZE);
    // With no valid selection the new printer keeps its own default paper size.
    if (paper >= 0 && paper < static_cast<int>(std::size(kPapers))) printer->setPageSize(QPageSize(kPapers[paper].id));
    m_nOrientation = IsDlgButtonChecked(IDC_PORTRAIT) ? 1 : 2;
    printer->setPageOrientation(m_nOrientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
    m_pPrinter = std::move(printer);
    EndDialog(platform::IDOK);
}

void CPrintSetupDialog::OnCancel() { EndDialog(platform::IDCANCEL); }
