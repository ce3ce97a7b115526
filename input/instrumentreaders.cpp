#include "input/instrumentreaders.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "input/eventstore.h"
#include "input/counttoken.h"
#include "input/fcsreader.h"
#include "input/fileutil.h"
#include "input/inputblocks.h"

char SkatronMode[40];
int TolvaChannels;

namespace {

void ResetReaders() {
    std::memset(SkatronMode, 0, sizeof SkatronMode);
    TolvaChannels = 0;
}
EngineResetRegistration reg(&ResetReaders);

constexpr int kMaxTextCounts = 4096;     // counts a Partec file or plain list may hold
constexpr int kMaxSampleNValues = 4200;  // values stored from a "SAMPLE N" file
constexpr int32_t kMaxSkatronRange = 1 << 20;
// What separates the numbers of a number list or a Partec file on one line: blanks, commas and
// tabs, and the ';' with which spreadsheets in several languages separate their cells.
constexpr char kListSeparators[] = " ,;\t\r";
// The same, with the line ends, for the stream of counts.
constexpr char kCountSeparators[] = " ,;\t\n\r";

void TraceWithPath(const char* text) {
    TextCopy(MessageText, text);
    TextAppend(MessageText, DataFileName);
    cTraceInfo();
}

// A failure of a reader: the status, and a message made of a fixed text and the file's path.
void Fail(const char* status, const char* text) {
    SetReadStatus(status);
    InputMessageWithPath(text, kMsgOk | kMsgIconStop);
}

// Reads the whole of DataFileName. False (with "Abort") when it cannot be opened or read.
bool ReadWholeFile(std::vector<char>& bytes, const char* allocateTrace) {
    int handle = kClosedHandle, size = 0, status = 0;
    cOpenDataFile(handle, size, DataFileName, status);
    if (status != 0) {
        SetReadStatus("Abort");
        return false;
    }
    bytes.assign(static_cast<std::size_t>(size), 0);
    TraceWithPath(allocateTrace);
    int got = 0;
    if (size > 0) cReadAt(handle, size, bytes.data(), 0, size, got, status);
    cCloseDataFile(handle);
    if (size > 0 && got != size) {
        Fail("Abort", "Error reading ");
        return false;
    }
    return true;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool IsIn(char ch, const char* set) { return ch != '\0' && std::strchr(set, ch) != nullptr; }

// The whole number at the start of a token, as the C run-time's atoi reads it (leading blanks,
// a sign, digits), held within the int range.
int64_t TokenNumber(std::string_view token) {
    std::size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || token[i] == '\t')) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    int64_t v = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        v = std::min<int64_t>(v * 10 + (token[i] - '0'), INT_MAX);
        ++i;
    }
    return negative ? -v : v;
}

// A token of digits with a sign, a decimal part and an exponent as a number list may write them.
bool IsNumberToken(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == t.size();
}

