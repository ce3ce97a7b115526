// A printer and the print document in progress on it: what the program keeps between the graphs
// of a printed page, and between the pages of one printing run.
#pragma once

#include <QPainter>
#include <QRect>

#include <functional>
#include <memory>
#include <string>

class QPrinter;

namespace ccommon {

// What a print to a file does with a file of that name that is there already.
enum class ExistingPrintFile { Replace, FreeName, Cancel };
// Asked with the file's path and the free name the document would take instead.
using ExistingPrintFileQuestion = std::function<ExistingPrintFile(const std::string& path, const std::string& freeName)>;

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
    // document never holds an empty last page.
    void EndDocument();

    bool DocumentOpen() const { return painter_.isActive(); }
    bool PageOpen() const { return pageOpen_; }

private:
    // The file of the next document of a PDF printer; empty when the user cancelled.
    std::string NextOutputFile();

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    std::string pdfPath_;  // the name chosen for the PDF output; later documents are numbered
    std::string confirmed_;
    ExistingPrintFileQuestion question_;
    bool declined_ = false;
    bool pageOpen_ = false;
    int pages_ = 0;
    int documentsEnded_ = 0;
};

}  // namespace ccommon
