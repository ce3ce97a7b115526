// The one way a whole file is written, and the next free name for a new file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "engine/wholefile.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

std::size_t Entries(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A replaced file keeps its permissions and a new one gets the user's; a name of the longest
// length is written; a file that cannot be written (no such folder, a name too long) is said by
// its own name and leaves the older file and nothing else.
TEST(WholeFile, ReplacesKeepsAndRefusesByTheTargetsName) {
    testsupport::TempDir dir;
    const std::string kept = dir.file("kept.Trln");
    testsupport::WriteFileBytes(kept, "old");
    ::chmod(kept.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(WriteWholeFile(kept, "new", &error)) << error;
    EXPECT_EQ(testsupport::ReadFileBytes(kept), "new");
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string longest = dir.file(std::string(255, 'n'));
    ASSERT_TRUE(WriteWholeFile(longest, "whole", &error)) << error;
    EXPECT_EQ(testsupport::ReadFileBytes(longest), "whole");
    ASSERT_EQ(::stat(longest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0600, 0600u);
    EXPECT_EQ(Entries(dir.path().string()), 2u);

    for (const std::string& bad : {dir.file(std::string(256, 'n')), dir.file("no such folder/kept.Trln")}) {
        error.clear();
        EXPECT_FALSE(WriteWholeFile(bad, "never", &error));
        EXPECT_EQ(error.rfind("cannot write " + bad + ": ", 0), 0u) << error;
    }
    EXPECT_EQ(testsupport::ReadFileBytes(kept), "new");
    EXPECT_EQ(Entries(dir.path().string()), 2u);
}

TEST(WholeFile, FreeNameStemTakesTheFirstNameNothingStandsAt) {
    testsupport::TempDir dir;
    const std::string folder = dir.path().string();
    // Nothing there: the name itself, or the first number.
    EXPECT_EQ(FreeNameStem(folder, "FLC", ".Trln", true, 0), "FLC");
    EXPECT_EQ(FreeNameStem(folder, "FLC", ".JPG", false, 0), "FLC.0");
    EXPECT_EQ(FreeNameStem(folder, "report", ".pdf", false, 1), "report.1");
    // Taken by a file, by a link that leads nowhere, by a folder.
    testsupport::WriteFileBytes(folder + "/FLC.Trln", "");
    fs::create_symlink(folder + "/nowhere", folder + "/FLC.0.Trln");
    fs::create_directories(folder + "/FLC.1.Trln");
    EXPECT_EQ(FreeNameStem(folder, "FLC", ".Trln", true, 0), "FLC.2");
    EXPECT_EQ(FreeNameStem(folder + "/", "FLC", ".Trln", true, 0), "FLC.2");
    // Another suffix is another name.
    EXPECT_EQ(FreeNameStem(folder, "FLC", ".All.XLS", true, 0), "FLC");
}

}  // namespace
