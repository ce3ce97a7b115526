/*
 * Reads and changes single keys of sectioned text files while keeping the text around them. Parse
 * splits the bytes into lines that remember their own line ends, and Join puts them back together,
 * so an edit touches just the lines it means to. The getters go through Lookup, which reads and
 * parses the file anew on each call, so nothing is cached. WritePrivateProfileString parses the
 * same way, edits the line list and writes the joined text out whole.
 */
#include "platform/profile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/wholefile.h"
#include "platform/atomicfile.h"

namespace platform {
namespace {

// One line of the file: its text without the line end, and the line end as it stood.
struct Line {
    std::string text;
    // Points at a string literal, so a Line can be copied freely and nothing has to be released.
    const char* eol = "";  // "", "\n" or "\r\n"
};

struct ProfileText {
    std::vector<Line> lines;
    std::string tail;  // from a 0x1A byte on: kept as it is, never parsed
};

// Join must be able to rebuild the same bytes from the result. "a=1\r\nb" gives {"a=1", "\r\n"}
// and {"b", ""}; only the last line can lack a line end.
ProfileText Parse(const std::string& bytes) {
    ProfileText result;
    // Without a 0x1A byte find gives npos, which min turns into the size, and the tail is empty.
    const std::size_t end = std::min(bytes.find('\x1a'), bytes.size());
    result.tail = bytes.substr(end);
    std::size_t pos = 0;
    while (pos < end) {
        std::size_t lf = bytes.find('\n', pos);
        // A line feed past the 0x1A byte belongs to the tail and must not end a line here.
        if (lf == std::string::npos || lf >= end) lf = end;
        Line line;
        line.text = bytes.substr(pos, lf - pos);
        if (lf < end) {
            line.eol = "\n";
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.eol = "\r\n";
            }
        }
        result.lines.push_back(std::move(line));
        pos = lf + 1;
    }
    return result;
}

// The result is a view into the caller's text and must not outlive it. The casts matter because
// isspace is undefined for negative char values.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The section name of a header line.
std::optional<std::string_view> SectionName(std::string_view text) {
    text = Trim(text);
    if (text.empty() || text.front() != '[') return std::nullopt;
    text.remove_prefix(1);
    // Text after the bracket is dropped and a missing bracket is accepted: "[ Main ] x" and
    // "[Main" both give "Main".
    const std::size_t close = text.find(']');
    if (close != std::string_view::npos) text = text.substr(0, close);
    return Trim(text);
}

// The key name and value of a key line; comments and lines without '=' are no key lines.
bool KeyLine(std::string_view text, std::string_view& key, std::string_view& value) {
    std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';') return false;
    // The first '=' splits the line, so "a=b=c" has the value "b=c".
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // Blanks inside the quotes survive because trimming came first. The size check keeps a lone
    // quote from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

// Lines [first, last) of the first section of that name; nothing when it is missing.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const ProfileText& p,
                                                              std::string_view section) {
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        const auto name = SectionName(p.lines[i].text);
        if (!name || !SameName(*name, section)) continue;
        // The range starts at the header itself, so callers look for keys from first + 1. For
        // "[A]", "x=1", "[B]" and section A it is 0 and 2.
        std::size_t j = i + 1;
        while (j < p.lines.size() && !SectionName(p.lines[j].text)) ++j;
        return std::make_pair(i, j);
    }
    return std::nullopt;
}

std::optional<std::string> Lookup(const std::string& section, const std::string& key,
                                  const std::string& file) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) return std::nullopt;
    const ProfileText p = Parse(bytes);
    const auto range = FindSection(p, section);
    if (!range) return std::nullopt;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        std::string_view k, v;
        // The value is copied because v points into p, which ends with this call. "key=" gives an
        // empty string rather than nullopt, so the caller's default is not used.
        if (KeyLine(p.lines[i].text, k, v) && SameName(k, key)) return std::string(v);
    }
    return std::nullopt;
}

std::string Join(const ProfileText& p) {
    std::string out;
    for (const Line& l : p.lines) {
        out += l.text;
        out += l.eol;
    }
    return out + p.tail;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file) {
    auto value = Lookup(section, key, file);
    return value ? *value : def;
}

std::size_t GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, char* buffer, std::size_t size,
                                    const std::string& file) {
    if (buffer == nullptr || size == 0) return 0;
    const std::string value = GetPrivateProfileString(section, key, def, file);
    // One byte is kept for the terminator: "hello" into a field of 4 gives "hel" and returns 3. A
    // size of 0 was refused above, as size - 1 would wrap.
    const std::size_t n = std::min(value.size(), size - 1);
    std::copy_n(value.data(), n, buffer);
    buffer[n] = '\0';
    return n;
}

int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long n = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Capping after each digit keeps n from overflowing however long the number is. The cap is
        // one above INT_MAX so that -2147483648 can still be reached; the final clamp brings a
        // positive 2147483648 down to 2147483647.
        n = std::min<long long>(n * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
        ++i;
    }
    if (negative) n = -n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& file) {
    const auto value = Lookup(section, key, file);
    // A key that is present but has no leading digits gives 0, not def.
    return value ? LeadingInt(*value) : def;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& file) {
    if (section == nullptr) return false;
    // Only a regular file is rewritten: a FIFO or a device standing there is left alone.
    if (IsNonRegularFile(file)) return false;
    std::string bytes;
    ReadWholeFile(file, bytes);  // a missing file is written new
    ProfileText p = Parse(bytes);

    const auto range = FindSection(p, section);
    // A null key is handled before newLine is built from it. The erased range runs up to the next
    // header, so the section's comments and blank lines go too.
    if (key == nullptr) {
        if (range)
            p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(range->first),
                          p.lines.begin() + static_cast<std::ptrdiff_t>(range->second));
        return WriteWholeFile(file, Join(p));
    }

    std::string newLine(key);
    newLine += '=';
    if (value) newLine += value;
    if (range) {
        for (std::size_t i = range->first + 1; i < range->second; ++i) {
            std::string_view k, v;
            if (!KeyLine(p.lines[i].text, k, v) || !SameName(k, key)) continue;
            if (value == nullptr) {
                p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                p.lines[i].text = newLine;
                // A replaced line keeps its own line end; only a last line that had none gets one.
                if (*p.lines[i].eol == '\0') p.lines[i].eol = "\r\n";
            }
            return WriteWholeFile(file, Join(p));
        }
        if (value == nullptr) return true;  // nothing to remove
        // After the last non-blank line of the section.
        std::size_t at = range->second;
        while (at > range->first + 1 && Trim(p.lines[at - 1].text).empty()) --at;
        // The loop above stops at the header at the latest, so at - 1 is valid even in an empty
        // section. Without a line end there, the new key would be glued to the previous line.
        if (*p.lines[at - 1].eol == '\0') p.lines[at - 1].eol = "\r\n";
        p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(at), Line{newLine, "\r\n"});
        return WriteWholeFile(file, Join(p));
    }

    if (value == nullptr) return true;
    // A header must start its own line: after an unfinished "x=1" it would become "x=1[B]" and
    // FindSection would not see it.
    if (!p.lines.empty() && *p.lines.back().eol == '\0') {
        if (p.lines.back().text.empty()) p.lines.pop_back();
        else p.lines.back().eol = "\r\n";
    }
    std::string header("[");
    header += section;
    header += ']';
    p.lines.push_back(Line{header, "\r\n"});
    p.lines.push_back(Line{newLine, "\r\n"});
    return WriteWholeFile(file, Join(p));
}

}  // namespace platform
