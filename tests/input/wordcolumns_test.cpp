// Word columns taken out of event records: every layout gives the words one by one would, and no
// byte past the last record is read (the records sit at the very end of their allocation, so
// the address sanitizer of the test build catches any read beyond them).
#include "input/wordcolumns.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(WordColumns, EveryLayoutGivesTheWordsOfEachRecord) {
    struct Layout {
        int stride;
        std::vector<int> words;
    };
    const std::vector<Layout> layouts = {
        {2, {0}},                          // one parameter
        {3, {0}},                          // an odd record, the last byte not a word
        {6, {2, 0, 1}},                    // words asked out of order
        {16, {0, 1, 2, 3, 4, 5, 6, 7}},    // eight 16-bit parameters: one whole block
        {16, {7, 3}},                      // some of a block
        {18, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, // a second block that reaches past the record
        {34, {0, 2, 4, 6, 8, 10, 12, 14, 16, 1, 9}},
        {140, {0, 8, 16, 24, 32, 40, 48, 56, 64, 69, 1, 35}},
        {16, {5, 5, 2}},                   // a word asked twice
    };
    std::mt19937 rng(3);
    for (const Layout& layout : layouts)
        for (int32_t n : {1, 7, 8, 9, 17, 512, 1003})
            for (bool bigEndian : {false, true}) {
                SCOPED_TRACE(testing::Message() << "stride " << layout.stride << ", " << n << " records"
                                                << (bigEndian ? ", big-endian" : ""));
                std::vector<uint8_t> records(static_cast<std::size_t>(n) * layout.stride);
                for (auto& b : records) b = static_cast<uint8_t>(rng());
                const auto count = static_cast<int>(layout.words.size());
                const int32_t outStride = n + 3;
                std::vector<uint16_t> out(static_cast<std::size_t>(count) * outStride, 0xdead);
                ExtractWordColumns(records.data(), layout.stride, n, bigEndian, layout.words.data(), count, out.data(),
                                   outStride);
                for (int k = 0; k < count; ++k)
                    for (int32_t e = 0; e < n; ++e) {
                        const uint8_t* b = records.data() + static_cast<std::size_t>(e) * layout.stride + 2 * layout.words[k];
                        const int want = bigEndian ? (b[0] << 8) | b[1] : b[0] | (b[1] << 8);
                        ASSERT_EQ(out[static_cast<std::size_t>(k) * outStride + e], want) << "word " << layout.words[k] << " record " << e;
                    }
                // Nothing is written past each run of n words.
                for (int k = 0; k < count; ++k)
                    for (int32_t e = n; e < outStride; ++e) ASSERT_EQ(out[static_cast<std::size_t>(k) * outStride + e], 0xdead);
            }
}

}  // namespace
