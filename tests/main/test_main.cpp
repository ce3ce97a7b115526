// Common main of every test executable: each test starts from engine globals that are all zero.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/enginestate.h"

namespace {
class ResetEngineEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetEngineGlobals(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetEngineEachTest);
    // Every temporary folder of this run lies in one folder of its own: a program the tests
    // start tidies the temporary folder at start-up, and must meet only what this run made.
    std::error_code ec;
    std::string own = (std::filesystem::temp_directory_path(ec) / "tarlon-tests-XXXXXX").string();
    const bool isolated = !ec && ::mkdtemp(own.data()) != nullptr;
    if (isolated) ::setenv("TMPDIR", own.c_str(), 1);
    const int rc = RUN_ALL_TESTS();
    if (isolated) std::filesystem::remove_all(own, ec);
    return rc;
}
