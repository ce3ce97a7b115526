// The one way a whole file is written, and the next free name for a new file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// The permissions of a new file are the user's as the process has them now (0666 under the umask
// of the moment, one that keeps files private included), and a replaced file keeps its own, also
// the bits the umask would take. Before, the umask was read once and kept: a later umask was not
// heeded (and without /proc it was taken to be 022).
TEST(WholeFile, NewFilesTakeTheUmaskOfNowAndReplacedFilesKeepTheirMode) {
    testsupport::TempDir dir;
    const mode_t kept = ::umask(022);
    for (const mode_t mask : {022, 077, 002, 027}) {
        ::umask(mask);
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        const std::string fresh = dir.file("new-" + std::to_string(mask) + ".Trln");
        std::string error;
        ASSERT_TRUE(WriteWholeFile(fresh, "new", &error)) << error;
        struct stat st {};
        ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
        for (const mode_t mode : {0600, 0640, 0644, 0664, 0666, 0444, 0400}) {
            SCOPED_TRACE(testing::Message() << "replacing a file of mode " << std::oct << mode);
            const std::string old = dir.file("old-" + std::to_string(mask) + "-" + std::to_string(mode));
            testsupport::WriteFileBytes(old, "older");
            ASSERT_EQ(::chmod(old.c_str(), mode), 0);
            ASSERT_TRUE(WriteWholeFile(old, "newer", &error)) << error;
            EXPECT_EQ(testsupport::ReadFileBytes(old), "newer");
            ASSERT_EQ(::stat(old.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
        }
    }
    ::umask(kept);
}

// Another user, watching a folder everyone may write (no sticky bit), swaps a link to a file of
// the user's in at the name a save is written under the moment its permissions change. The save
// either lands (the name holds the bytes written, a file, no link) or says it failed because of
// another program; the linked file keeps its bytes. Before, the look at the name came before the
// permission change and the rename: the link became the user's file and the save said "written".
TEST(WholeFile, ALinkSwappedInAsTheSaveIsMovedInIsNeverTakenForTheSavedFile) {
    testsupport::TempDir dir;
    // Deep in a lab's tree of folders (each look at a path walks every folder of it), so that
    // the other user, who works on names in the folder itself, is quick beside the save.
    std::string deep = dir.path().string();
    for (int level = 0; level < 900; ++level) deep += "/d";
    const std::string folder = deep + "/shared";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    const std::string victim = dir.file("mine.txt");
    testsupport::WriteFileBytes(victim, "the user's own");
    const std::string target = folder + "/report.Trln";

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_ATTRIB), 0);
    const int there = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(there, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    // The other user: as fast as one can be, reading the folder's events without sleeping, with
    // the link made beforehand so that one rename swaps it in.
    std::thread other([&] {
        alignas(inotify_event) char events[4096];
        bool spare = false;
        while (!stop.load()) {
            if (!spare) spare = ::symlinkat(victim.c_str(), there, ".spare") == 0 || errno == EEXIST;
            const ssize_t got = ::read(watch, events, sizeof events);
            for (ssize_t next = 0; next < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + next);
                next += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (e->len == 0 || std::strncmp(e->name, ".tarlon-", 8) != 0) continue;
                if (::renameat(there, ".spare", there, e->name) == 0) {
                    ++swaps;
                    spare = false;
                }
                break;
            }
        }
    });

    int landed = 0, refused = 0;
    for (int save = 0; save < 200; ++save) {
        testsupport::WriteFileBytes(target, "older");
        ::chmod(target.c_str(), 0664);  // a group's file: the save gives the new one that mode
        const std::string bytes = "saved " + std::to_string(save);
        std::string error;
        const bool said = WriteWholeFile(target, bytes, &error);
        const fs::file_status st = fs::symlink_status(target);
        if (said) {
            ++landed;
            ASSERT_TRUE(fs::is_regular_file(st)) << "save " << save << " said written, but its name holds a link";
            EXPECT_EQ(testsupport::ReadFileBytes(target), bytes);
        } else {
            ++refused;
            EXPECT_NE(error.find("cannot write " + target + ": another program"), std::string::npos) << error;
            EXPECT_FALSE(fs::is_symlink(st)) << "save " << save << ": the swapped link was left at the name";
        }
        // What the other user left at the names written under goes before the next save.
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(".tarlon-", 0) == 0) fs::remove(e.path());
    }
    stop = true;
    other.join();
    ::close(watch);
    ::close(there);
    EXPECT_EQ(testsupport::ReadFileBytes(victim), "the user's own");
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(landed + refused, 200);
}

// A numbered name that would be longer than a file name may be takes a shorter stem, cut between
// characters; names that fit are numbered as they are (before, "<254-byte name>.1" could not be
// made at all).
TEST(WholeFile, NumberedNamesOfTheLongestNamesFitAndKeepWholeCharacters) {
    testsupport::TempDir dir;
    const std::string e = "\xC3\x89";  // two bytes
    struct Case {
        std::string stem;
        std::string suffix;
        std::string first;  // the first numbered stem
    };
    const std::vector<Case> cases = {
        {"report", ".pdf", "report.1"},
        {std::string(248, 'r'), ".pdf", std::string(248, 'r') + ".1"},  // 254 bytes: fits
        {std::string(250, 'r'), ".pdf", std::string(249, 'r') + ".1"},
        {std::string(251, 'r'), ".pdf", std::string(249, 'r') + ".1"},
        {std::string(248, 'r') + e, ".pdf", std::string(248, 'r') + ".1"},   // the two bytes go together
        {std::string(247, 'r') + e, ".pdf", std::string(247, 'r') + e + ".1"},
        {std::string(240, 'r') + e + e + e + e + e, ".pdf", std::string(240, 'r') + e + e + e + e + ".1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem.size());
        const std::string folder = dir.file(std::to_string(++n));
        fs::create_directories(folder);
        const std::string stem = FreeNameStem(folder, c.stem, c.suffix, false, 1);
        EXPECT_EQ(stem, c.first);
        EXPECT_LE(stem.size() + c.suffix.size(), 255u);
        // The name is one a file can have, and the next one is numbered on.
        std::string error;
        ASSERT_TRUE(WriteWholeFile(folder + "/" + stem + c.suffix, "pages", &error)) << error;
        EXPECT_EQ(FreeNameStem(folder, c.stem, c.suffix, false, 1), c.first.substr(0, c.first.size() - 1) + "2");
    }
}

}  // namespace
