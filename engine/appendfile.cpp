#include "engine/appendfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <utility>
#include <vector>
#include <unistd.h>

#include "engine/privatefiles.h"
#include "engine/wholefile.h"

std::string ToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string OneLineText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) c = ' ';
    }
    return out;
}

bool OthersCanWriteBeside(const std::string& path) {
    const auto cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    struct stat st {};
    return ::stat(folder.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

namespace {

// A whole number or a decimal, as a spreadsheet reads it: blanks around it allowed.
bool IsPlainNumber(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return false;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') digits = true;
        else if (t[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

}  // namespace

std::string TextCellOf(std::string_view text) {
    std::string cell = OneLineText(text);
    // A spreadsheet's text import reads a cell that begins with a quote (after blanks) as a quoted
    // field that runs on to the next quote, rows later, and takes "=1+2" out of its quotes as a
    // formula; it runs "=HYPERLINK(...)" or "-2+3" as one too. Such a cell gets a leading
    // apostrophe, which the import keeps as text. A cell that begins with a blank stays text to the
    // import (the program's own model names begin " +").
    const std::size_t lead = cell.find_first_not_of(' ');
    const bool quoted = lead != std::string::npos && cell[lead] == '"';
    const bool formula = cell.size() > 1 && std::strchr("=+-@", cell.front()) != nullptr && !IsPlainNumber(cell);
    if (quoted || formula) cell.insert(cell.begin(), '\'');
    return cell;
}

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // Nothing taken and no error: the file cannot grow.
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Why bytes did not go out, in the words of the message that names the file.
std::string WriteFailureReason(int err, const std::string& path = {}) {
    if (err == EFBIG) return "the file has reached the largest size allowed";
    const std::string reason = CannotWriteReason(err, path);
    return reason.empty() ? std::strerror(err) : reason;
}


constexpr const char* kNotAFile = "is not a file";
constexpr const char* kOthersLink = "is a link another user made in a folder others can write";

enum class Opened { Yes, Missing, No };

std::string LinkToNothing(const std::string& path) {
    std::string to(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    to.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return to.empty() ? "is a link that leads to no file" : "is a link to " + to + ", where there is no file";
}

// Opens an existing file for appending without ever waiting on it: O_NONBLOCK keeps a FIFO
// without a reader from holding the open. Only a regular file is kept. In a folder others can
// write, a link counts only when this user made it, and a name that was no link when looked at
// is opened without following one (it cannot be swapped for a link in between).
Opened OpenExisting(const std::string& path, AppendFile& f) {
    struct stat ls {};
    if (::lstat(path.c_str(), &ls) != 0) {
        const int err = errno;
        if (err == ENOENT) return Opened::Missing;
        if (err == ENAMETOOLONG) f.refusal = "cannot be opened: " + WriteFailureReason(err, path);
        return Opened::No;
    }
    const bool shared = OthersCanWriteBeside(path);
    if (S_ISLNK(ls.st_mode) && shared && ls.st_uid != ::geteuid()) {
        f.refusal = kOthersLink;
        return Opened::No;
    }
    const int noFollow = (shared && !S_ISLNK(ls.st_mode)) ? O_NOFOLLOW : 0;
    // Read and write: the append looks at the file's last byte. A file the user may only write is
    // appended to all the same.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK | noFollow);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | noFollow);
    if (fd < 0) {
        const int err = errno;
        if (err == ENXIO || err == EISDIR || err == ENODEV) f.refusal = kNotAFile;
        if (err == ELOOP && noFollow != 0) f.refusal = kOthersLink;
        // A read-only disk or file, said as the system says it.
        if (f.refusal.empty() && err != ENOENT) {
            if (const std::string why = CannotWriteReason(err, path); !why.empty()) f.refusal = "cannot be written: " + why;
        }
        // A link of the user's own that leads nowhere: no file is made through it (where it leads
        // is the link's business), and the user is told what stands at the name.
        if (f.refusal.empty() && err == ENOENT && S_ISLNK(ls.st_mode)) f.refusal = LinkToNothing(path);
        errno = err;
        return err == ENOENT && f.refusal.empty() ? Opened::Missing : Opened::No;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        f.refusal = kNotAFile;
        return Opened::No;
    }
    (void)::fcntl(fd, F_SETFL, O_APPEND);
    f.fd = fd;
    return Opened::Yes;
}

enum class Linked { There, CannotLink, Failed };

// A new file appears with its header already in it: the header is written to a private file in
// the same folder, which is then moved in under the file's name only where no file stands. So
// when another program created the file meanwhile, this one appends to that file instead; and no
// other program's row can land between the creation and the header, as it could if the header
// were written after an exclusive create. There: the name is taken (made by this call, `created`,
// or by another program); CannotLink: this file system has no links (some removable media), the
// caller creates the file itself; Failed: the header could not be written (`reason`) or the
// folder refuses new files.
Linked LinkInWithHeader(const std::string& path, std::string_view header, bool& created, std::string& reason) {
    AsideFile aside;
    if (!aside.Create(path, 0644, nullptr)) {
        reason = CannotWriteReason(errno, path);
        return Linked::Failed;
    }
    if (!aside.Write(ToCrLf(header)) || !aside.Flush()) {
        reason = WriteFailureReason(errno);
        return Linked::Failed;
    }
    switch (aside.MoveIn(path, false)) {
    case AsideFile::Placed::Yes:
        created = true;
        return Linked::There;
    case AsideFile::Placed::NameTaken:
        return Linked::There;
    case AsideFile::Placed::Failed:
        break;
    }
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EXDEV) return Linked::CannotLink;
    // Another program's swap at the name is said in the writer's own words.
    reason = errno == EEXIST ? aside.Reason() : CannotWriteReason(errno, path);
    return Linked::Failed;
}

void CannotCreate(AppendFile& f, const std::string& reason) {
    if (!reason.empty()) f.refusal = "could not be created: " + reason;
}

}  // namespace

AppendFile OpenForAppend(const std::string& path, AppendOpen mode, std::string_view header) {
    AppendFile f;
    if (path.empty()) return f;
    const Opened existing = OpenExisting(path, f);
    if (existing != Opened::Missing || mode == AppendOpen::Existing) return f;

    if (!header.empty()) {
        std::string reason;
        switch (LinkInWithHeader(path, header, f.created, reason)) {
        case Linked::There:
            if (OpenExisting(path, f) != Opened::Yes) f.created = false;
            return f;
        case Linked::Failed:
            CannotCreate(f, reason);
            return f;
        case Linked::CannotLink:
            break;
        }
    }
    // No header, or a folder where files cannot be linked: create the file exclusively and write
    // its header first thing. A header that does not go out whole takes the file with it.
    f.fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (f.fd >= 0) {
        f.created = true;
        if (!header.empty() && !WriteAll(f.fd, ToCrLf(header))) {
            CannotCreate(f, WriteFailureReason(errno));
            ::close(f.fd);
            ::unlink(path.c_str());
            f.fd = -1;
            f.created = false;
        }
        return f;
    }
    if (errno == EEXIST) OpenExisting(path, f);  // created meanwhile
    else CannotCreate(f, CannotWriteReason(errno, path));
    return f;
}

namespace {

// How long a row waits for another writer's lock before it is refused. A writer of this program
// holds the lock only while it writes one row (well under a millisecond); a lock held for seconds
// is another program's (a lab's script, a copy of this program stopped mid-row, a lock on a network
// disk), and the window thread that waits here draws nothing, takes no command and answers no host
// meanwhile.
constexpr std::chrono::milliseconds kLongestLockWait{3000};
// The first look again comes soon, so that two writers of this program that meet lose no time;
// the looks then thin out to this gap.
constexpr std::chrono::milliseconds kLongestLockLookGap{50};

volatile std::sig_atomic_t g_lockWaitsStopped = 0;

// The files a run found locked by another program, by device and inode (the same file under any
// name): while the run lasts their lock is not waited for again.
bool g_rememberLocked = false;
std::vector<std::pair<dev_t, ino_t>> g_lockedFiles;

enum class Locked { Yes, NoLocks, HeldByAnother, HeldStill, Stopped };

// Holds the file's lock while it lives: every writer of the file (this program, another instance
// of it) looks at the file's end, writes and takes a torn write back as one step, so that no take-
// back can cut another writer's row. A file system without locks is written as before. The lock
// is asked for without blocking and looked at again for a few seconds at most; a pending end of
// the program stops the wait at once.
class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd) {
        struct stat st {};
        const bool known = g_rememberLocked && ::fstat(fd_, &st) == 0;
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        const auto remembered = known ? std::find(g_lockedFiles.begin(), g_lockedFiles.end(), id) : g_lockedFiles.end();
        const auto until = std::chrono::steady_clock::now() + kLongestLockWait;
        std::chrono::microseconds gap{500};
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                state_ = Locked::Yes;
                // Let go: the next time the file is waited for again.
                if (remembered != g_lockedFiles.end()) g_lockedFiles.erase(remembered);
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (g_lockWaitsStopped) {
                state_ = Locked::Stopped;
                return;
            }
            // Found locked earlier in this run and locked still: another wait would cost the
            // same seconds for every file of the run and end the same way.
            if (remembered != g_lockedFiles.end() && errno == EWOULDBLOCK) {
                state_ = Locked::HeldStill;
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                state_ = Locked::HeldByAnother;
                if (known) g_lockedFiles.push_back(id);
                return;
            }
            // A signal cuts the sleep short (nanosleep is never restarted), and the flag it set is
            // seen at the next look.
            const timespec pause{0, static_cast<long>(std::chrono::nanoseconds(gap).count())};
            ::nanosleep(&pause, nullptr);
            gap = std::min<std::chrono::microseconds>(gap * 2, kLongestLockLookGap);
        }
        state_ = Locked::NoLocks;
    }
    ~FileLock() {
        if (state_ == Locked::Yes) ::flock(fd_, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Why the row may not be written now; empty when it may.
    std::string Refusal() const {
        if (state_ == Locked::HeldByAnother)
            return "the file is locked by another program (waited " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLongestLockWait).count()) + " s)";
        if (state_ == Locked::HeldStill)
            return "the file is locked by another program (locked all through a wait earlier in this run, so not "
                   "waited for again)";
        if (state_ == Locked::Stopped) return "the file is locked by another program, and the program is ending";
        return {};
    }

private:
    int fd_;
    Locked state_ = Locked::NoLocks;
};

// Whether the file ends inside a line (its last byte is no line end): text another program saved
// without its last line end.
bool EndsInsideALine(int fd, off_t size) {
    if (size <= 0) return false;
    char last = '\n';
    return ::pread(fd, &last, 1, size - 1) == 1 && last != '\n' && last != '\r';
}

}  // namespace

bool AppendText(const AppendFile& f, std::string_view text, std::string* reason) {
    if (f.fd < 0) return false;
    const FileLock lock(f.fd);
    if (std::string refused = lock.Refusal(); !refused.empty()) {
        if (reason) *reason = std::move(refused);
        return false;
    }
    struct stat before {};
    const bool sized = ::fstat(f.fd, &before) == 0;
    // The first row must not be glued to a last line that has no line end.
    std::string bytes = sized && EndsInsideALine(f.fd, before.st_size) ? "\r\n" : "";
    bytes += ToCrLf(text);
    if (WriteAll(f.fd, bytes)) return true;
    const int err = errno;
    // The part that went out is taken back: the next row must not continue a torn one.
    if (sized) (void)::ftruncate(f.fd, before.st_size);
    if (reason) *reason = WriteFailureReason(err);
    return false;
}

void RememberLockedFiles(bool on) {
    g_rememberLocked = on;
    g_lockedFiles.clear();
}

void StopWaitingForLocks() { g_lockWaitsStopped = 1; }

// test seam: a test process that sent itself the end signal goes on waiting for locks.
void ResumeWaitingForLocks() { g_lockWaitsStopped = 0; }

void CloseAppendFile(AppendFile& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
}
