// Fixed-storage arrays and texts of the engine's global blocks.
//
// The blocks go to disk and to the host byte for byte, so their storage never changes shape:
// a 1-based array keeps element 1 as its first stored element, and the arithmetic that counts
// from 1 reads it through operator() instead of shifting indices by hand at every use.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(TARLON_BOUNDS_CHECKS)
#define TARLON_INDEX_CHECK(cond, idx, lim)                                                         \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "index %ld outside 1..%ld at %s:%d\n", static_cast<long>(idx),    \
                         static_cast<long>(lim), __FILE__, __LINE__);                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
#else
#define TARLON_INDEX_CHECK(cond, idx, lim) ((void)0)
#endif

// 1-based array of N elements: a(1) is v[0], a(N) is v[N-1].
template <class T, int N>
struct Arr1 {
    T v[N];

    T& operator()(int i) {
        TARLON_INDEX_CHECK(i >= 1 && i <= N, i, N);
        return v[i - 1];
    }
    const T& operator()(int i) const {
        TARLON_INDEX_CHECK(i >= 1 && i <= N, i, N);
        return v[i - 1];
    }
    static constexpr int size() { return N; }
    // True when i is a valid 1-based index.
    static constexpr bool has(int i) { return i >= 1 && i <= N; }
};

// 1-based R x C table stored row after row: t(r, c) is v[r-1][c-1].
template <class T, int R, int C>
struct Arr1x2 {
    T v[R][C];

    T& operator()(int r, int c) {
        TARLON_INDEX_CHECK(r >= 1 && r <= R, r, R);
        TARLON_INDEX_CHECK(c >= 1 && c <= C, c, C);
        return v[r - 1][c - 1];
    }
    const T& operator()(int r, int c) const {
        TARLON_INDEX_CHECK(r >= 1 && r <= R, r, R);
        TARLON_INDEX_CHECK(c >= 1 && c <= C, c, C);
        return v[r - 1][c - 1];
    }
};

// 1-based N x N matrix stored column after column, as the least-squares step expects:
// m(i, j) is v[(j-1)*N + (i-1)].
template <class T, int N>
struct ColMajor1 {
    T v[N * N];

    T& operator()(int i, int j) {
        TARLON_INDEX_CHECK(i >= 1 && i <= N, i, N);
        TARLON_INDEX_CHECK(j >= 1 && j <= N, j, N);
        return v[(j - 1) * N + (i - 1)];
    }
    const T& operator()(int i, int j) const {
        TARLON_INDEX_CHECK(i >= 1 && i <= N, i, N);
        TARLON_INDEX_CHECK(j >= 1 && j <= N, j, N);
        return v[(j - 1) * N + (i - 1)];
    }
};

// ---- Bounded texts in fixed character fields -------------------------------------------------
// A field of N characters holds at most N-1 characters and a terminator; every write is cut to
// fit and always terminated, so no field can run into its neighbour.

template <std::size_t N>
inline std::string_view TextView(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string_view(field, n);
}

inline void TextCopyN(char* dst, std::size_t cap, std::string_view src) {
    if (cap == 0) return;
    std::size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
    if (n) std::memmove(dst, src.data(), n);
    dst[n] = '\0';
}

template <std::size_t N>
inline void TextCopy(char (&dst)[N], std::string_view src) {
    TextCopyN(dst, N, src);
}

inline void TextAppendN(char* dst, std::size_t cap, std::string_view src) {
    if (cap == 0) return;
    std::size_t used = 0;
    while (used < cap && dst[used] != '\0') ++used;
    if (used >= cap) {  // unterminated field: terminate it at its end before appending
        dst[cap - 1] = '\0';
        return;
    }
    TextCopyN(dst + used, cap - used, src);
}

template <std::size_t N>
inline void TextAppend(char (&dst)[N], std::string_view src) {
    TextAppendN(dst, N, src);
}

#if defined(__GNUC__)
#define TARLON_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define TARLON_PRINTF(a, b)
#endif

inline void TextFormatN(char* dst, std::size_t cap, const char* fmt, ...) TARLON_PRINTF(3, 4);
inline void TextFormatN(char* dst, std::size_t cap, const char* fmt, ...) {
    if (cap == 0) return;
    std::va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(dst, cap, fmt, ap);
    va_end(ap);
}

// printf into a fixed field, cut to fit.
#define TextFormat(field, ...) TextFormatN((field), sizeof(field), __VA_ARGS__)

// Fills a field with NULs.
template <std::size_t N>
inline void TextClear(char (&dst)[N]) {
    std::memset(dst, 0, N);
}