// The value of a number written with a decimal part or an exponent ("4e2", "1.25E+03"), truncated
// toward zero as a count and held within the int range.
int64_t DecimalTokenNumber(std::string_view token) {
    const std::string text(token);
    const double v = std::strtod(text.c_str(), nullptr);
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

// Numbers of a text, separated by any of a set of characters. Tokens are read as the C
// run-time's atoi reads them, or, with `decimals`, a token that is a whole number in decimal
// notation by its value (so that "4e2" counts 400, not 4). Counts are read by the count rule
// instead (NextCount), which refuses what is not a count.
class NumberStream {
public:
    NumberStream(std::string_view text, std::size_t start, const char* separators, bool decimals = false)
        : t_(text), pos_(std::min(start, text.size())), seps_(separators), decimals_(decimals) {}
    // In a line that holds a ';', a comma between two digits is no separator but the decimal
    // mark of a number: spreadsheets that separate their cells with ';' write "10,5" for ten and
    // a half.
    void DecimalCommasInSemicolonLines() { decimalCommas_ = true; }
    bool Next(int64_t& value) {
        std::string_view token;
        if (!NextToken(token)) return false;
        value = decimals_ && IsNumberToken(token) ? DecimalTokenNumber(token) : TokenNumber(token);
        return true;
    }
    // The next count; false at the end of the text and at a token that is no count, which
    // Refusal() then names with its line.
    bool NextCount(int64_t& value) {
        std::string_view token;
        if (!NextToken(token)) return false;
        const std::size_t begin = pos_ - token.size();
        const char mark = decimalCommas_ && SemicolonLine(begin) ? ',' : '.';
        const CountToken read = ReadCountToken(token, mark, value);
        if (read == CountToken::Count) return true;
        const auto line = 1 + std::count(t_.begin(), t_.begin() + static_cast<std::ptrdiff_t>(begin), '\n');
        refusal_ = "line " + std::to_string(line) + " holds \"" + ShownToken(token) + "\", " + CountTokenRefusal(read);
        return false;
    }
    const std::string& Refusal() const { return refusal_; }
    // Moves past the end of the current line; false at the end of the text.
    bool SkipLine() {
        const std::size_t lf = t_.find('\n', pos_);
        pos_ = lf == std::string_view::npos ? t_.size() : lf + 1;
        return lf != std::string_view::npos;
    }
    // The text of the current line (from the current position), moving past it.
    std::string_view TakeLine() {
        const std::size_t lf = t_.find('\n', pos_);
        const std::size_t end = lf == std::string_view::npos ? t_.size() : lf;
        const std::string_view line = t_.substr(pos_, end - pos_);
        pos_ = lf == std::string_view::npos ? t_.size() : lf + 1;
        return line;
    }

private:
    bool NextToken(std::string_view& token) {
        while (pos_ < t_.size() && IsSeparator(pos_)) ++pos_;
        if (pos_ >= t_.size()) return false;
        const std::size_t begin = pos_;
        while (pos_ < t_.size() && !IsSeparator(pos_)) ++pos_;
        token = t_.substr(begin, pos_ - begin);
        return true;
    }
    bool IsSeparator(std::size_t at) {
        const char ch = t_[at];
        if (ch == ',' && decimalCommas_ && at > 0 && at + 1 < t_.size() && IsDigit(t_[at - 1]) && IsDigit(t_[at + 1]) &&
            SemicolonLine(at))
            return false;
        return IsIn(ch, seps_);
    }
    // Whether the line holding `at` holds a ';' (kept for the line last asked about).
    bool SemicolonLine(std::size_t at) {
        if (at < lineBegin_ || at >= lineEnd_) {
            const std::size_t lf = at == 0 ? std::string_view::npos : t_.rfind('\n', at - 1);
            lineBegin_ = lf == std::string_view::npos ? 0 : lf + 1;
            lineEnd_ = std::min(t_.find('\n', at), t_.size());
            semicolon_ = t_.substr(lineBegin_, lineEnd_ - lineBegin_).find(';') != std::string_view::npos;
        }
        return semicolon_;
    }

    std::string_view t_;
    std::size_t pos_;
    const char* seps_;
    bool decimals_;
    bool decimalCommas_ = false;
    std::size_t lineBegin_ = 1, lineEnd_ = 0;
    bool semicolon_ = false;
    std::string refusal_;
};

// Copies a text into a sample field (cut to the field, never past a line end).
template <std::size_t N>
void SetField(char (&field)[N], std::string_view text, std::size_t limit) {
    const std::size_t lf = text.find('\n');
    if (lf != std::string_view::npos) text = text.substr(0, lf);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    TextClear(field);
    TextCopyN(field, std::min(N, limit + 1), text);
}

// Value of a "SAMPLE ..." keyword: after the keyword and its blanks, up to the next blank.
std::string_view BlankDelimitedValue(std::string_view text, std::size_t keywordEnd) {
    std::size_t i = keywordEnd;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t e = i;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t' && text[e] != '\n' && text[e] != '\r') ++e;
    return text.substr(i, e - i);
}

// Position just past the first blank line (a line of nothing but blanks) at or after from.
std::size_t AfterBlankLine(std::string_view text, std::size_t from) {
    std::size_t lf = text.find('\n', from);
    while (lf != std::string_view::npos) {
        std::size_t i = lf + 1;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
        if (i < text.size() && text[i] == '\n') return i + 1;
        lf = text.find('\n', lf + 1);
    }
    return std::string_view::npos;
}

void ClearSampleTexts() {
    for (auto& t : SampleTexts) TextClear(t);
}

void SetChannelPositions() {
    const int n = std::clamp<int>(cHistData.NumChannels, 0, kChannels);
    for (int i = 0; i < n; ++i) cFitWeights.FitWeight(i + 1) = static_cast<double>(i);
}

uint16_t Le16(const std::vector<char>& b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// The binary Tolvane header: the value of the first slot tagged 8 (the channel count) and the
// sum of the values of the slots before it. False when no slot in the bytes is tagged 8.
bool TolvaBinaryHeader(const std::vector<char>& b, int& channels, int64_t& before) {
    before = 0;
    for (int i = 1; i <= 32; ++i) {
        const std::size_t tagAt = 6 * static_cast<std::size_t>(i - 1) + 2;
        if (tagAt + 4 > b.size()) return false;
        const uint16_t tag = Le16(b, tagAt);
        const uint16_t value = Le16(b, tagAt + 2);
        if (tag == 8) {
            channels = value;
            return true;
        }
        before += value;
    }
    return false;
}

// The bytes of a text file as one text: a UTF-8 byte-order mark goes, and a UTF-16 text (known
// by its mark, in either byte order) becomes UTF-8.
std::vector<char> TextFileBytes(const std::vector<char>& bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const std::size_t n = bytes.size();
    if (n >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return {bytes.begin() + 3, bytes.end()};
    const bool little = n >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    const bool big = n >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    if (!little && !big) return bytes;
    // UTF-16 (as spreadsheets save "Unicode text"): every character becomes its UTF-8 bytes, so
    // the numbers, separators and line ends read as in any other text. A lone surrogate, which
    // names no character, reads as '?'; an odd last byte is no character either.
    std::vector<char> out;
    out.reserve(n / 2);
    const auto unit = [&](std::size_t i) -> uint32_t {
        return little ? (uint32_t(byte(i + 1)) << 8) | byte(i) : (uint32_t(byte(i)) << 8) | byte(i + 1);
    };
    const auto put = [&](uint32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    for (std::size_t i = 2; i + 1 < n; i += 2) {
        const uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        put(u >= 0xD800 && u <= 0xDFFF ? uint32_t('?') : u);
    }
    return out;
}

// The text-mode read of a text's bytes (TextModeView after the decoding).
std::string TextModeOf(const std::vector<char>& bytes) {
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != '\x1a' && bytes[end] != '\0') ++end;
    // A text whose lines end in a CR alone (as older Macintosh programs and instruments write
    // them) has no LF within it: its CRs are its line ends. A line end added at its very end by
    // another program (an LF, or a CR-LF) leaves it such a text. In any other text a lone CR stays.
    const auto data = bytes.begin() + static_cast<std::ptrdiff_t>(end);
    const auto firstLf = std::find(bytes.begin(), data, '\n');
    const bool crLines = std::find(bytes.begin(), firstLf, '\r') != firstLf &&
                         std::all_of(firstLf, data, [](char c) { return c == '\r' || c == '\n'; });
    std::string text;
    text.reserve(end);
    for (std::size_t i = 0; i < end; ++i) {
        const char ch = bytes[i];
        if (ch == '\r' && i + 1 < end && bytes[i + 1] == '\n') continue;
        text.push_back(ch == '\r' && crLines ? '\n' : ch);
    }
    return text;
}

}  // namespace

std::string TextModeView(const std::vector<char>& bytes) { return TextModeOf(TextFileBytes(bytes)); }

namespace {
// UTF-16 text without a byte-order mark, in either byte order: every other byte is 0 and the
// bytes between are characters of a text (trailing NUL padding aside). Such a file is text, not
// binary data, but which of the two byte orders it is cannot be known for certain: it is named.
bool IsUtf16WithoutMark(const std::vector<char>& b) {
    std::size_t n = b.size();
    while (n > 0 && b[n - 1] == '\0') --n;
    // The last character's 0 byte in little-endian order is part of the padding just dropped.
    if (n % 2 == 1) ++n;
    if (n < 4 || n > b.size()) return false;
    const auto textByte = [](char ch) {
        const auto u = static_cast<unsigned char>(ch);
        return (u >= 0x20 && u < 0x7F) || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\x1a';
    };
    for (int order = 0; order < 2; ++order) {
        bool all = true;
        for (std::size_t i = 0; i + 1 < n && all; i += 2) {
            const char zero = b[i + (order == 0 ? 1 : 0)], ch = b[i + (order == 0 ? 0 : 1)];
            all = zero == '\0' && textByte(ch);
        }
        if (all) return true;
    }
    return false;
}

// A line of a number list: more than half of its tokens are numbers. Prose, a header line of
// names or the text of another file's header has few; a list line with one token that is no
// count (a stray mark, "inf") is still a list line, whose bad token the reader then names.
bool LineHoldsNumbers(std::string_view line) {
    std::size_t tokens = 0, numbers = 0, pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && IsIn(line[pos], kListSeparators)) ++pos;
        if (pos >= line.size()) break;
        const std::size_t begin = pos;
        while (pos < line.size() && !IsIn(line[pos], kListSeparators)) ++pos;
        if (IsNumberToken(line.substr(begin, pos - begin))) ++numbers;
        ++tokens;
    }
    return 2 * numbers > tokens;
}
}  // namespace

