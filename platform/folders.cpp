#include "platform/folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/atomicfile.h"
#include "platform/messagebox.h"

namespace platform {

namespace {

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

std::string CopyIntoPrivateTempFolder(const std::string& source, const std::string& suffix) {
    const std::string& folder = PrivateTempFolder();
    if (folder.empty()) return {};
    const int in = OpenRegularFileForReading(source);
    if (in < 0) return {};
    // mkstemps creates the file exclusively with owner-only access under a name nobody can
    // guess: nothing placed in the folder beforehand can redirect the write.
    std::string copy = JoinPath(folder, "document-XXXXXX" + suffix);
    const int out = ::mkstemps(copy.data(), static_cast<int>(suffix.size()));
    if (out < 0) {
        ::close(in);
        return {};
    }
    bool ok = true;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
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

}  // namespace platform
