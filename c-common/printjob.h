// A printer and the print document in progress on it: what the program keeps between the graphs
// of a printed page, and between the pages of one printing run.
#pragma once

#include <QPainter>
#include <QRect>

#include <memory>
#include <string>

class QPrinter;

namespace ccommon {

class PrintJob {
public:
    explicit PrintJob(std::unique_ptr<QPrinter> printer);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    QPrinter& Printer() { return *printer_; }
    QPainter& Painter() { return painter_; }

    // Starts a page: the first page of a new document named `docName`, or the next page of the
    // document in progress. False when the printer refuses (nothing is then open).
    bool StartPage(const std::string& docName);
    // The page is done; the next StartPage opens a new one.
    void EndPage();
    // Finishes the document: the job goes to the printer, or the PDF file is complete. A
    // document never holds an empty last page.
    void EndDocument();

    bool DocumentOpen() const { return painter_.isActive(); }
    bool PageOpen() const { return pageOpen_; }

private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    std::string pdfPath_;  // the name chosen for the PDF output; later documents are numbered
    std::string lastOutput_;
    bool pageOpen_ = false;
    int pages_ = 0;
    int documentsEnded_ = 0;
};

}  // namespace ccommon
