#include "input/wordcolumns.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint16_t Word(const uint8_t* b, bool bigEndian) {
    return bigEndian ? static_cast<uint16_t>((b[0] << 8) | b[1]) : static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Copies the words of events first..n-1, one at a time.
void ExtractOneByOne(const uint8_t* records, int stride, int32_t first, int32_t n, bool bigEndian, int word,
                     uint16_t* out) {
    for (int32_t e = first; e < n; ++e)
        out[e] = Word(records + static_cast<std::size_t>(e) * stride + 2 * word, bigEndian);
}

#if defined(__SSE2__)
// Transposes 8 rows of 8 words: afterwards r[j] holds word j of every row, row 0 first.
inline void Transpose8x8(__m128i r[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]);
    const __m128i a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]);
    const __m128i a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]);
    const __m128i a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]);
    const __m128i a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
    const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
    const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
    const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
    const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}
#endif

}  // namespace

void ExtractWordColumns(const uint8_t* records, int stride, int32_t n, bool bigEndian, const int* words, int count,
                        uint16_t* out, int32_t outStride) {
    if (n <= 0 || count <= 0) return;
#if defined(__SSE2__)
    // The wanted words by block of 8 (16 bytes of a record): each block that holds one is loaded
    // from 8 records at a time and transposed, and its wanted words stored.
    struct Block {
        int offset;      // byte offset of the block in a record
        int wanted[8];   // output index of each word of the block, or -1
    };
    std::vector<Block> blocks;
    for (int k = 0; k < count; ++k) {
        const int offset = words[k] / 8 * 16;
        auto b = std::find_if(blocks.begin(), blocks.end(), [offset](const Block& x) { return x.offset == offset; });
        if (b == blocks.end()) {
            b = blocks.insert(blocks.end(), Block{offset, {-1, -1, -1, -1, -1, -1, -1, -1}});
        }
        int& wanted = b->wanted[words[k] % 8];
        // A word asked for twice is copied one by one the second time.
        if (wanted >= 0) ExtractOneByOne(records, stride, 0, n, bigEndian, words[k], out + static_cast<std::size_t>(k) * outStride);
        else wanted = k;
    }
    const std::size_t end = static_cast<std::size_t>(n) * stride;
    const std::size_t step = static_cast<std::size_t>(stride);
    for (const Block& block : blocks) {
        // Eight records at a time while the last one's 16 bytes lie within the records.
        int32_t e = 0;
        for (; e + 8 <= n && (e + 7) * step + block.offset + 16 <= end; e += 8) {
            const uint8_t* row = records + e * step + block.offset;
            __m128i r[8];
            for (int i = 0; i < 8; ++i) {
                r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i * step));
                if (bigEndian) r[i] = _mm_or_si128(_mm_slli_epi16(r[i], 8), _mm_srli_epi16(r[i], 8));
            }
            Transpose8x8(r);
            for (int j = 0; j < 8; ++j)
                if (block.wanted[j] >= 0)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(block.wanted[j]) * outStride + e), r[j]);
        }
        for (int j = 0; j < 8; ++j)
            if (block.wanted[j] >= 0)
                ExtractOneByOne(records, stride, e, n, bigEndian, block.offset / 2 + j,
                                out + static_cast<std::size_t>(block.wanted[j]) * outStride);
    }
#else
    for (int k = 0; k < count; ++k)
        ExtractOneByOne(records, stride, 0, n, bigEndian, words[k], out + static_cast<std::size_t>(k) * outStride);
#endif
}
