#include "app/batchlog.h"

#include <algorithm>
#include <ctime>

#include "engine/appendfile.h"
#include "platform/atomicfile.h"

namespace {

// A long run (watch mode runs for days) trims again once it has added this many lines.
constexpr std::size_t kSlackLines = 1000;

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
    const auto open = [this](AppendFile& f) {
        f = OpenForAppend(path_, AppendOpen::CreateWithHeader);
        if (!f) problem_ = path_ + (f.refusal.empty() ? " cannot be opened" : " " + f.refusal);
        return static_cast<bool>(f);
    };
    AppendFile f;
    if (!open(f)) return false;
    // Trimmed only once the name is known to be the user's own regular file.
    if (!written_ || lines_ > kKeptLines + kSlackLines) {
        CloseAppendFile(f);
        KeepLastLines();
        if (!open(f)) return false;
    }
    // The heading goes with the run's first line, in one append: no other run's line between.
    std::string text = written_ ? std::string() : OneLineText(heading_) + "\n";
    text += OneLineText(line) + "\n";
    std::string reason;
    const bool whole = AppendText(f, text, &reason);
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
    std::string bytes;
    // A log that is not a regular file is read as nothing: the append says what it is.
    if (!platform::ReadWholeFile(path_, bytes)) return;
    const std::size_t count = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    lines_ = count;
    if (count <= kKeptLines) return;
    // Cut after the line end that leaves the last kKeptLines lines.
    std::size_t drop = count - kKeptLines;
    std::size_t at = 0;
    while (drop > 0) {
        at = bytes.find('\n', at) + 1;
        --drop;
    }
    // Replaced whole or not at all: a failure keeps the longer log.
    if (platform::WriteFileAtomically(path_, bytes.substr(at))) lines_ = kKeptLines;
}
