#include "input/fileutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/appendfile.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "input/inputblocks.h"

namespace {

// Open data files behind the integer handles. The readers hold at most two files at a time;
// the table leaves room for more.
constexpr int kMaxOpenFiles = 16;
std::FILE* g_files[kMaxOpenFiles];

std::FILE* FileOf(int handle) {
    if (handle < 0 || handle >= kMaxOpenFiles) return nullptr;
    return g_files[handle];
}

void CloseAllFiles() {
    for (auto*& f : g_files) {
        if (f) std::fclose(f);
        f = nullptr;
    }
}
EngineResetRegistration reg(&CloseAllFiles);

void ReportOpenFailure(const char* path, const std::string& why) {
    // The whole path: a message cut to the engine's text field could name another file.
    std::string text = std::string("Error Opening ") + (path ? path : "");
    if (!why.empty()) text += ": it " + why + ".";
    TextCopy(MessageText, text);
    EngineMessage(text.c_str(), "", kMsgOk | kMsgIconStop);
}

std::string WhatStandsThere(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string WhyNotOpened(int err) {
    switch (err) {
    case ENOENT: return "does not exist";
    case EACCES:
    case EPERM: return "may not be read (no permission)";
    case ENAMETOOLONG: return "has a name longer than the system allows";
    case ENOTDIR: return "does not exist (a part of its path is not a folder)";
    case ELOOP: return "is a symbolic link that loops";
    default: return std::string("could not be opened: ") + std::strerror(err);
    }
}

}  // namespace

int OpenDataFileForReading(const std::string& path, std::string& refusal) {
    refusal.clear();
    if (path.empty()) {
        refusal = WhyNotOpened(ENOENT);
        return -1;
    }
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        refusal = WhyNotOpened(errno);
        return -1;
    }
    // Without blocking: opened to read, a FIFO waits for a writer before open returns, and a
    // FIFO can be swapped in at a file's name at any moment, after any look at the name.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!S_ISLNK(named.st_mode)) {
        // Looked at as no link, it is opened as no link: one swapped in meanwhile is refused.
        flags |= O_NOFOLLOW;
    } else if (named.st_uid != ::geteuid() && OthersCanWriteBeside(path)) {
        // Users open data through links of their own (a link to the instrument's share) and
        // links in their own folders; one planted by another user where others can write could
        // lead anywhere this user may read.
        refusal = "is a link another user made in a folder others can write";
        return -1;
    }
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int err = errno;
        refusal = err == ELOOP && (flags & O_NOFOLLOW) != 0 ? "was replaced by a link while it was being opened"
                                                            : WhyNotOpened(err);
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        refusal = WhyNotOpened(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(opened.st_mode)) {
        refusal = "is " + WhatStandsThere(opened.st_mode) + ", not a file";
        ::close(fd);
        return -1;
    }
    // A regular file: reads go on as usual from here.
    const int kept = ::fcntl(fd, F_GETFL);
    if (kept != -1) (void)::fcntl(fd, F_SETFL, kept & ~O_NONBLOCK);
    return fd;
}

bool ReadDataFileStart(const std::string& path, std::size_t most, std::string& bytes) {
    bytes.clear();
    std::string refusal;
    const int fd = OpenDataFileForReading(path, refusal);
    if (fd < 0) return false;
    bool ok = true;
    char chunk[65536];
    while (bytes.size() < most) {
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, most - bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

void cOpenDataFile(int& handle, int& size, const char* path, int& status) {
    SetReadStatus("NoError");
    handle = kClosedHandle;
    size = 0;
    status = -1;
    int slot = -1;
    for (int i = 0; i < kMaxOpenFiles; ++i)
        if (!g_files[i]) {
            slot = i;
            break;
        }
    std::string why;
    int fd = slot >= 0 ? OpenDataFileForReading(path ? path : "", why) : -1;
    struct stat st {};
    // Sizes and offsets are 32-bit in the blocks: a larger file cannot be described there.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_size >= static_cast<off_t>(INT_MAX))) {
        why = "is too large to be read (2 GB or more)";
        ::close(fd);
        fd = -1;
    }
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f) {
        why = WhyNotOpened(errno);
        ::close(fd);
    }
    if (!f) {
        cHistData.NumChannels = 0;
        ReportOpenFailure(path, why);
        return;
    }
    g_files[slot] = f;
    handle = slot;
    size = static_cast<int>(st.st_size);
    status = 0;
}

