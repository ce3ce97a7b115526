// Bytes of a text the program holds (a sample name, a panel line, a file's keyword) as the text a
// window or a page shows.
//
// Names come from many places: the host and the clipboard write UTF-8, older instrument files
// write single-byte Latin-1. A text that is valid UTF-8 is read as UTF-8; any other is read as
// Latin-1, so each byte still shows as one character and nothing is lost or replaced.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

QString DisplayText(std::string_view bytes);

// The bytes a typed text is held in (fields, settings, documents): UTF-8, which DisplayText reads
// back as the same characters. A field of fixed size takes at most `maxBytes` of them, ended at
// a whole character (a character cut in two would turn the whole text into other characters).
std::string StoredText(const QString& text, std::size_t maxBytes = std::string::npos);

}  // namespace platform
