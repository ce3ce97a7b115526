/*
 * Calls the byte-level helpers of the file reader directly on buffers in memory, so neither files
 * nor global state are involved. The text searches get an explicit length next to the buffer. A
 * keyword lookup hands back its position through the last argument, with 0 for not found.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/fileutil.h"

namespace {

// The field is 8 characters from offset 10. Zero padding must not turn it into octal: read that
// way, 00000058 would stop at the 8 and give 5.
TEST(HeaderField, BlankAndZeroPaddedFieldsGiveTheSameNumber) {
    const std::string blank = "FCS2.0          58";
    const std::string zeros = "FCS2.0    00000058";
    EXPECT_EQ(cHeaderField(blank.c_str(), static_cast<int>(blank.size()), 10, 8), 58);
    EXPECT_EQ(cHeaderField(zeros.c_str(), static_cast<int>(zeros.size()), 10, 8), 58);
    // A field that runs past the bytes held ends there.
    EXPECT_EQ(cHeaderField(zeros.c_str(), 14, 10, 8), 0);
}

TEST(StrPos, PositionsAreOneBasedAndSixteenBit) {
    EXPECT_EQ(cStrPos("xFCS2.0", 7, "FCS"), 2);
    EXPECT_EQ(cStrPos("", 0, "FCS"), 0);
    std::string far(40000, 'a');
    far += "$TOT";
    // The match is at position 40001, which does not fit a signed 16-bit result; it is reported as
    // not found instead of wrapping to -25535.
    EXPECT_EQ(cStrPos(far.c_str(), static_cast<int>(far.size()), "$TOT"), 0);
    far[100] = '\0';  // the search stops at a NUL
    EXPECT_EQ(cStrPos(far.c_str(), static_cast<int>(far.size()), "$TOT"), 0);
}

// intValue also carries the outcome: -999 when the keyword is absent, -1 when its value is empty,
// and 0 when the value is text that is no number, such as FS.
struct KeywordCase {
    const char* text;
    const char* keyword;
    int intValue;
    const char* stringValue;
};

TEST(Keywords, ValuesMissingEmptyAndEscapedDelimiters) {
    const KeywordCase cases[] = {
        {"|$PAR|3|$P1N|FS|$P1R|1024|", "$PAR", 3, "3"},
        {"|$PAR|3|$P1N|FS|$P1R|1024|", "$P1N", 0, "FS"},
        {"|$PAR|3|$P1N|FS|$P1R|1024|", "$P1R", 1024, "1024"},
        {"|$PAR|3|$P1N|FS|$P1R|1024|", "$P2N", -999, ""},
        {"|$PAR|3|$TOT|", "$TOT", -1, ""},                   // keyword and one delimiter end the text
        {"/$P1N/FL1//A/$P2N/B/", "$P1N", 0, "FL1/A"},        // a doubled delimiter is part of the value
        {"/$P6N//$P6R/1024/", "$P6N", -1, ""},               // an empty value written as two delimiters
        {"/$P6N//$P6R/1024/", "$P6R", 1024, "1024"},
        {"/$TOTAL/5/$TOT/7/", "$TOT", 0, "AL"},              // a longer keyword found first counts
        {"/$TOT/   42  /", "$TOT", 42, "   42  "},
    };
    for (const auto& c : cases) {
        const int len = static_cast<int>(std::strlen(c.text));
        const char delim[2] = {c.text[0], 0};
        int16_t pos = -1;
        EXPECT_EQ(cKeywordInt(c.text, len, c.keyword, static_cast<int>(std::strlen(c.keyword)), delim, pos), c.intValue)
            << c.text << " " << c.keyword;
        EXPECT_EQ(pos == 0, c.intValue == -999) << c.text;
        char value[28];
        cKeywordString(c.text, len, c.keyword, static_cast<int>(std::strlen(c.keyword)), delim, value, 28, pos);
        EXPECT_STREQ(value, c.stringValue) << c.text << " " << c.keyword;
    }
}

TEST(Keywords, LongValuesAreCutToTheFieldAndOneCharacterFieldsTakeOnlySingleCharacters) {
    const std::string text = "/$SRC/" + std::string(40, 'x') + "/$MODE/L/";
    const int len = static_cast<int>(text.size());
    int16_t pos = 0;
    char field[28];
    cKeywordString(text.c_str(), len, "$SRC", 4, "/", field, 28, pos);
    EXPECT_EQ(std::string(field), std::string(27, 'x'));
    char one = '?';
    // A field of size 1 has no room for a terminator: it takes the character itself, and a longer
    // value leaves NUL instead of its first character.
    cKeywordString(text.c_str(), len, "$MODE", 5, "/", &one, 1, pos);
    EXPECT_EQ(one, 'L');
    cKeywordString(text.c_str(), len, "$SRC", 4, "/", &one, 1, pos);
    EXPECT_EQ(one, '\0');
}

TEST(RebinHistogram, GroupsLargeCountsAndCopiesSmallOnes) {
    std::vector<uint16_t> v(1000);
    for (int i = 0; i < 1000; ++i) v[i] = static_cast<uint16_t>(i % 7);
    float dest[513];
    int channels = 0;
    // 1000 values for at most 512 channels are added in pairs: channel 10 is v[20] + v[21] = 6 +
    // 0. The pairs end at channel 499, yet the channel count is 512 and channel 511 is set to
    // zero.
    cRebinHistogram(v.data(), 1000, 1000, dest, 512, channels);
    EXPECT_EQ(channels, 512);
    EXPECT_FLOAT_EQ(dest[10], static_cast<float>(v[20] + v[21]));
    EXPECT_FLOAT_EQ(dest[511], 0.0f);  // past the values
    // 300 channels fit, so the values are copied one to one, including the 301st, which lies just
    // past the channel count.
    cRebinHistogram(v.data(), 301, 300, dest, 512, channels);
    EXPECT_EQ(channels, 300);
    EXPECT_FLOAT_EQ(dest[300], static_cast<float>(v[300]));
}

TEST(Lines, LeadingLineFeedsAreSkipped) {
    const std::string text = "\n\n\nfourth line\nfifth";
    char line[28];
    cGetLine(text.c_str(), static_cast<int>(text.size()), line, 28);
    EXPECT_STREQ(line, "fourth line");
}

// The result is 1 for equal, the opposite sense of strcmp, and depends on the first n characters
// alone.
TEST(StrEqualN, ComparesWithCase) {
    EXPECT_EQ(cStrEqualN("FCS", "FCS2.0", 3), 1);
    EXPECT_EQ(cStrEqualN("fcs", "FCS", 3), 0);
}

}  // namespace
