// Replacing a file without ever losing it: the new bytes go to a temporary file beside the old
// one, are flushed to disk, and the temporary file is then renamed over the old one. A failure at
// any step leaves the old file as it was.
#pragma once

#include <string>

namespace platform {

// Writes `bytes` as the new content of `path`. The file keeps the permissions of the file it
// replaces (a new file gets the usual ones under the umask). On failure returns false, fills
// `error` when given, removes the temporary file and leaves `path` untouched.
bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         std::string* error = nullptr);

// Reads a whole file. False when it cannot be opened or read, or is not a regular file (a FIFO
// or a device there must not block the program, a folder holds no bytes).
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Opens a file for reading without blocking on what it is: the descriptor of a regular file, or
// -1 (anything else is closed again). The caller closes the descriptor.
int OpenRegularFileForReading(const std::string& path);

// True when something other than a regular file (a FIFO, a device, a folder) stands at path.
bool IsNonRegularFile(const std::string& path);

}  // namespace platform
