#include "c-common/printjob.h"

#include <QPrinter>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/wholefile.h"
#include "platform/folders.h"

namespace ccommon {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The chosen name numbered with the first number whose name is free: "Tarlon.1.pdf", ...
std::string FreeNumberedName(const std::string& path) {
    const fs::path p(path);
    const std::string extension = p.extension().string();
    const std::string stem = FreeNameStem(p.parent_path().string(), p.stem().string(), extension, false, 1);
    return (p.parent_path() / (stem + extension)).string();
}

// Why bytes did not reach the disk, in the words of a message naming the file.
std::string WriteFailure(int err) {
    switch (err) {
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        default: return std::strerror(err);
    }
}

// Why a document came out cut when its writer said nothing: a disk with no room left, most often.
std::string CutShortReason(const std::string& path) {
    struct statvfs disk {};
    const std::string folder = fs::path(path).parent_path().string();
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < 64 * 1024)
        return "the disk is full";
    return "it was not written whole";
}

// The bytes of a file of the program's own folder; empty when it cannot be read.
std::string ReadStagedPages(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// The unsigned number at `at` (after blanks and line ends); false when there is none.
bool NumberAt(const std::string& b, std::size_t& at, unsigned long long& value) {
    while (at < b.size() && std::isspace(static_cast<unsigned char>(b[at]))) ++at;
    const std::size_t begin = at;
    value = 0;
    while (at < b.size() && std::isdigit(static_cast<unsigned char>(b[at])) && at - begin < 19)
        value = value * 10 + static_cast<unsigned>(b[at++] - '0');
    return at > begin;
}

}  // namespace

// Where the printer writes the pages on a system that has no path for an open file (no /proc):
// a folder of the program's own that only this user may enter, made anew for the document, so
// that no name in it can be swapped for a link by anyone else. The pages are copied into the
// file beside the user's name when the document is done.
class StagedPages {
public:
    StagedPages() {
        std::error_code ec;
        std::string base = platform::PrivateTempFolder();
        if (base.empty()) base = fs::temp_directory_path(ec).string();
        if (base.empty()) base = "/tmp";
        std::string pattern = base + (base.back() == '/' ? "" : "/") + "tarlon-pages-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        // The folder is looked at as made: this user's, and nobody else's to write in (a share
        // that refuses permissions could give it others' rights).
        struct stat st {};
        const bool looked = ::lstat(folder_.c_str(), &st) == 0;
        if (!looked || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
            const int why = looked ? EPERM : errno;
            Remove();
            errno = why;
        }
    }
    ~StagedPages() { Remove(); }
    StagedPages(const StagedPages&) = delete;
    StagedPages& operator=(const StagedPages&) = delete;

    // The file the printer writes; empty when no such folder could be made (errno says why).
    std::string File() const { return folder_.empty() ? std::string() : folder_ + "/pages.pdf"; }

private:
    void Remove() {
        if (folder_.empty()) return;
        ::unlink(File().c_str());
        ::rmdir(folder_.c_str());
        folder_.clear();
    }

    std::string folder_;
};

