// A file or folder path held whole. Linux paths reach 4095 bytes; a path the program uses to open,
// write or search is never cut to a fixed field, or it would name another file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class PathText {
public:
    PathText() = default;
    explicit PathText(std::string_view text) : text_(text) {}
    PathText& operator=(std::string_view text) {
        text_.assign(text);
        return *this;
    }
    PathText& operator=(const char* text) { return *this = std::string_view(text ? text : ""); }
    PathText& operator=(const std::string& text) { return *this = std::string_view(text); }

    // Read like the character fields it replaces: as a C string, or whole.
    operator const char*() const { return text_.c_str(); }
    operator const std::string&() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

inline std::string_view TextView(const PathText& path) { return path.str(); }
inline void TextCopy(PathText& dst, std::string_view src) { dst = src; }

// A path that must go into a fixed field of `capacity` bytes (its terminator included) fits
// only whole; a longer one is refused by the caller, never cut into another file's name.
inline bool PathFitsField(std::string_view path, std::size_t capacity) { return path.size() < capacity; }
