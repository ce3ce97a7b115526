// Bounded string helpers of the application.
#include "app/tarlonapp.h"

#include <cstring>

#include "engine/arrays.h"

namespace {
// Copies at most size - 1 characters and always ends them with a null, so a size of 7 keeps six. A
// null src gives an empty string.
void BoundedCopy(char* dest, std::size_t size, const char* src) {
    if (dest == nullptr || size == 0) return;
    if (src == nullptr) {
        dest[0] = '\0';
        return;
    }
    const std::size_t n = strnlen(src, size - 1);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}
}  // namespace

void cStrCopy7(char* dest, const char* src) { BoundedCopy(dest, 7, src); }
void cStrCopy14(char* dest, const char* src) { BoundedCopy(dest, 14, src); }
void cStrCopy260(char* dest, const char* src) { BoundedCopy(dest, 260, src); }

// Counts from one, so "b" in "abc" gives 2; 0 means no match or a null argument.
int StrPos(const char* text, const char* part) {
    if (text == nullptr || part == nullptr) return 0;
    const char* hit = std::strstr(text, part);
    return hit ? static_cast<int>(hit - text) + 1 : 0;
}

// Cuts name itself at the first ".Trln", dropping what follows; without a match ext is not
// written.
void SplitDocExtension(char* name, char* base, char* ext) {
    if (name == nullptr || base == nullptr || ext == nullptr) return;
    char* hit = std::strstr(name, ".Trln");
    if (hit == nullptr) {
        BoundedCopy(base, 260, name);
        return;
    }
    *hit = '\0';
    BoundedCopy(base, 260, name);
    BoundedCopy(ext, 260, ".Trln");
}