bool ReadCountText(std::string_view text, std::size_t start, std::size_t limit, std::vector<int64_t>& counts,
                   std::string& refusal) {
    counts.clear();
    NumberStream numbers(text, start, kCountSeparators);
    numbers.DecimalCommasInSemicolonLines();
    int64_t v = 0;
    while (counts.size() < limit && numbers.NextCount(v)) counts.push_back(v);
    refusal = numbers.Refusal();
    if (refusal.empty()) return true;
    counts.clear();
    return false;
}

bool IsTextReaderType(const char* type) {
    for (const char* other : {"Ortho", "Skatron", "PROVENA", "BD", "FCS", "TOLVA"})
        if (cStrEqualN(type, other, static_cast<int>(std::strlen(other)))) return false;
    return true;
}

std::string TextReaderRefusal(const std::vector<char>& raw) {
    // A UTF-16 text is read as the same text in UTF-8: its NUL bytes are no binary data.
    const std::vector<char> bytes = TextFileBytes(raw);
    if (IsUtf16WithoutMark(bytes)) return "it is text in UTF-16 without a byte-order mark";
    // The data end at a 0x1A byte; NUL bytes only pad the end of a text file.
    const auto end = std::find(bytes.begin(), bytes.end(), '\x1a');
    const auto nul = std::find(bytes.begin(), end, '\0');
    if (std::any_of(nul, end, [](char ch) { return ch != '\0'; })) return "it holds binary data, not text";
    const std::string text = TextModeOf(bytes);
    // A text of nothing but blanks and separators holds no data, which the reader says itself.
    if (text.find_first_not_of(kCountSeparators) == std::string::npos) return {};
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t lf = std::min(text.find('\n', pos), text.size());
        if (LineHoldsNumbers(std::string_view(text).substr(pos, lf - pos))) return {};
        pos = lf + 1;
    }
    return "not one line of it holds a number";
}

