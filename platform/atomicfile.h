// Reading a file whole, and opening one for reading without blocking on what stands at its name.
// (A whole file is written by WriteWholeFile, engine/wholefile.h.)
#pragma once

#include <string>

namespace platform {

// Reads a whole file. False when it cannot be opened or read, or is not a regular file (a FIFO
// or a device there must not block the program, a folder holds no bytes).
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Opens a file for reading without blocking on what it is: the descriptor of a regular file, or
// -1 (anything else is closed again). The caller closes the descriptor.
int OpenRegularFileForReading(const std::string& path);

// True when something other than a regular file (a FIFO, a device, a folder) stands at path.
bool IsNonRegularFile(const std::string& path);

}  // namespace platform