bool PdfIsWhole(const std::string& b) {
    std::size_t end = b.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(b[end - 1]))) --end;
    if (end < 5 || b.compare(end - 5, 5, "%%EOF") != 0) return false;
    const std::size_t mark = b.rfind("startxref", end);
    if (mark == std::string::npos) return false;
    std::size_t at = mark + 9;
    unsigned long long table = 0;
    if (!NumberAt(b, at, table) || table >= b.size() || b.compare(table, 4, "xref") != 0) return false;
    at = table + 4;
    // Sections of the table: the first object's number and the count, then 20 bytes an object.
    bool any = false;
    for (;;) {
        std::size_t next = at;
        unsigned long long first = 0, count = 0;
        if (!NumberAt(b, next, first)) break;
        if (!NumberAt(b, next, count)) return false;
        while (next < b.size() && (b[next] == ' ' || b[next] == '\r' || b[next] == '\n')) ++next;
        if (count > (b.size() - next) / 20) return false;
        for (unsigned long long k = 0; k < count; ++k, next += 20) {
            std::size_t field = next;
            unsigned long long offset = 0, generation = 0;
            if (!NumberAt(b, field, offset) || !NumberAt(b, field, generation)) return false;
            while (field < next + 20 && b[field] == ' ') ++field;
            if (field >= next + 20 || (b[field] != 'n' && b[field] != 'f')) return false;
            if (b[field] == 'f' || offset == 0) continue;
            const std::string object = std::to_string(first + k) + " ";
            if (offset >= b.size() || b.compare(offset, object.size(), object) != 0) return false;
        }
        at = next;
        any = true;
    }
    return any;
}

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
            // Written beside its name until it is whole (see MoveDocumentIn), into a file only
            // this program made: the printer is handed the path of that very file, so nothing
            // planted at a name beside the user's file can take the pages. The printer opens
            // the path it is given following links: the aside file's own name, which anyone who
            // may write in the folder can swap for a link, is never given to it.
            documentFile_ = out;
            replacing_ = Exists(out);
            aside_ = std::make_unique<AsideFile>();
            if (!aside_->Create(out)) {
                const int why = errno;
                aside_.reset();
                errno = why;
                return false;
            }
            std::string pages = aside_->OwnPath();
            if (pages.empty()) {
                staged_ = std::make_unique<StagedPages>();
                pages = staged_->File();
                if (pages.empty()) {
                    const int why = errno;
                    staged_.reset();
                    aside_.reset();
                    errno = why;
                    return false;
                }
            }
            printer_->setOutputFileName(QString::fromStdString(pages));
        }
        if (!painter_.begin(printer_.get())) {
            const int why = errno;
            staged_.reset();
            aside_.reset();
            errno = why;
            return false;
        }
        pages_ = 1;
    } else if (!pageOpen_) {
        if (!printer_->newPage()) return false;
        ++pages_;
    }
    pageOpen_ = true;
    return true;
}

void PrintJob::EndPage() { pageOpen_ = false; }

bool PrintJob::EndDocument() {
    pageOpen_ = false;
    if (!painter_.isActive()) return true;
    painter_.end();
    const bool whole = !aside_ || MoveDocumentIn();
    // A document that was not written leaves its name to the next one.
    if (whole) ++documentsEnded_;
    else RenewPdfPrinter();
    // Between documents the printer names the file chosen for it, not the numbered one just
    // written: a later set-up starts from the user's choice.
    if (!pdfPath_.empty()) printer_->setOutputFileName(QString::fromStdString(pdfPath_));
    return whole;
}

void PrintJob::RenewPdfPrinter() {
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    fresh->setOutputFormat(QPrinter::PdfFormat);
    fresh->setResolution(printer_->resolution());
    fresh->setPageLayout(printer_->pageLayout());
    fresh->setColorMode(printer_->colorMode());
    fresh->setFullPage(printer_->fullPage());
    fresh->setCreator(printer_->creator());
    fresh->setPdfVersion(printer_->pdfVersion());
    printer_ = std::move(fresh);
}

bool PrintJob::MoveDocumentIn() {
    const std::unique_ptr<AsideFile> aside = std::move(aside_);
    const std::unique_ptr<StagedPages> staged = std::move(staged_);
    // The PDF writer says nothing of bytes the disk did not take: the file is looked at instead.
    std::string reason;
    std::string bytes;
    if (staged) {
        // The pages were written in the program's own folder: they go into the file beside the
        // user's name now, and the disk there says whether it takes them.
        bytes = ReadStagedPages(staged->File());
        if (!PdfIsWhole(bytes)) reason = CutShortReason(staged->File());
        else if (!aside->Write(bytes) || !aside->Flush(nullptr, static_cast<long long>(bytes.size())))
            reason = WriteFailure(errno);
    } else if (!aside->Flush()) {
        reason = WriteFailure(errno);
    } else if (!aside->ReadBack(bytes) || !PdfIsWhole(bytes)) {
        reason = CutShortReason(documentFile_);
    }
    if (reason.empty()) {
        // Only a file the user chose to replace is replaced: a file that has come to the name
        // meanwhile is left, and the document takes the next free name.
        std::string target = documentFile_;
        for (int tries = 0; tries < 1000; ++tries) {
            const AsideFile::Placed placed = aside->MoveIn(target, replacing_);
            if (placed == AsideFile::Placed::Yes) {
                documentFile_ = target;
                return true;
            }
            if (placed == AsideFile::Placed::Failed) break;
            target = FreeNumberedName(pdfPath_);
        }
        // The writer's own words: "another program changed it while it was written", never
        // the system's "File exists".
        reason = aside->Reason().empty() ? WriteFailure(errno) : aside->Reason();
    }
    aside->Discard();
    if (failure_)
        failure_(documentFile_ + ": the printed pages could not be written: " + reason +
                 (replacing_ && !aside->Renamed() ? ". The file keeps what it held before." : "."));
    return false;
}

}  // namespace ccommon
