// A fresh temporary folder per use, removed again when it goes out of scope.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Path of a file inside the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes bytes to a file, replacing it.
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Makes what may stand where a file is expected but is no regular file, inside the folder: a
// FIFO (a plain open of it waits for a writer) and a folder. Returns their paths.
std::vector<std::string> MakeNonRegularFiles(const TempDir& dir);

}  // namespace testsupport
