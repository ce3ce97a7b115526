// A printer and the print document in progress on it: what the program keeps between the graphs
// of a printed page, and between the pages of one printing run.
#pragma once

#include <QPainter>
#include <QRect>

#include <functional>
#include <memory>
#include <string>

class QPrinter;
class AsideFile;

namespace ccommon {

class StagedPages;

// What a print to a file does with a file of that name that is there already.
enum class ExistingPrintFile { Replace, FreeName, Cancel };
// Asked with the file's path and the free name the document would take instead.
using ExistingPrintFileQuestion = std::function<ExistingPrintFile(const std::string& path, const std::string& freeName)>;
// Told, in words for the user, that a PDF document could not be written whole.
using PrintFileFailure = std::function<void(const std::string& text)>;

// Whether the bytes are a whole PDF file as a writer ends it: its cross-reference table where its
// end says, and every object the table lists where the table says. A file cut short, or missing
// bytes anywhere, is not.
bool PdfIsWhole(const std::string& bytes);

class PrintJob {
public:
    explicit PrintJob(std::unique_ptr<QPrinter> printer);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    QPrinter& Printer() { return *printer_; }
    QPainter& Painter() { return painter_; }

    // Who decides, each time a document would be written over an existing file, what happens to
    // it. Without one the document takes a free name: nothing is replaced unasked.
    void SetExistingFileQuestion(ExistingPrintFileQuestion question) { question_ = std::move(question); }
    // The print dialog that chose this printer has just asked about replacing its file: the next
    // document goes there without a second question.
    void ReplaceConfirmed() { confirmed_ = pdfPath_; }
    // Who is told when a PDF document could not be written whole. A PDF is written beside its
    // name and takes the name only once it is whole, so a full disk leaves no empty or cut file
    // and an older file of that name stays as it was.
    void SetFailureReport(PrintFileFailure report) { failure_ = std::move(report); }
    // The file the document in progress (or the next one) goes to; empty for a printer.
    const std::string& DocumentFile() const { return documentFile_; }

    // Starts a page: the first page of a new document named `docName`, or the next page of the
    // document in progress. False when the printer refuses or the user declined to print over
    // an existing file (nothing is then open).
    bool StartPage(const std::string& docName);
    // The last StartPage found nothing to do because the user cancelled it, not because the
    // printer failed.
    bool Declined() const { return declined_; }
    // The page is done; the next StartPage opens a new one.
    void EndPage();
    // Finishes the document: the job goes to the printer, or the PDF file is complete. A
    // document never holds an empty last page. False when a PDF could not be written whole
    // (the failure report has been told).
    bool EndDocument();

    bool DocumentOpen() const { return painter_.isActive(); }
    bool PageOpen() const { return pageOpen_; }

private:
    // The file of the next document of a PDF printer; empty when the user cancelled.
    std::string NextOutputFile();
    // Gives the PDF written beside its name that name, once it is whole; false (and said) when not.
    bool MoveDocumentIn();
    // A PDF printer whose writing once failed writes nothing more (its writer keeps the failure):
    // the next document gets a new one set up as it was.
    void RenewPdfPrinter();

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    std::string pdfPath_;  // the name chosen for the PDF output; later documents are numbered
    std::string confirmed_;
    std::string documentFile_;  // the name of the PDF document in progress
    std::unique_ptr<AsideFile> aside_;  // where it is written until it is whole
    std::unique_ptr<StagedPages> staged_;  // where the printer writes it without /proc
    bool replacing_ = false;    // the user chose to replace the file of that name
    ExistingPrintFileQuestion question_;
    PrintFileFailure failure_;
    bool declined_ = false;
    bool pageOpen_ = false;
    int pages_ = 0;
    int documentsEnded_ = 0;
};

}  // namespace ccommon
