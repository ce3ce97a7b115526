// The shared instrument files the tests read: the data folder beside the checkout (the build's
// TARLON_SHARED_DATA_DIR), never copied into the project. Test code only (it reports through
// GoogleTest); the fixtures library stays free of the test framework for the benchmarks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// The path of a file or folder of the shared data ("fcs/dna/08.328"). When it is missing the
// calling test fails with the path it looked for, and the reader it is given to refuses it.
inline std::string SharedDataFile(const std::string& relative) {
    const std::string path = std::string(TARLON_SHARED_DATA_DIR) + "/" + relative;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        ADD_FAILURE() << "missing test data: " << path
                      << " (the tests read the shared data folder beside the checkout, ../shared/data)";
    return path;
}

}  // namespace testsupport
