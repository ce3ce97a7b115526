#include "engine/appendfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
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

// A new file appears with its header already in it: the header is written to a private file in
// the same folder, which is then linked in under the file's name. A link never replaces a file, so
// when another program created the file meanwhile, this one appends to that file instead; and no
// other program's row can land between the creation and the header, as it could if the header
// were written after an exclusive create. Returns true when the file is there (made by this call or
// by another program), false when linking cannot be used here (the caller then creates it itself).
bool LinkInWithHeader(const std::string& path, std::string_view header, bool& created) {
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, 0644) == 0 && WriteAll(fd, ToCrLf(header));
    ::close(fd);
    bool there = false;
    if (written) {
        if (::link(temp.c_str(), path.c_str()) == 0) {
            created = true;
            there = true;
        } else {
            there = errno == EEXIST;
        }
    }
    ::unlink(temp.c_str());
    return there;
}
}  // namespace

AppendFile OpenForAppend(const std::string& path, AppendOpen mode, std::string_view header) {
    AppendFile f;
    if (path.empty()) return f;
    f.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (f.fd >= 0 || mode == AppendOpen::Existing || errno != ENOENT) return f;

    if (!header.empty() && LinkInWithHeader(path, header, f.created)) {
        f.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (f.fd < 0) f.created = false;
        return f;
    }
    // No header, or a folder where files cannot be linked (some removable media): create the
    // file exclusively and write its header first thing.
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