void cCloseDataFile(int& handle) {
    if (std::FILE* f = FileOf(handle)) {
        std::fclose(f);
        g_files[handle] = nullptr;
    }
    handle = kClosedHandle;
}

void cReadAt(int handle, int fileSize, void* buffer, int64_t offset, int count, int& bytesRead,
             int& status) {
    bytesRead = -1;
    status = -1;
    std::FILE* f = FileOf(handle);
    if (!f || !buffer || offset < 0 || count <= 0 || offset >= fileSize) return;
    const int64_t want = std::min<int64_t>(count, fileSize - offset);
    // Read straight into the caller's buffer at the offset, past the stream's own buffer (which
    // would add a copy of every byte); the system may hand over less than asked at a time.
    const int fd = ::fileno(f);
    int64_t got = 0;
    while (got < want) {
        const ssize_t r = ::pread(fd, static_cast<char*>(buffer) + got, static_cast<std::size_t>(want - got),
                                  static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += r;
    }
    if (got == 0) return;
    bytesRead = static_cast<int>(got);
    status = 0;
}

extern int FileSize;  // the open FCS file's size (fcsreader.cpp)

int cHeaderField(const char* buffer, int bufferLength, int offset, int width) {
    if (!buffer || offset < 0 || width <= 0) return 0;
    int i = offset;
    const int end = std::min(offset + width, bufferLength);
    while (i < end && buffer[i] == ' ') ++i;
    long long v = 0;
    while (i < end && buffer[i] >= '0' && buffer[i] <= '9') {
        v = v * 10 + (buffer[i] - '0');
        if (v > INT_MAX) return INT_MAX;
        ++i;
    }
    return static_cast<int>(v);
}

long cAtolField(const char* text) {
    if (!text || !*text) return -1;
    // atol without its undefined overflow: digits are accumulated with saturation.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = (*p++ == '-');
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > LONG_MAX / 20) break;
    }
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<long>(neg ? -v : v);
}

int cStrEqualN(const char* a, const char* b, int n) {
    if (!a || !b) return 0;
    return std::strncmp(a, b, static_cast<std::size_t>(std::max(n, 0))) == 0 ? 1 : 0;
}

int16_t cStrPos(const char* text, int textLength, const char* part) {
    if (!text || !part || !*part || textLength <= 0) return 0;
    const std::size_t plen = std::strlen(part);
    // The usable text ends at its first NUL or at textLength.
    const void* nul = std::memchr(text, 0, static_cast<std::size_t>(textLength));
    const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                                : static_cast<std::size_t>(textLength);
    if (plen > len) return 0;
    // Positions are 16-bit: an occurrence starting beyond 32767 counts as absent.
    const std::size_t lastStart = std::min<std::size_t>(len - plen, 32766);
    const char first = part[0];
    for (std::size_t i = 0; i <= lastStart; ++i) {
        const void* hit = std::memchr(text + i, first, lastStart - i + 1);
        if (!hit) return 0;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
        if (std::memcmp(text + i, part, plen) == 0) return static_cast<int16_t>(i + 1);
    }
    return 0;
}

int16_t cFindKeyword(const char* buffer, int length, const char* keyword, int n, int16_t& position) {
    char key[64] = {};
    if (keyword) {
        const int kl = static_cast<int>(std::strlen(keyword));
        const int use = std::min({std::max(n, 0), kl, static_cast<int>(sizeof key) - 1});
        std::memcpy(key, keyword, static_cast<std::size_t>(use));
    }
    position = key[0] ? cStrPos(buffer, length, key) : 0;
    return position;
}

