#include "platform/folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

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

}  // namespace platform
