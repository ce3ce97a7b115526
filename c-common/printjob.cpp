#include "c-common/printjob.h"

#include <QPrinter>

#include <filesystem>

namespace ccommon {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The chosen name numbered with the first number whose file is not there: "Tarlon.1.pdf", ...
std::string FreeNumberedName(const std::string& path) {
    const fs::path p(path);
    std::string out = path;
    for (int n = 1; n < 100000; ++n) {
        out = (p.parent_path() / (p.stem().string() + "." + std::to_string(n) + p.extension().string())).string();
        if (!Exists(out)) break;
    }
    return out;
}

}  // namespace

PrintJob::PrintJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
    if (printer_ && printer_->outputFormat() == QPrinter::PdfFormat)
        pdfPath_ = printer_->outputFileName().toStdString();
}

PrintJob::~PrintJob() { EndDocument(); }

std::string PrintJob::NextOutputFile() {
    // Every document of a PDF printer is a file of its own: the chosen name first, then the
    // same name numbered, so a later document never overwrites an earlier one.
    if (documentsEnded_ > 0) return FreeNumberedName(pdfPath_);
    const bool confirmed = confirmed_ == pdfPath_;
    confirmed_.clear();
    // The chosen name holds a file from before: whoever decides is asked, every time.
    if (confirmed || !Exists(pdfPath_)) return pdfPath_;
    const std::string freeName = FreeNumberedName(pdfPath_);
    switch (question_ ? question_(pdfPath_, freeName) : ExistingPrintFile::FreeName) {
        case ExistingPrintFile::Replace: return pdfPath_;
        case ExistingPrintFile::FreeName: return freeName;
        case ExistingPrintFile::Cancel: break;
    }
    return {};
}

bool PrintJob::StartPage(const std::string& docName) {
    declined_ = false;
    if (!printer_) return false;
    if (!painter_.isActive()) {
        printer_->setDocName(QString::fromStdString(docName));
        if (!pdfPath_.empty()) {
            const std::string out = NextOutputFile();
            if (out.empty()) {
                declined_ = true;
                return false;
            }
            printer_->setOutputFileName(QString::fromStdString(out));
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
    // Between documents the printer names the file chosen for it, not the numbered one just
    // written: a later set-up starts from the user's choice.
    if (!pdfPath_.empty()) printer_->setOutputFileName(QString::fromStdString(pdfPath_));
}

}  // namespace ccommon
