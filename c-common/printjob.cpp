#include "c-common/printjob.h"

#include <QPrinter>

#include <filesystem>

namespace ccommon {

namespace fs = std::filesystem;

PrintJob::PrintJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
    if (printer_ && printer_->outputFormat() == QPrinter::PdfFormat)
        pdfPath_ = printer_->outputFileName().toStdString();
}

PrintJob::~PrintJob() { EndDocument(); }

bool PrintJob::StartPage(const std::string& docName) {
    if (!printer_) return false;
    if (!painter_.isActive()) {
        printer_->setDocName(QString::fromStdString(docName));
        if (!pdfPath_.empty()) {
            // Every document of a PDF printer is a file of its own: the chosen name first, then
            // the same name numbered, so a later document never overwrites an earlier one.
            std::string out = pdfPath_;
            const fs::path p(pdfPath_);
            for (int n = 1; documentsEnded_ > 0 && n < 100000; ++n) {
                std::error_code ec;
                out = (p.parent_path() / (p.stem().string() + "." + std::to_string(n) + p.extension().string())).string();
                if (!fs::exists(out, ec)) break;
            }
            printer_->setOutputFileName(QString::fromStdString(out));
            lastOutput_ = out;
        }
        if (!painter_.begin(printer_.get())) return false;
        pages_ = 1;
    } else if (!pageOpen_) {
        if (!printer_->newPage()) return false;
        ++pages_;
    }
    pageOpen_ = true;
    return true;
}

void PrintJob::EndPage() { pageOpen_ = false; }

void PrintJob::EndDocument() {
    pageOpen_ = false;
    if (!painter_.isActive()) return;
    painter_.end();
    ++documentsEnded_;
}

}  // namespace ccommon
