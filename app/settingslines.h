// The line tokenizer and the value conversions of the positional settings files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The lines of a settings text: split at LF, a CR before the LF dropped, empty lines skipped,
// the text ending at a 0x1A byte. The readers take one line per key, in order.
class SettingsLines {
public:
    explicit SettingsLines(std::string_view text);
    // The next line, or null when none is left.
    const std::string* Next();
    // The next line without using it up.
    const std::string* Peek() const;

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

namespace settingsfmt {

// The leading decimal integer (blanks, a sign, digits); 0 without digits; the int range kept.
int LeadingInt(std::string_view s);
// The leading decimal number; 0 without one; never NaN or infinite.
double LeadingReal(std::string_view s);
// "%d" and "%f" (six decimals), independent of the process locale.
std::string Int(long long v);
std::string Real(double v);

}  // namespace settingsfmt
