/*
 * Cuts a settings text into lines once, at construction, and hands them out through a cursor that
 * Next advances and Peek leaves alone. The settingsfmt functions turn text into numbers and
 * numbers into text. Text that holds no usable real number gives 0, so a caller cannot tell it
 * from a stored zero.
 */
#include "app/settingslines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/profile.h"

SettingsLines::SettingsLines(std::string_view text) {
    text = text.substr(0, std::min(text.find('\x1a'), text.size()));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) lf = text.size();
        std::string_view line = text.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines_.emplace_back(line);
        // Without a final LF, lf is text.size(), so pos passes the end and the loop stops.
        pos = lf + 1;
    }
}

const std::string* SettingsLines::Next() {
    return next_ < lines_.size() ? &lines_[next_++] : nullptr;
}

const std::string* SettingsLines::Peek() const {
    return next_ < lines_.size() ? &lines_[next_] : nullptr;
}

namespace settingsfmt {
namespace {
std::size_t SkipBlanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}
}  // namespace

int LeadingInt(std::string_view s) { return platform::LeadingInt(s); }

double LeadingReal(std::string_view s) {
    std::size_t i = SkipBlanks(s);
    bool negative = false;
    // The sign is taken here because std::from_chars accepts no leading plus: " +1.5x" gives 1.5.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Only a decimal number: digits, a point, digits, an exponent (no "inf", "nan" or hex).
    if (i >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
        return 0.0;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), value,
                                           std::chars_format::general);
    (void)end;
    if (ec != std::errc() || !std::isfinite(value)) return 0.0;
    return negative ? -value : value;
}

std::string Int(long long v) { return std::to_string(v); }

std::string Real(double v) {
    if (!std::isfinite(v)) v = 0.0;
    // Room for the largest double in fixed notation: a sign, 309 digits, the point and six
    // decimals make 317 characters.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (ec != std::errc()) return "0.000000";
    return std::string(buf, end);
}

}  // namespace settingsfmt
