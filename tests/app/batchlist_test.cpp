// The batch's small computations: the list-mode test of a file's first bytes, the watched
// folder's next file, the peak that moves a gate and the time left.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "app/batchlist.h"
#include "support/tempdir.h"

namespace {

TEST(BatchList, ListModeIsReadFromBinaryBytesToTheirEnd) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        bool listMode;
    };
    const Case cases[] = {
        {"FCS2.0    /$MODE/L/$PAR/2/"s, true},
        {"FCS2.0    /$MODE/U/$PAR/1/"s, false},
        // A zero before the keyword ends no search: the bytes are not a C string.
        {"FCS2.0\0\0\0\0/$BYTEORD/1,2/$MODE/L/"s, true},
        // Only the first "MODE" counts.
        {"/$MODE/C/$SRC/MODE/L/"s, false},
        // The 'L' would lie past the bytes read.
        {"/$MODE"s, false},
        {"/$MODE/"s, false},
        {""s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(BytesSayListMode(c.bytes.data(), c.bytes.size()), c.listMode) << c.bytes;
    // The bytes after the probe's end are not looked at.
    std::string late(kListModeProbeBytes, ' ');
    late += "$MODE/L/";
    testsupport::TempDir tmp;
    testsupport::WriteFileBytes(tmp.file("late.fcs"), late);
    EXPECT_FALSE(FileSaysListMode(tmp.file("late.fcs")));
    EXPECT_FALSE(FileSaysListMode(tmp.file("missing.fcs")));
}

class WatchedFolder : public ::testing::Test {
protected:
    // A file whose modification time is `seconds` after the current file's.
    void Write(const std::string& name, long seconds) {
        testsupport::WriteFileBytes(tmp.file(name), "x");
        utimbuf t{};
        t.actime = t.modtime = base + seconds;
        ASSERT_EQ(::utime(tmp.file(name).c_str(), &t), 0);
    }
    testsupport::TempDir tmp;
    const std::time_t base = 1700000000;
};

TEST_F(WatchedFolder, TheNextFileIsTheSoonestStrictlyNewerOneOfTheSamePrefix) {
    Write("Sample01.fcs", 0);
    Write("Sample03.fcs", 10);
    Write("Sample02.fcs", 5);
    Write("Test01.fcs", 1);      // another prefix: never considered
    Write("sample04.fcs", 2);    // the prefix is compared exactly
    Write("Sample00.fcs", -60);  // older
    EXPECT_EQ(FindNextNewerFile(tmp.path().string(), "Sample01.fcs"), "Sample02.fcs");
    EXPECT_EQ(FindNextNewerFile(tmp.path().string(), "Sample02.fcs"), "Sample03.fcs");
    EXPECT_EQ(FindNextNewerFile(tmp.path().string(), "Sample03.fcs"), "");
    // The current file must be there.
    EXPECT_EQ(FindNextNewerFile(tmp.path().string(), "Sample09.fcs"), "");
    EXPECT_EQ(FindNextNewerFile(tmp.file("nofolder"), "Sample01.fcs"), "");
}

TEST_F(WatchedFolder, AFileOfTheSameSecondIsNotNewer) {
    Write("Run_01a.fcs", 0);
    Write("Run_01b.fcs", 0);
    Write("Run_01c.fcs", 0);
    EXPECT_EQ(FindNextNewerFile(tmp.path().string(), "Run_01a.fcs"), "");
    // Of two files of one later second, the first name comes first, whatever their order on disk.
    Write("Run_01e.fcs", 3);
    Write("Run_01d.fcs", 3);
    EXPECT_EQ(FindNextNewerFile(tmp.path().string(), "Run_01a.fcs"), "Run_01d.fcs");
}

TEST(BatchList, TimeLeftFromTheTimePerFileSoFar) {
    struct Case {
        long long ms;
        int index, last, minutes, seconds;
    };
    const Case cases[] = {
        {50000, 4, 10, 1, 0},     // 10 s per file, 6 files left
        {0, -1, 10, 0, 0},        // before the first file
        {125999, 0, 3, 6, 17},    // 125.999 s per file, 3 left: 377.997 s
        {9000, 10, 10, 0, 0},     // the last file
        {1800, 126, 599, 0, 6},   // 21 % of 600 files at 70 a second: 14.2 ms a file, 473 left
        {90000, 29, 599, 28, 30}, // 3 s a file, 570 left
    };
    for (const Case& c : cases) {
        const TimeLeft t = BatchTimeLeft(c.ms, c.index, c.last);
        EXPECT_EQ(t.minutes, c.minutes) << c.ms;
        EXPECT_EQ(t.seconds, c.seconds) << c.ms;
    }
}

}  // namespace
