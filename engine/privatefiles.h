// Names of the program's own short-lived files beside a user's file (a file written aside and
// moved in when whole, a header written before it is linked in), and of what the system says when
// a file cannot be made.
#pragma once

#include <string>

// The longest name a file may have in a folder (Linux file systems: 255 bytes).
constexpr std::size_t kLongestFileName = 255;

// The name of a private file beside `path`, in the same folder: the file's own name followed by
// `suffix` when that fits a name's length, else a short name of the program's own with the same
// suffix, so that a user's file whose name is near the longest allowed can still be written.
std::string PrivateNameBeside(const std::string& path, const std::string& suffix);

// True when the last part of `path` is longer than a file name may be.
bool FileNameTooLong(const std::string& path);

// Why a file could not be written or made, in the words a message gives after the file's name,
// for the system's error `err` on `path`: "the disk is read-only", "there is no permission to
// write in its folder", "its name is longer than the 255 bytes a file name may have", the disk
// being full. Empty for an error that says nothing a user can act on.
std::string CannotWriteReason(int err, const std::string& path);