std::string TextTypeRefusalMessage(const std::string& path, const char* type) {
    if (!IsTextReaderType(type)) return {};
    // Opened as the reader opens it: what stands at the name is never waited on.
    std::string text;
    if (!ReadDataFileStart(path, std::numeric_limits<std::size_t>::max(), text)) return {};  // the reader says why
    const std::string why = TextReaderRefusal(std::vector<char>(text.begin(), text.end()));
    if (why.empty()) return {};
    return path + " cannot be read as a " + std::string(type) + " file: " + why + ".";
}

int PlaceHistogramCounts(const std::vector<int64_t>& counts) {
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    const int64_t n = static_cast<int64_t>(counts.size());
    const int64_t group = n > 512 ? (n + 511) / 512 : 1;
    const int64_t channels = (n + group - 1) / group;
    for (int64_t c = 0; c < channels; ++c) {
        int64_t sum = 0;
        for (int64_t q = 0; q < group; ++q) {
            const int64_t r = c * group + q;
            if (r < n) sum += std::max<int64_t>(counts[static_cast<std::size_t>(r)], 0);
        }
        RawHistogram(static_cast<int>(c) + 1) = static_cast<float>(sum);
    }
    return static_cast<int>(channels);
}

// ---- Tolvane ----

void cTolva() {
    std::vector<char> bytes;
    if (!ReadWholeFile(bytes, "Allocate pbuffstring in cTolva of ")) return;
    const std::string text = TextModeView(bytes);
    if (text.find("1P") != std::string::npos) {
        cDataFileInfo.DataMode = 'U';
        cTolva1D(-1);
    } else if (text.find("2P") != std::string::npos) {
        cDataFileInfo.DataMode = 'C';
        Fail("2Pdata", "Two-parameter Tolvane files cannot be read: ");
    } else {
        int channels = -1;
        int64_t before = 0;
        if (!TolvaBinaryHeader(bytes, channels, before)) channels = -1;
        if (channels == 64 || channels == 256 || channels == 1024 || text.find("7  TIME") != std::string::npos ||
            text.find("SAMPLE N") != std::string::npos) {
            cDataFileInfo.DataMode = 'U';
            cTolva1D(channels);
        } else {
            Fail("Unknown", "Error Opening Tolvane file ");
        }
    }
    TraceWithPath("Free pbuffstring in cTolva of ");
}

