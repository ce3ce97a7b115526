/*
 * Checks how known folders are resolved from environment variables and defaults, when they are
 * created, and how paths are joined. EnvVar objects set up the environment and undo it at the end
 * of their scope, so the tests leave the process environment as they found it.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/tempdir.h"

using namespace platform;

namespace {

// Sets or clears an environment variable for one test and restores it afterwards.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because setenv or unsetenv may invalidate the
        // pointer that getenv returned. An unset variable leaves old_ empty, which the destructor
        // tells apart from one set to an empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(Folders, OverridesWinAndTrailingSeparatorsGo) {
    EnvVar c("TARLON_COMMON_DIR", "/srv/site/");
    EnvVar u("TARLON_USER_DIR", "/home/x/u");
    EnvVar d("TARLON_DESKTOP_DIR", "/home/x/Desk//");
    EnvVar p("TARLON_PROGRAM_DIR", "/opt/tarlon/bin");
    EXPECT_EQ(KnownFolderPath(KnownFolder::Common), "/srv/site");
    EXPECT_EQ(KnownFolderPath(KnownFolder::User), "/home/x/u");
    EXPECT_EQ(KnownFolderPath(KnownFolder::Desktop), "/home/x/Desk");
    EXPECT_EQ(KnownFolderPath(KnownFolder::Program), "/opt/tarlon/bin");
}

TEST(Folders, XdgDefaults) {
    EnvVar c("TARLON_COMMON_DIR", nullptr);
    EnvVar u("TARLON_USER_DIR", nullptr);
    EnvVar d("TARLON_DESKTOP_DIR", nullptr);
    EnvVar p("TARLON_PROGRAM_DIR", nullptr);
    EnvVar home("HOME", "/home/ann");
    {
        // The inner scope puts XDG_DATA_HOME back before the next EnvVar clears it for the
        // defaults under HOME.
        EnvVar xdg("XDG_DATA_HOME", "/data/ann");
        EXPECT_EQ(KnownFolderPath(KnownFolder::User), "/data/ann/Quillon/Dorvane");
    }
    EnvVar xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(KnownFolderPath(KnownFolder::Common), "/var/lib/tarlon");
    EXPECT_EQ(KnownFolderPath(KnownFolder::User), "/home/ann/.local/share/Quillon/Dorvane");
    EXPECT_EQ(KnownFolderPath(KnownFolder::Desktop), "/home/ann/Desktop");
    // The program folder is the folder of this test executable.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(KnownFolderPath(KnownFolder::Program), exe.parent_path().string());
}

TEST(Folders, CreatedOnDemand) {
    testsupport::TempDir tmp;
    const std::string user = tmp.file("a/b/Quillon/Dorvane");
    EnvVar u("TARLON_USER_DIR", user.c_str());
    EXPECT_FALSE(std::filesystem::exists(user));
    EXPECT_EQ(KnownFolderPath(KnownFolder::User), user);
    // Asking for the path must not create anything; only EnsureKnownFolder does, including the
    // missing parents a, b and Quillon.
    EXPECT_FALSE(std::filesystem::exists(user));
    EXPECT_EQ(EnsureKnownFolder(KnownFolder::User), user);
    EXPECT_TRUE(std::filesystem::is_directory(user));
    EXPECT_TRUE(EnsureFolder(user));  // existing: no error

    // A folder that cannot be made (a file stands in the way) reports false.
    testsupport::WriteFileBytes(tmp.file("file"), "x");
    EXPECT_FALSE(EnsureFolder(tmp.file("file/sub")));
    EXPECT_FALSE(EnsureFolder(""));
}

TEST(Folders, JoinPath) {
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(JoinPath("/", "b"), "/b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    // The root keeps its separator, since without it the path would be empty.
    EXPECT_EQ(StripTrailingSeparator("/"), "/");
    EXPECT_EQ(StripTrailingSeparator("C:\\x\\"), "C:\\x");
}
