#include "app/batchlog.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/appendfile.h"
#include "engine/wholefile.h"
#include "platform/atomicfile.h"

namespace {

// A long run (watch mode runs for days) trims again once it has added this many lines.
constexpr std::size_t kSlackLines = 1000;
// The most of a log's end the trim keeps (and reads): lines of this program are short, so this
// holds the kept lines many times over, while a log grown huge by something else is never read
// whole.
constexpr std::size_t kMostKeptBytes = 8u << 20;
constexpr std::size_t kReadChunk = 64u << 10;

// The file the log's name stands for: the user's own link to a lab log is followed, as appending
// follows it, so a trim replaces the lab log's lines and keeps the link.
std::string FileBehind(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    return ec ? path : target.string();
}

}  // namespace

void BatchLog::BeginRun(const std::string& path, const std::string& folder, const std::string& firstFile) {
    path_ = path;
    problem_.clear();
    written_ = false;
    lines_ = 0;
    const std::time_t now = std::time(nullptr);
    char when[64] = {};
    std::strftime(when, sizeof when, "%c", std::localtime(&now));
    heading_ = "Batch of " + folder + " started " + when + ", first file " + firstFile;
}

bool BatchLog::Append(const std::string& line) {
    if (path_.empty()) return false;
    // The heading goes with the run's first line, in one append: no other run's line between.
    std::string text = written_ ? std::string() : OneLineText(heading_) + "\n";
    text += OneLineText(line) + "\n";
    // A log that is not there yet is made with these lines in it: one that cannot take them (a
    // full disk) is not left behind empty.
    const auto open = [this, &text](AppendFile& f) {
        f = OpenForAppend(path_, AppendOpen::CreateWithHeader, text);
        if (!f) problem_ = path_ + (f.refusal.empty() ? " cannot be opened" : " " + f.refusal);
        return static_cast<bool>(f);
    };
    AppendFile f;
    if (!open(f)) return false;
    // Trimmed only once the name is known to be the user's own regular file.
    if (!f.created && (!written_ || lines_ > kKeptLines + kSlackLines)) {
        CloseAppendFile(f);
        KeepLastLines();
        if (!open(f)) return false;
    }
    std::string reason;
    const bool whole = f.created || AppendText(f, text, &reason);
    CloseAppendFile(f);
    if (!whole) {
        problem_ = path_ + ": " + reason;
        return false;
    }
    lines_ += written_ ? 1 : 2;
    written_ = true;
    return true;
}

void BatchLog::KeepLastLines() {
    const std::string file = FileBehind(path_);
    // A log that is not a regular file is read as nothing: the append says what it is.
    const int fd = platform::OpenRegularFileForReading(file);
    if (fd < 0) return;
    struct stat st {};
    const off_t size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    // The end of the log, read backwards until it holds one line end more than the kept lines:
    // the kept part starts after that line end.
    std::vector<std::string> chunks;  // from the end backwards
    std::size_t read = 0;
    std::size_t lineEnds = 0;
    std::size_t keepFrom = std::string::npos;  // in bytes from the end of the file
    off_t at = size;
    bool failed = false;
    while (at > 0 && keepFrom == std::string::npos && read < kMostKeptBytes) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(at, kReadChunk));
        std::string chunk(want, '\0');
        const ssize_t got = ::pread(fd, chunk.data(), want, at - static_cast<off_t>(want));
        if (got != static_cast<ssize_t>(want)) {
            failed = true;
            break;
        }
        at -= static_cast<off_t>(want);
        for (std::size_t i = want; i-- > 0;) {
            if (chunk[i] == '\n' && ++lineEnds == kKeptLines + 1) {
                keepFrom = read + (want - i - 1);
                break;
            }
        }
        read += want;
        chunks.push_back(std::move(chunk));
    }
    ::close(fd);
    if (failed) return;
    if (keepFrom == std::string::npos) {
        if (at == 0) {
            lines_ = lineEnds;  // the whole log holds no more than the kept lines
            return;
        }
        // Lines too long to keep this many: the kept part starts at the first line in reach.
        std::size_t first = std::string::npos;
        const std::string& oldest = chunks.back();
        if (const auto nl = oldest.find('\n'); nl != std::string::npos) first = read - nl - 1;
        keepFrom = first == std::string::npos ? read : first;
    }
    std::string kept;
    kept.reserve(keepFrom);
    for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) kept += *c;
    kept.erase(0, kept.size() - keepFrom);
    // Replaced whole or not at all: a failure keeps the longer log (and is tried again later).
    lines_ = WriteWholeFile(file, kept) ? static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\n'))
                                                     : kKeptLines + 1;
}
