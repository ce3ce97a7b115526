/*
 * Gives the fuzz targets one temporary folder per process, plain file access and a silent message
 * sink. The first ScratchPath call makes the folder and registers its removal at exit; later calls
 * only join a name onto it. WriteScratch creates no folders, so the parent of a nested path must
 * exist already.
 */
#include "fuzztarget.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/hooks.h"

namespace fuzz {
namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

void RemoveFolder() {
    std::error_code ec;
    if (!Folder().empty()) std::filesystem::remove_all(Folder(), ec);
}

}  // namespace

std::string ScratchPath(const std::string& name) {
    if (Folder().empty()) {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "tarlon-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        Folder() = pattern;
        // Folder's static string is built before this registration, and exit work runs in reverse
        // order, so RemoveFolder still finds it alive.
        std::atexit(RemoveFolder);
    }
    return Folder() + "/" + name;
}

void WriteScratch(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void SilenceEngineMessages() {
    SetEngineMessageSink([](const char*, const char*, unsigned) { return kAnswerOk; });
}

std::string SourceFile(const std::string& relative) {
    std::ifstream in(std::string(TARLON_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fuzz
