// The batch's small computations: the list-mode test of a file's first bytes, the peak that
// moves a gate and the time left.
#include <gtest/gtest.h>

#include <cstdint>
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