void cTolva1D(int headerChannels) {
    std::vector<char> bytes;
    if (!ReadWholeFile(bytes, "Allocate local_pbuffstring in cTolva1D of ")) return;
    SetReadStatus("NoError");
    const std::string text = TextModeView(bytes);
    const std::string_view tv(text);
    struct Free {
        ~Free() { TraceWithPath("Free local_pbuffstring in cTolva1D of "); }
    } freeTrace;

    if (tv.find("2P") != std::string_view::npos) {
        Fail("Abort", "Two-parameter Tolvane files cannot be read: ");
        return;
    }
    cGetLine(text.data(), static_cast<int>(text.size()), SampleTexts[0], 28);

    std::vector<int64_t> counts;
    bool binary = false;
    const std::size_t param = tv.find("PARAM.");
    const std::size_t sampleN = tv.find("SAMPLE N");
    if (param != std::string_view::npos) {
        struct Marker {
            const char* text;
            int channels;
        };
        // The marker of 2048 channels is written "1P2028" by the instruments.
        static const Marker kMarkers[] = {{"1P128", 128},   {"1P256", 256},   {"1P512", 512},
                                          {"1P1024", 1024}, {"1P2028", 2048}, {"1P4096", 4096}};
        int channels = 0;
        for (const Marker& m : kMarkers)
            if (tv.find(m.text) != std::string_view::npos) {
                channels = m.channels;
                break;
            }
        if (channels == 0) {
            TextFormat(MessageText, "Data Channel > 4096 in %s.  Only first 4096 Channel will be processed.", DataFileName);
            EngineMessage(MessageText, "Warning!!", kMsgOk | kMsgIconExclamation);
            channels = 4096;
        }
        const std::size_t start = AfterBlankLine(tv, param);
        if (start != std::string_view::npos) {
            NumberStream numbers(tv, start, " ,\t\n\r");
            int64_t v = 0;
            while (static_cast<int>(counts.size()) < channels && numbers.Next(v)) counts.push_back(v);
        }
        if (counts.empty()) {
            Fail("Abort", "No data is found in ");
            return;
        }
        counts.resize(static_cast<std::size_t>(channels), 0);
    } else if (sampleN != std::string_view::npos) {
        const std::size_t number = tv.find("SAMPLE NUMBER");
        if (number != std::string_view::npos)
            SetField(SampleTexts[1], BlankDelimitedValue(tv, number + 13), 27);
        const std::size_t description = tv.find("SAMPLE DESCRIPTION");
        if (description != std::string_view::npos) {
            SetField(SampleTexts[3], BlankDelimitedValue(tv, description + 18), 27);
            const std::size_t lf = tv.find('\n', description);
            if (lf != std::string_view::npos) SetField(SampleTexts[2], tv.substr(lf + 1), 27);
        }
        const std::size_t raw = tv.find("RAW DATA");
        if (raw == std::string_view::npos) {
            Fail("Abort", "No RAW DATA in Tolvane file ");
            return;
        }
        // The numbers come in groups of 11 whose first is a line number, not a count.
        NumberStream numbers(tv, raw + 9, " ,\t\n\r");
        std::vector<int64_t> stored;
        int64_t v = 0;
        for (int64_t index = 0; static_cast<int>(stored.size()) < kMaxSampleNValues && numbers.Next(v); ++index)
            if (index % 11 != 0) stored.push_back(v);
        // The last non-zero value closes the data and is not part of the histogram.
        std::size_t last = stored.size();
        while (last > 0 && stored[last - 1] == 0) --last;
        if (last <= 1) {
            Fail("Abort", "No data is found in ");
            return;
        }
        counts.assign(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(last - 1));
    } else {
        binary = true;
        ClearSampleTexts();
        int channels = -1;
        int64_t before = 0;
        if (!TolvaBinaryHeader(bytes, channels, before) || channels <= 0) {
            Fail("Abort", "No channel count in Tolvane file ");
            return;
        }
        const int64_t start = 194 + 2 * before;
        if (start + 2 * int64_t(channels) > static_cast<int64_t>(bytes.size())) {
            Fail("Abort", "Tolvane file is shorter than its header says: ");
            return;
        }
        counts.resize(static_cast<std::size_t>(channels));
        for (int j = 0; j < channels; ++j) counts[static_cast<std::size_t>(j)] = Le16(bytes, static_cast<std::size_t>(start + 2 * j));
    }
    (void)headerChannels;

    int channels;
    if (counts.size() == 1024) {
        // 1024 channels become 512 pair averages; the binary pairs are divided by 4.
        const float divisor = binary ? 4.0f : 2.0f;
        for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
        for (int j = 0; j < 512; ++j) {
            const int64_t a = std::max<int64_t>(counts[2 * static_cast<std::size_t>(j)], 0);
            const int64_t b = std::max<int64_t>(counts[2 * static_cast<std::size_t>(j) + 1], 0);
            RawHistogram(j + 1) = static_cast<float>(a + b) / divisor;
        }
        channels = 512;
    } else {
        channels = PlaceHistogramCounts(counts);
    }
    cHistData.NumChannels = static_cast<int16_t>(channels);
    cHistData.Hist2DSize = static_cast<int16_t>(channels);
    TolvaChannels = channels;
}

