// The longest name a file may have, and what the system says, in a user's words, when a file
// cannot be made or written.
#pragma once

#include <string>

// The longest name a file may have in a folder (Linux file systems: 255 bytes).
constexpr std::size_t kLongestFileName = 255;

// True when the last part of `path` is longer than a file name may be.
bool FileNameTooLong(const std::string& path);

// Why a file could not be written or made, in the words a message gives after the file's name,
// for the system's error `err` on `path`: "the disk is read-only", "there is no permission to
// write in its folder", "its name is longer than the 255 bytes a file name may have", the disk
// being full. Empty for an error that says nothing a user can act on.
std::string CannotWriteReason(int err, const std::string& path);
