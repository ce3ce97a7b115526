#include "input/counttoken.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CountToken ReadCountToken(std::string_view t, char decimalMark, int64_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // The significant digits (leading zeros dropped) and the power of ten they are scaled by.
    std::string digits;
    int64_t scale = 0;
    std::size_t mantissa = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i, ++mantissa)
        if (!digits.empty() || t[i] != '0') digits.push_back(t[i]);
    std::size_t fraction = 0;
    bool marked = false;
    if (i < t.size() && t[i] == decimalMark) {
        marked = true;
        for (++i; i < t.size() && IsDigit(t[i]); ++i, ++mantissa, ++fraction) {
            if (!digits.empty() || t[i] != '0') digits.push_back(t[i]);
            --scale;
        }
    }
    if (mantissa == 0) return CountToken::NotANumber;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool down = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) down = t[i++] == '-';
        int64_t exponent = 0;
        std::size_t n = 0;
        for (; i < t.size() && IsDigit(t[i]); ++i, ++n) exponent = std::min<int64_t>(exponent * 10 + (t[i] - '0'), 1000000);
        if (n == 0) return CountToken::NotANumber;
        scale += down ? -exponent : exponent;
    }
    if (i != t.size()) return CountToken::NotANumber;
    // A comma before three digits may as well group thousands: both readings agree only on zero.
    if (marked && decimalMark == ',' && fraction == 3 && !digits.empty()) return CountToken::Ambiguous;
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    if (digits.empty()) {  // zero, however written ("0", "-0.00", "0e9")
        value = 0;
        return CountToken::Count;
    }
    if (scale < 0) return CountToken::NotWhole;
    if (negative || static_cast<int64_t>(digits.size()) + scale > 10) return CountToken::OutOfRange;
    int64_t v = 0;
    for (char d : digits) v = v * 10 + (d - '0');
    for (int64_t k = 0; k < scale; ++k) v *= 10;
    if (v > kMaxCount) return CountToken::OutOfRange;
    value = v;
    return CountToken::Count;
}

std::string ShownToken(std::string_view t) {
    std::string out;
    std::size_t i = 0, shown = 0;
    while (i < t.size() && shown < 24) {
        const auto b = static_cast<unsigned char>(t[i]);
        char buf[16];
        if (b >= 0x20 && b < 0x7F) {
            out.push_back(static_cast<char>(b));
            ++i;
        } else {
            // One UTF-8 character, or one byte that begins none.
            int len = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
            uint32_t cp = len == 4 ? b & 0x07u : len == 3 ? b & 0x0Fu : b & 0x1Fu;
            for (int k = 1; k < len; ++k) {
                if (i + k >= t.size() || (static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) {
                    len = 0;
                    break;
                }
                cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3Fu);
            }
            if (len == 0) {
                std::snprintf(buf, sizeof buf, "0x%02X", b);
                ++i;
            } else {
                std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
                i += static_cast<std::size_t>(len);
            }
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
            out += buf;
            if (i < t.size()) out.push_back(' ');
        }
        ++shown;
    }
    if (i < t.size()) out += "...";
    return out;
}

const char* CountTokenRefusal(CountToken why) {
    switch (why) {
        case CountToken::NotANumber: return "which is not a number";
        case CountToken::NotWhole: return "which is not a whole number";
        case CountToken::OutOfRange: return "which is outside the counts 0 to 2147483647";
        case CountToken::Ambiguous:
            return "which may be read with the comma as a decimal mark or as a thousands separator; write the count "
                   "without the comma";
        case CountToken::Count: break;
    }
    return "";
}

namespace {

// A value as a message shows it: a whole number in all its digits, any other in the fewest
// digits that give it back.
std::string ShownValue(float v) {
    char buf[64];
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 1e15f) {
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
        return buf;
    }
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string NumberCountsRefusal(const float* counts, std::size_t n) {
    double total = 0.0;
    for (std::size_t c = 0; c < n; ++c) {
        const float v = counts[c];
        CountToken why = CountToken::Count;
        if (!std::isfinite(v)) why = CountToken::NotANumber;
        // The largest count is 2147483648 once it is a float: a value of that size is left to the
        // total, which says what is wrong with it.
        else if (v < 0.0f || v > static_cast<float>(kMaxCount)) why = CountToken::OutOfRange;
        if (why != CountToken::Count)
            return "channel " + std::to_string(c) + " holds " + ShownValue(v) + ", " + CountTokenRefusal(why);
        total += static_cast<double>(v);
    }
    // The analysis counts its cells in a 32-bit field: a larger total would come out as some other
    // number (or none) on the page, in the statistics row and in the host's record.
    if (total > static_cast<double>(kMaxCount)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", total);
        return std::string("its counts add up to ") + buf + ", more than the " + std::to_string(kMaxCount) +
               " cells an analysis can count";
    }
    return {};
}
