#include "platform/folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/atomicfile.h"
#include "platform/messagebox.h"

namespace platform {

namespace {

// The names of the document copies in the private temporary folder begin so.
constexpr const char* kCopyPrefix = "document-";

std::string& PrivateTempFolderRef() {
    static std::string folder;
    return folder;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

std::string ExecutableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

}  // namespace

std::string StripTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

std::string JoinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    std::string left = StripTrailingSeparator(a);
    std::size_t start = 0;
    while (start < b.size() && (b[start] == '/' || b[start] == '\\')) ++start;
    // Built by appending: GCC 12 at -O3 warns falsely on operator+ chains here.
    std::string joined = left == "/" ? std::string() : left;
    joined += '/';
    joined.append(b, start, std::string::npos);
    return joined;
}

std::string KnownFolderPath(KnownFolder which) {
    std::string path;
    switch (which) {
    case KnownFolder::Common:
        path = Env("TARLON_COMMON_DIR");
        if (path.empty()) path = "/var/lib/tarlon";
        break;
    case KnownFolder::User:
        path = Env("TARLON_USER_DIR");
        if (path.empty()) {
            std::string data = Env("XDG_DATA_HOME");
            if (data.empty()) data = JoinPath(HomeFolder(), ".local/share");
            path = JoinPath(data, "Quillon/Dorvane");
        }
        break;
    case KnownFolder::Desktop:
        path = Env("TARLON_DESKTOP_DIR");
        if (path.empty()) path = JoinPath(HomeFolder(), "Desktop");
        break;
    case KnownFolder::Program:
        path = Env("TARLON_PROGRAM_DIR");
        if (path.empty()) path = ExecutableFolder();
        break;
    }
    return StripTrailingSeparator(path);
}

bool EnsureFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

std::string EnsureKnownFolder(KnownFolder which) {
    std::string path = KnownFolderPath(which);
    EnsureFolder(path);
    return path;
}

const std::string& PrivateTempFolder() { return PrivateTempFolderRef(); }

void SetPrivateTempFolder(const std::string& path) { PrivateTempFolderRef() = path; }

std::string CopyIntoPrivateTempFolder(const std::string& source, const std::string& suffix, std::uintmax_t maxBytes) {
    const std::string& folder = PrivateTempFolder();
    if (folder.empty()) return {};
    const int in = OpenRegularFileForReading(source);
    if (in < 0) return {};
    // A file too long to be read is not copied first: the size of the file as opened decides.
    struct stat st {};
    if (::fstat(in, &st) != 0 || st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(in);
        return {};
    }
    // mkstemps creates the file exclusively with owner-only access under a name nobody can
    // guess: nothing placed in the folder beforehand can redirect the write.
    std::string copy = JoinPath(folder, std::string(kCopyPrefix) + "XXXXXX" + suffix);
    const int out = ::mkstemps(copy.data(), static_cast<int>(suffix.size()));
    if (out < 0) {
        ::close(in);
        return {};
    }
    bool ok = true;
    std::uintmax_t copied = 0;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // A file that grows while copied stops at the same bound.
        copied += static_cast<std::uintmax_t>(got);
        if (copied > maxBytes) {
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, chunk + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) ok = false;
            else done += put;
        }
        if (!ok) break;
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) {
        ::unlink(copy.c_str());
        return {};
    }
    return copy;
}

bool PathFitsOrSay(const std::string& path, std::size_t capacity) {
    if (path.size() < capacity) return true;
    ShowMessage("The path is longer than " + std::to_string(capacity - 1) + " characters (" + std::to_string(path.size()) +
                    "), so Tarlon cannot keep it whole:\n" + path,
                "Tarlon", kMsgOk | kMsgIconExclamation);
    return false;
}

namespace {

// `name` is `head`, the six letters or digits mkdtemp and mkstemps put in place of "XXXXXX", then
// `tail`.
bool MadeFromTemplate(const std::string& name, const std::string& head, const std::string& tail) {
    if (name.size() != head.size() + 6 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(head.size() + 6, tail.size(), tail) != 0)
        return false;
    for (std::size_t i = head.size(); i < head.size() + 6; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// The folder at `path` locked through `fd` is still the one there (a concurrent clean-up may
// have removed it between our open and our lock).
bool StillThere(int fd, const std::string& path) {
    struct stat held {}, now {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
           held.st_ino == now.st_ino;
}

}  // namespace

int MakeHeldFolder(const std::string& base, const std::string& prefix, std::string& made) {
    made.clear();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = JoinPath(base, prefix + "XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) return -1;  // made with owner-only access
        const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillThere(fd, pattern)) {
            made = pattern;
            return fd;
        }
        // Taken away by another copy's clean-up before it was held: another name.
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
    }
    return -1;
}

void ReleaseHeldFolder(int lock) {
    if (lock >= 0) ::close(lock);
}

void RemoveUnheldFolders(const std::string& base, const std::string& prefix, const std::string& inner,
                         const std::string& copySuffix) {
    std::error_code ec;
    std::filesystem::directory_iterator it(base, ec);
    if (ec) return;
    for (const auto& entry : it) {
        // Only a name this program makes: a user's own "tarlon-<uid>-notes" is not ours.
        if (!MadeFromTemplate(entry.path().filename().string(), prefix, {})) continue;
        const std::string path = entry.path().string();
        // Only real folders of this user; a link or another user's folder is left alone.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A running copy holds its folder: the lock is refused, and the folder stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillThere(fd, path)) {
            // Only what the program puts there goes: its document copies, then the folders once
            // empty. Anything else keeps its folders.
            const std::filesystem::path folder = std::filesystem::path(path) / inner;
            std::error_code rmEc;
            if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, rmEc))) {
                for (const auto& file : std::filesystem::directory_iterator(folder, rmEc)) {
                    std::error_code fileEc;
                    if (MadeFromTemplate(file.path().filename().string(), kCopyPrefix, copySuffix) &&
                        file.is_regular_file(fileEc) && !file.is_symlink(fileEc))
                        std::filesystem::remove(file.path(), fileEc);
                }
                std::filesystem::remove(folder, rmEc);
            }
            std::filesystem::remove(path, rmEc);
        }
        ::close(fd);
    }
}

}  // namespace platform
