#include "engine/appendfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::string ToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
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
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

AppendFile OpenForAppend(const std::string& path, AppendOpen mode, std::string_view header) {
    AppendFile f;
    if (path.empty()) return f;
    f.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (f.fd >= 0 || mode == AppendOpen::Existing || errno != ENOENT) return f;

    f.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (f.fd >= 0) {
        f.created = true;
        if (!header.empty() && !WriteAll(f.fd, ToCrLf(header))) {
            ::close(f.fd);
            f.fd = -1;
        }
        return f;
    }
    if (errno == EEXIST) f.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);  // created meanwhile
    return f;
}

bool AppendText(const AppendFile& f, std::string_view text) { return f.fd >= 0 && WriteAll(f.fd, ToCrLf(text)); }

void CloseAppendFile(AppendFile& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
}
