#include "engine/wholefile.h"

#include <array>
#include <cerrno>
#include <cstdio>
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

// The permissions the user's new files get: 0666 under the process's umask, read once from the
// system (setting the umask to look at it would change it for every thread meanwhile).
unsigned NewFileMode() {
    static const unsigned mode = [] {
        unsigned mask = 022;
        if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status)) {
                unsigned value = 0;
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    mask = value;
                    break;
                }
            }
            std::fclose(status);
        }
        return 0666u & ~mask;
    }();
    return mode;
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

AsideFile::~AsideFile() { Discard(); }

std::string AsideFile::FailWith(int err, std::string* error) const {
    const std::string text = "cannot write " + target_ + ": " + Why(err, target_);
    if (error) *error = text;
    errno = err;
    return text;
}

bool AsideFile::Create(const std::string& target, std::string* error) {
    struct stat st {};
    // A file that is replaced keeps its permissions (never a set-id bit); a new one gets the
    // user's usual ones.
    const bool replacing = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!Create(target, 0666, error)) return false;
    if (replacing) finalMode_ = st.st_mode & 0777;
    return true;
}

bool AsideFile::Create(const std::string& target, unsigned mode, std::string* error) {
    Discard();
    target_ = target;
    finalMode_ = mode & NewFileMode();
    if (FileNameTooLong(target)) {
        FailWith(ENAMETOOLONG, error);
        return false;
    }
    const std::string folder = FolderPart(target);
    for (int tries = 0; tries < kNameTries; ++tries) {
        const std::string name = folder + AsideNameSource()();
        // Only a name nothing stands at is taken, and never through a link: something planted at
        // the name (a file, a link to another file) is passed over for the next name. Private
        // to the user while it is written.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

std::string AsideFile::OwnPath() const {
    if (fd_ < 0) return {};
    // The descriptor's own entry opens the file it holds, not whatever stands at its name.
    const std::string own = "/proc/self/fd/" + std::to_string(fd_);
    struct stat byName {}, byFd {};
    if (::stat(own.c_str(), &byName) == 0 && ::fstat(fd_, &byFd) == 0 && byName.st_ino == byFd.st_ino &&
        byName.st_dev == byFd.st_dev)
        return own;
    return aside_;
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
    if (::fsync(fd_) != 0) {
        FailWith(errno, error);
        return false;
    }
    struct stat st {};
    if (expected >= 0 && (::fstat(fd_, &st) != 0 || st.st_size != expected)) {
        if (error) *error = "cannot write " + target_ + ": it was not written whole";
        errno = EIO;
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
    if (fd_ < 0) return Placed::Failed;
    target_ = target;
    // The name must still hold this file: one another program put there meanwhile (in a folder
    // others may write) is never moved in under the user's name.
    struct stat byName {}, byFd {};
    if (::lstat(aside_.c_str(), &byName) != 0 || ::fstat(fd_, &byFd) != 0 || byName.st_ino != byFd.st_ino ||
        byName.st_dev != byFd.st_dev) {
        if (error) *error = "cannot write " + target + ": another program changed it while it was written";
        errno = EEXIST;
        aside_.clear();  // not this program's file any more: never removed
        Discard();
        return Placed::Failed;
    }
    if (::fchmod(fd_, finalMode_) != 0) {
        FailWith(errno, error);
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

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error) {
    AsideFile file;
    if (!file.Create(path, error) || !file.Write(bytes, error) ||
        !file.Flush(error, static_cast<long long>(bytes.size())))
        return false;
    return file.MoveIn(path, true, error) == AsideFile::Placed::Yes;
}

std::string FreeNameStem(const std::string& folder, const std::string& stem, const std::string& suffix,
                         bool unnumberedFirst, int firstNumber) {
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const auto taken = [&](const std::string& candidate) {
        struct stat st {};
        return ::lstat((dir + candidate + suffix).c_str(), &st) == 0;
    };
    if (unnumberedFirst && !taken(stem)) return stem;
    std::string candidate;
    for (int n = firstNumber; n < firstNumber + kMaxNameNumber; ++n) {
        candidate = stem + "." + std::to_string(n);
        if (!taken(candidate)) break;
    }
    return candidate;
}