// ---- Partec, plain number lists and the stored projection ----

namespace {
// The number of channels of a histogram written a count a channel: a power of two, 64 or more.
bool IsWholeHistogramLength(int64_t numbers) { return numbers >= 64 && (numbers & (numbers - 1)) == 0; }
}  // namespace

void cPartec2D() {
    HistData& hd = cHistData;
    // The stored projection of a map is read when it is what is asked for. The mode alone does
    // not say so: it stays 'X' in the blocks after a projection was made, and a file opened
    // then (its type chosen in the open dialog) is read from the file.
    if (cDataFileInfo.DataMode == 'X' && cStrEqualN(cDataFileInfo.DataFileType, "XPROJECT", 8)) {
        hd.NumChannels = static_cast<int16_t>(std::clamp<int>(hd.Hist2DSize, 0, kChannels));
        for (int i = 0; i < hd.NumChannels; ++i) RawHistogram(i + 1) = hd.InputHistogram(i + 1);
        SetChannelPositions();
        return;
    }
    std::vector<char> bytes;
    if (!ReadWholeFile(bytes, "Allocate pbuffstring in cPartec2D of ")) return;
    // A file of another kind (an FCS file opened with this type chosen) is refused before
    // anything of it is taken: its bytes would read as a few stray numbers.
    struct Free {
        ~Free() { TraceWithPath("Free pbuffstring in cPartec2D of "); }
    } freeTrace;
    // What cannot be read is refused as a whole, naming the file and why: nothing of it is taken.
    const auto refuse = [](const std::string& why) {
        const std::string message = std::string(TextView(DataFileName)) + " cannot be read as a " +
                                    std::string(TextView(cDataFileInfo.DataFileType)) + " file: " + why + ".";
        TextCopy(MessageText, message);
        SetReadStatus("Abort");
        EngineMessage(message.c_str(), "", kMsgOk | kMsgIconStop);
    };
    if (const std::string why = TextReaderRefusal(bytes); !why.empty()) {
        refuse(why);
        return;
    }
    const std::string text = TextModeView(bytes);

    std::vector<int64_t> values;
    int64_t found = 0;  // numbers of the count list, also those beyond what is kept
    int64_t v = 0;
    NumberStream numbers(text, 0, kCountSeparators, true);
    numbers.DecimalCommasInSemicolonLines();
    const bool partec = cStrEqualN(cDataFileInfo.DataFileType, "PARTEC", 6);
    if (partec) {
        // Nine header numbers; a positive ninth announces a line of sample id, then a number
        // whose positive value announces a line of sample number; then the counts.
        int64_t header = 0;
        int read = 0;
        while (read < 9 && numbers.Next(header)) ++read;
        if (read == 9 && header > 0) {
            numbers.SkipLine();
            SetField(SampleTexts[0], numbers.TakeLine(), 27);
        }
        int64_t flag = 0;
        if (read == 9 && numbers.Next(flag) && flag > 0) {
            numbers.SkipLine();
            SetField(SampleTexts[1], numbers.TakeLine(), 27);
        }
        while (numbers.NextCount(v)) {
            if (found++ < kMaxTextCounts) values.push_back(v);
        }
    } else {
        // A plain list: every number is kept, but the last one is not counted, as the format's
        // trailer, unless the list is a whole histogram. A histogram written one count a channel
        // (an instrument's or another program's export) has a power of two of channels, 64 or
        // more, and its last channel holds the events at the top of the scale: dropping it would
        // lose them and analyse one channel fewer than the same counts sent by the host. A list of
        // one number more than that (a histogram and its trailer) still leaves the last one out.
        while (numbers.NextCount(v)) {
            if (found++ <= kMaxTextCounts) values.push_back(v);
        }
        if (!IsWholeHistogramLength(found)) found = std::max<int64_t>(found - 1, 0);
    }
    if (!numbers.Refusal().empty()) {
        refuse(numbers.Refusal());
        return;
    }
    if (found <= 0) {
        TextFormat(MessageText, "No data is found in %s", DataFileName);
        SetReadStatus("Abort");
        EngineMessage(MessageText, "", kMsgOk | kMsgIconStop);
        hd.NumChannels = 0;
        return;
    }
    int64_t count = found;
    if (count > kMaxTextCounts) {
        TextFormat(MessageText, "Data Channel > %d in %s.  Only first %d Channel will be processed.", kMaxTextCounts,
                   DataFileName, kMaxTextCounts);
        EngineMessage(MessageText, "Warning!!", kMsgOk | kMsgIconExclamation);
        count = kMaxTextCounts;
    }
    // Rebinned to at most 512 channels; an unrebinned list also copies the value after the
    // counted ones (the last number of a plain list) into the channel after the last.
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    auto at = [&](int64_t i) -> int64_t {
        return (i >= 0 && i < static_cast<int64_t>(values.size())) ? std::max<int64_t>(values[static_cast<std::size_t>(i)], 0) : 0;
    };
    constexpr int N = 512;
    if (count > N) {
        // Only the counted numbers are summed: the number after them is a plain list's trailer
        // (or beyond the counts taken), never part of the top channel.
        const int64_t g = (count + N - 1) / N;
        for (int i = 0; i < N; ++i) {
            int64_t sum = 0;
            for (int64_t k = 0; k < g && i * g + k < count; ++k) sum += at(i * g + k);
            RawHistogram(i + 1) = static_cast<float>(sum);
        }
        hd.NumChannels = N;
    } else {
        for (int64_t i = 0; i <= count; ++i) RawHistogram(static_cast<int>(i) + 1) = static_cast<float>(at(i));
        hd.NumChannels = static_cast<int16_t>(count);
    }
    cDataFileInfo.DataMode = 'U';
    SetChannelPositions();
}

