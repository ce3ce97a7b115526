// Initialization-file functions: single keys of the settings files, found by section and name
// wherever they stand.
//
// Sections and keys are matched without regard to case, blanks around names and values are
// ignored, and a value in matching quotes loses them. The first section of a name and the first
// key of a name in it count. Lines may end in LF or CR-LF; the text ends at a 0x1A byte.
//
// A write replaces the key's line in place, or adds the key after the last line of its section,
// or adds the section with the key at the end of the file; every other line stays byte for
// byte. New lines end in CR-LF. The file is replaced through a temporary file, so a failed write
// leaves it whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The key's value, or `def` when the file, the section or the key is missing.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file);

// The same into a fixed field of `size` bytes: at most size - 1 characters and a terminator.
// Returns the number of characters copied.
std::size_t GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, char* buffer, std::size_t size,
                                    const std::string& file);

// The leading decimal integer of a text: blanks, a sign, digits; the rest ignored; no digits give
// 0; beyond the int range the nearest int.
int LeadingInt(std::string_view text);

// The leading decimal integer of the key's value (as LeadingInt), or `def` when the key is missing.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& file);

// Writes key=value into the section, creating the file or section when needed. A null `value`
// removes the key; a null `key` removes the whole section. False when the file cannot be
// written (it is then unchanged).
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& file);

}  // namespace platform
