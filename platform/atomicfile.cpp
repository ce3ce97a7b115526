/*
 * Opens a path without waiting on it, accepts only regular files, and reads the whole content into
 * a string in 64 KB chunks.
 */
#include "platform/atomicfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int OpenRegularFileForReading(const std::string& path) {
    // Opening without blocking: a FIFO would otherwise wait for a writer before open returns.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it describes the very file
    // that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsNonRegularFile(const std::string& path) {
    struct stat st {};
    // False also when nothing exists at the path or stat fails.
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0) return false;
    // Left untouched when the open fails; after a read error it holds what had arrived by then.
    bytes.clear();
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace platform