namespace {

// The value of the keyword at 1-based position pos (keyword keyLen characters long) as a text.
// After the keyword comes one delimiter, then the value up to the next single delimiter; a
// doubled delimiter inside a value stands for the delimiter character itself. A value that
// begins with a second delimiter is empty (some instruments write empty values that way).
std::size_t KeywordValue(const char* buffer, int length, int pos, int keyLen, char delim, char* out,
                         std::size_t cap) {
    std::size_t n = 0;
    const void* nul = std::memchr(buffer, 0, static_cast<std::size_t>(length));
    const int end = nul ? static_cast<int>(static_cast<const char*>(nul) - buffer) : length;
    int i = pos - 1 + keyLen;
    if (delim == '\0') {
        while (i < end && n + 1 < cap) out[n++] = buffer[i++];
    } else {
        if (i < end && buffer[i] == delim) ++i;  // the separator after the keyword
        if (i < end && buffer[i] == delim) {
            out[0] = '\0';
            return 0;
        }
        while (i < end) {
            if (buffer[i] == delim) {
                if (i + 1 < end && buffer[i + 1] == delim) {
                    if (n + 1 < cap) out[n++] = delim;
                    i += 2;
                    continue;
                }
                break;
            }
            if (n + 1 < cap) out[n++] = buffer[i];
            ++i;
        }
    }
    out[n] = '\0';
    return n;
}

}  // namespace

int cKeywordInt(const char* buffer, int length, const char* keyword, int n, const char* delimiter,
                int16_t& position) {
    cFindKeyword(buffer, length, keyword, n, position);
    if (position == 0) return -999;
    char value[64];
    const int keyLen = std::min(n, static_cast<int>(std::strlen(keyword)));
    KeywordValue(buffer, length, position, keyLen, delimiter ? delimiter[0] : '\0', value, sizeof value);
    return static_cast<int>(cAtolField(value));
}

void cKeywordString(const char* buffer, int length, const char* keyword, int n,
                    const char* delimiter, char* destination, int fieldLength, int16_t& position) {
    if (destination && fieldLength > 0) destination[0] = '\0';
    cFindKeyword(buffer, length, keyword, n, position);
    if (position == 0 || !destination || fieldLength <= 0) return;
    char value[1024];
    const int keyLen = std::min(n, static_cast<int>(std::strlen(keyword)));
    const std::size_t len = KeywordValue(buffer, length, position, keyLen,
                                         delimiter ? delimiter[0] : '\0', value, sizeof value);
    if (len == 1) {
        destination[0] = value[0];
        if (fieldLength > 1) destination[1] = '\0';
        return;
    }
    TextCopyN(destination, static_cast<std::size_t>(fieldLength), std::string_view(value, len));
}

void cGetLine(const char* buffer, int length, char* destination, int fieldLength) {
    if (!destination || fieldLength <= 0) return;
    destination[0] = '\0';
    if (!buffer || length <= 0) return;
    int i = 0, feeds = 0;
    while (i < length && buffer[i] == '\n') {
        ++i;
        if (++feeds > 55) return;
    }
    int n = 0;
    while (i < length && buffer[i] != '\n' && buffer[i] != '\0' && n + 1 < fieldLength)
        destination[n++] = buffer[i++];
    destination[n] = '\0';
}

void cRebinHistogram(const uint16_t* values, int valuesAvailable, int n, float* destination,
                     int N, int& channels) {
    channels = 0;
    if (!destination || N <= 0) return;
    destination[0] = 0.0f;
    auto value = [&](long long i) -> float {
        return (values && i >= 0 && i < valuesAvailable) ? static_cast<float>(values[i]) : 0.0f;
    };
    if (n > N) {
        const int g = (n + N - 1) / N;
        for (int i = 0; i < N; ++i) {
            float sum = 0.0f;
            for (int k = 0; k < g; ++k) sum += value(static_cast<long long>(i) * g + k);
            destination[i] = sum;
        }
        channels = N;
    } else {
        for (int i = 0; i <= std::max(n, 0); ++i) destination[i] = value(i);
        channels = std::max(n, 0);
    }
}

void cTraceError() { EngineTrace(MessageText); }
void cTraceInfo() { EngineTrace(MessageText); }