// ---- Skatron ----

void cSkatron() {
    InputDescriptor& d = cInputDescriptor;
    const GateCounters& g = cGateCounters;
    if (g.Regate || g.DnaRun || g.DnaRunEnd) {
        const int k = d.CurrentParameter;
        if (k < 1 || k > kMaxParameters || k > cInputFlags.NumParameters) {
            Fail("Abort", "The chosen parameter is not in ");
            return;
        }
        Copy_from_Dynamic_Ydat_to_DdeData();
        TextClear(HistogramParameterName);
        TextCopy(HistogramParameterName, d.ParameterName[k - 1]);
        return;
    }

    // The count lists go into the event store: whatever another file left there goes first.
    cFreeDynamic_Ydat();
    std::memset(SkatronMode, 0, sizeof SkatronMode);
    std::vector<char> bytes;
    if (!ReadWholeFile(bytes, "Allocate pbuffstring in cSkatron of ")) return;
    const std::string text = TextModeView(bytes);
    struct Free {
        ~Free() { TraceWithPath("Free pbuffstring in cSkatron of "); }
    } freeTrace;
    const char* buffer = text.c_str();
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    int16_t pos = 0;

    d.EventCount = cKeywordInt(buffer, length, "$TOT_", 5, "_", pos);
    cKeywordString(buffer, length, "$SRC_", 5, "_", SampleTexts[0], 28, pos);
    cKeywordString(buffer, length, "$SRC_", 5, "_", SampleTitle, 25, pos);

    int k = 0;
    std::size_t start = 0;
    bool anyU = false;
    while (k < 40 && start < text.size()) {
        const std::size_t at = text.find("$MODE_", start);
        if (at == std::string::npos) break;
        const char mode = text[at + 6];
        if (mode != 'U' && mode != 'C') break;
        SkatronMode[k] = mode;
        TextClear(d.ParameterName[k]);
        if (mode == 'U') {
            char key[16];
            TextFormat(key, "$P%dR_", k + 1);
            d.ParameterRange[k] = cKeywordInt(buffer, length, key, static_cast<int>(std::strlen(key)), "_", pos);
            TextFormat(key, "$P%dN_", k + 1);
            cKeywordString(buffer, length, key, static_cast<int>(std::strlen(key)), "_", d.ParameterName[k], 260, pos);
            anyU = true;
        } else {
            d.ParameterRange[k] = 0;
            TextCopy(d.ParameterName[k], "2P Mode C data");
        }
        ++k;
        start = at + 1;
    }
    cInputFlags.NumParameters = static_cast<int16_t>(k);
    if (k == 0) {
        Fail("Abort", "Error finding Mode in ");
        return;
    }
    if (!anyU) {
        Fail("2Pdata", "Two-parameter Skatron data cannot be read: ");
        return;
    }

    // The count lists follow the first blank line, one stream of numbers for all the blocks in
    // order; a 'C' block takes none.
    const std::size_t data = AfterBlankLine(text, 0);
    if (data == std::string::npos) {
        Fail("Abort", "No data is found in ");
        return;
    }
    NumberStream numbers(text, data, "_\t\n\r");
    // Every list is read and checked before the store takes any of it, and each array is sized
    // by the numbers the file holds, never by a range it only declares.
    std::vector<std::vector<int32_t>> lists(static_cast<std::size_t>(k));
    for (int b = 0; b < k; ++b) {
        if (SkatronMode[b] != 'U') continue;
        const int32_t range = d.ParameterRange[b];
        if (range <= 0) continue;
        if (range > kMaxSkatronRange) {
            Fail("Abort", "A count list is longer than can be read in ");
            return;
        }
        std::vector<int32_t>& list = lists[static_cast<std::size_t>(b)];
        int64_t v = 0;
        while (static_cast<int32_t>(list.size()) < range && numbers.Next(v)) {
            // A channel holds no negative count, and none the int range saturates.
            if (v < 0 || v >= INT_MAX) {
                Fail("Abort", "A count out of range is found in ");
                return;
            }
            list.push_back(static_cast<int32_t>(v));
        }
        if (static_cast<int32_t>(list.size()) < range) {
            Fail("Abort", "The count lists end before every block is complete in ");
            return;
        }
    }
    for (int b = 0; b < k; ++b) {
        const std::vector<int32_t>& list = lists[static_cast<std::size_t>(b)];
        if (list.empty()) continue;
        int32_t* counts = EventStoreAllocate(b, static_cast<int32_t>(list.size()));
        if (!counts) {
            SetReadStatus("Abort");
            TextFormat(MessageText, "Error allocate Dynamic_Ydat[%d] in cSkatron of %s", b, DataFileName);
            cTraceError();
            return;
        }
        TextFormat(MessageText, "Allocate Dynamic_Ydat[%d] in cSkatron of %s", b, DataFileName);
        cTraceInfo();
        std::copy(list.begin(), list.end(), counts);
    }
    // The blocks are one-parameter count lists; a file of one block gives its histogram now
    // (several wait for the parameter choice and are built by the re-gate above).
    cDataFileInfo.DataMode = 'U';
    if (k == 1) {
        d.CurrentParameter = 1;
        Copy_from_Dynamic_Ydat_to_DdeData();
        TextClear(HistogramParameterName);
        TextCopy(HistogramParameterName, d.ParameterName[0]);
    }
}

// ---- File types that are not read ----

void cReadProvena() {
    SetReadStatus("NotSupp");
    InputMessageWithPath("Provena file type is yet to be implemented! ", kMsgOk | kMsgIconStop);
}

void cReadOrtho() {
    SetReadStatus("NotSupp");
    InputMessageWithPath("Ortho file type is yet to be implemented! ", kMsgOk | kMsgIconStop);
}
