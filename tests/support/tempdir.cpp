/*
 * Gives each test a folder under the system's temporary path, and helpers that put files, a FIFO
 * or a folder there. The folder lives as long as its TempDir, so paths from file() must not be
 * used after it.
 */
#include "support/tempdir.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    // Shared by all instances and atomic, so folders made at once on several threads get different
    // numbers.
    static std::atomic<int> counter{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("tarlon-test-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
        std::error_code ec;
        // True only when this call made the folder; a name already taken leads to another try.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, which in a destructor would
    // end the process.
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> MakeNonRegularFiles(const TempDir& dir) {
    const std::string fifo = dir.file("fifo.ini");
    const std::string folder = dir.file("folder.ini");
    ::mkfifo(fifo.c_str(), 0600);
    std::filesystem::create_directory(folder);
    return {fifo, folder};
}

}  // namespace testsupport
