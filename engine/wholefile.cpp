#include "engine/wholefile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/privatefiles.h"

namespace {

constexpr int kNameTries = 100;
constexpr int kMaxNameNumber = 100000;

std::string FolderPart(const std::string& path) {
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A name nobody can guess: 16 letters and digits from the system's random source (95 bits), after
// a dot, so that the folder's listing does not show it among the user's files. 24 bytes: it fits
// beside a target name of any length.
std::string RandomAsideName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 16> noise{};
    std::size_t got = 0;
    while (got < noise.size()) {
        const ssize_t n = ::getrandom(noise.data() + got, noise.size() - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // No random source from the system (a very old kernel): the library's own.
            std::random_device device;
            for (unsigned char& c : noise) c = static_cast<unsigned char>(device());
            break;
        }
    }
    std::string name = ".tarlon-";
    for (unsigned char c : noise) name.push_back(kLetters[c % (sizeof kLetters - 1)]);
    return name;
}

// Whether a permission change of the program's own new file was refused as such a folder refuses
// it (a share mounted for all users, NFS squashing every user to one, a FAT stick, a read-only
// attribute): the file keeps the permissions it was created with, and the save goes on.
bool PermissionChangeRefused(int err) {
    return err == EPERM || err == EACCES || err == EROFS || err == EOPNOTSUPP || err == ENOSYS;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// The longest start of `text` of at most `bytes` bytes that ends between two UTF-8 characters.
std::string Utf8Prefix(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t cut = bytes;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string Why(int err, const std::string& target) {
    if (err == EFBIG) return "the file has reached the largest size allowed";
    std::string reason = CannotWriteReason(err, target);
    return reason.empty() ? std::string(std::strerror(err)) : reason;
}

}  // namespace

std::function<std::string()>& AsideNameSource() {
    static std::function<std::string()> source = RandomAsideName;
    return source;
}

// test seam: the folder of the process's own descriptors, so a test can run as on a system that has none.
std::function<std::string()>& OwnDescriptorFolder() {
    static std::function<std::string()> folder = [] { return std::string("/proc/self/fd/"); };
    return folder;
}

AsideFile::~AsideFile() { Discard(); }

void AsideFile::FailWith(int err, std::string* error) { FailWith(err, Why(err, target_), error); }

void AsideFile::FailWith(int err, const std::string& why, std::string* error) {
    reason_ = why;
    if (error) *error = "cannot write " + target_ + ": " + why;
    errno = err;
}

bool AsideFile::Create(const std::string& target, std::string* error) {
    struct stat st {};
    // A file that is replaced keeps its permissions (never a set-id bit); a new one gets the
    // user's usual ones (0666 under the umask the process has, which the system applies).
    const bool replacing = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!Create(target, replacing ? st.st_mode & 0777 : 0666, error)) return false;
    if (replacing) keptMode_ = static_cast<int>(st.st_mode & 0777);
    return true;
}

bool AsideFile::Create(const std::string& target, unsigned mode, std::string* error) {
    Discard();
    target_ = target;
    reason_.clear();
    keptMode_ = -1;
    modeSettled_ = false;
    if (FileNameTooLong(target)) {
        FailWith(ENAMETOOLONG, error);
        return false;
    }
    const std::string folder = FolderPart(target);
    for (int tries = 0; tries < kNameTries; ++tries) {
        const std::string name = folder + AsideNameSource()();
        // Only a name nothing stands at is taken, and never through a link: something planted at
        // the name (a file, a link to another file) is passed over for the next name. Created
        // with the permissions it ends with, under the umask: never more open while it is
        // written than afterwards, and a user whose umask keeps files private gets them private.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
        if (fd >= 0) {
            fd_ = fd;
            aside_ = name;
            return true;
        }
        if (errno != EEXIST && errno != ELOOP && errno != EINTR) break;
    }
    FailWith(errno, error);
    return false;
}

bool AsideFile::SettleMode(std::string* error) {
    if (modeSettled_) return true;
    modeSettled_ = true;
    struct stat st {};
    if (keptMode_ < 0 || (::fstat(fd_, &st) == 0 && (st.st_mode & 0777) == static_cast<unsigned>(keptMode_)))
        return true;
    // The bits the umask took from the replaced file's permissions are given back. A folder that
    // refuses permission changes (the file is the program's own, so that is all a refusal can
    // be) leaves the file as it was created: the save is never lost for it.
    if (::fchmod(fd_, static_cast<mode_t>(keptMode_)) == 0 || PermissionChangeRefused(errno)) return true;
    FailWith(errno, error);
    return false;
}

std::string AsideFile::OwnPath() const {
    if (fd_ < 0) return {};
    // The descriptor's own entry opens the file it holds, not whatever stands at its name.
    const std::string own = OwnDescriptorFolder()() + std::to_string(fd_);
    struct stat byName {}, byFd {};
    if (::stat(own.c_str(), &byName) == 0 && ::fstat(fd_, &byFd) == 0 && SameFile(byName, byFd)) return own;
    // No such entry (a system without /proc): the file's own name is no answer, as anyone who
    // may write in its folder can put a link there.
    return {};
}

bool AsideFile::Write(std::string_view bytes, std::string* error) {
    if (fd_ < 0) return false;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWith(errno, error);
            return false;
        }
        if (n == 0) {
            // Nothing taken and no error: the file cannot grow.
            FailWith(ENOSPC, error);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AsideFile::Flush(std::string* error, long long expected) {
    if (fd_ < 0) return false;
    // The permissions first, so that the change is on the disk with the bytes, and no change of
    // the writer's own comes after the last look at the name before it is moved in.
    if (!SettleMode(error)) return false;
    if (::fsync(fd_) != 0) {
        FailWith(errno, error);
        return false;
    }
    struct stat st {};
    if (expected >= 0 && (::fstat(fd_, &st) != 0 || st.st_size != expected)) {
        FailWith(EIO, "it was not written whole", error);
        return false;
    }
    return true;
}

bool AsideFile::ReadBack(std::string& bytes) const {
    bytes.clear();
    if (fd_ < 0) return false;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd_, chunk, sizeof chunk, at);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
}

AsideFile::Placed AsideFile::MoveIn(const std::string& target, bool replace, std::string* error) {
    renamed_ = false;
    if (fd_ < 0) return Placed::Failed;
    target_ = target;
    if (!modeSettled_) {
        if (!SettleMode(error)) return Placed::Failed;
        if (::fsync(fd_) != 0) {
            FailWith(errno, error);
            return Placed::Failed;
        }
    }
    // The name must still hold this file: one another program put there meanwhile (in a folder
    // others may write) is never moved in under the user's name. Nothing of the writer's own
    // happens between this look and the move, so nobody watching the folder is told when to swap.
    struct stat byName {}, byFd {};
    if (::lstat(aside_.c_str(), &byName) != 0 || ::fstat(fd_, &byFd) != 0 || !SameFile(byName, byFd)) {
        FailWith(EEXIST, "another program changed it while it was written", error);
        aside_.clear();  // not this program's file any more: never removed
        Discard();
        return Placed::Failed;
    }
    int done = replace ? ::rename(aside_.c_str(), target.c_str())
                       : ::renameat2(AT_FDCWD, aside_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (done != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // A file system that cannot rename so: a link takes no name that is there either.
        done = ::link(aside_.c_str(), target.c_str());
        if (done == 0) ::unlink(aside_.c_str());
    }
    if (done != 0) {
        const int err = errno;
        if (!replace && err == EEXIST) return Placed::NameTaken;
        FailWith(err, error);
        return Placed::Failed;
    }
    aside_.clear();
    renamed_ = true;
    // A swap can still come between that look and the move: the name is looked at once more,
    // now that the move is done. What stands there must be the file written.
    struct stat placed {};
    if (::lstat(target.c_str(), &placed) != 0 || !SameFile(placed, byFd)) {
        // A link is never what the program writes: one at the name came with the swap, and is
        // taken away so that nothing is later written through it under the user's name.
        if (S_ISLNK(placed.st_mode)) ::unlink(target.c_str());
        FailWith(EEXIST,
                 "another program put something else at its name as it was saved; it does not hold what "
                 "was written",
                 error);
        Discard();
        return Placed::Failed;
    }
    // The bytes were flushed before the move: a late close error has nothing left to lose.
    ::close(fd_);
    fd_ = -1;
    return Placed::Yes;
}

void AsideFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!aside_.empty()) ::unlink(aside_.c_str());
    aside_.clear();
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error, std::string* reason) {
    AsideFile file;
    const bool written = file.Create(path, error) && file.Write(bytes, error) &&
                         file.Flush(error, static_cast<long long>(bytes.size())) &&
                         file.MoveIn(path, true, error) == AsideFile::Placed::Yes;
    if (!written && reason) *reason = file.Reason();
    return written;
}

std::string FreeNameStem(const std::string& folder, const std::string& stem, const std::string& suffix,
                         bool unnumberedFirst, int firstNumber, const std::string& companion) {
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const auto standing = [&](const std::string& name) {
        struct stat st {};
        return ::lstat((dir + name).c_str(), &st) == 0;
    };
    const auto taken = [&](const std::string& candidate) {
        return standing(candidate + suffix) || (!companion.empty() && standing(candidate + companion));
    };
    // The shorter stem a long name takes must leave room for the longer of the two suffixes.
    const std::size_t longest = std::max(suffix.size(), companion.size());
    if (unnumberedFirst && !taken(stem)) return stem;
    std::string candidate;
    for (int n = firstNumber; n < firstNumber + kMaxNameNumber; ++n) {
        const std::string number = "." + std::to_string(n);
        // A numbered name longer than a file name may be takes a shorter stem (whole characters
        // only): the user's name of the longest length still gets its numbered ones.
        const std::size_t room = kLongestFileName > number.size() + longest
                                     ? kLongestFileName - number.size() - longest
                                     : 0;
        candidate = Utf8Prefix(stem, room) + number;
        if (!taken(candidate)) break;
    }
    return candidate;
}
