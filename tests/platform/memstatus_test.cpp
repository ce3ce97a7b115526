/*
 * Checks the reading of total and available memory from a meminfo text, using small files in a
 * temporary folder, and once on the running machine. Sizes are given in kB there and come back in
 * bytes.
 */
#include "platform/memstatus.h"

#include <gtest/gtest.h>

#include "support/tempdir.h"

using namespace platform;

TEST(MemoryStatus, ReadsMemAvailable) {
    testsupport::TempDir tmp;
    testsupport::WriteFileBytes(tmp.file("meminfo"),
                                "MemTotal:       16318204 kB\n"
                                "MemFree:          512000 kB\n"
                                "MemAvailable:    8000000 kB\n"
                                "Buffers:          100000 kB\n"
                                "Cached:          2000000 kB\n");
    const auto s = ReadMemoryStatus(tmp.file("meminfo"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->totalPhys, 16318204ull * 1024);
    // MemAvailable is taken as it stands; free, buffers and cached would add up to only 2612000
    // kB.
    EXPECT_EQ(s->availPhys, 8000000ull * 1024);
}

TEST(MemoryStatus, OldKernelWithoutMemAvailable) {
    testsupport::TempDir tmp;
    testsupport::WriteFileBytes(tmp.file("meminfo"),
                                "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 10 kB\n"
                                "Cached: 50 kB\nSwapCached: 7 kB\n");
    const auto s = ReadMemoryStatus(tmp.file("meminfo"));
    ASSERT_TRUE(s);
    // Without MemAvailable the sum is free + buffers + cached, 100 + 10 + 50 = 160 kB. SwapCached
    // must not be mistaken for Cached, which would give 167.
    EXPECT_EQ(s->availPhys, 160ull * 1024);
}

TEST(MemoryStatus, MissingOrUselessFile) {
    testsupport::TempDir tmp;
    EXPECT_FALSE(ReadMemoryStatus(tmp.file("none")));
    testsupport::WriteFileBytes(tmp.file("junk"), "MemTotal: 1000 kB\nMemAvailable: lots\n");
    EXPECT_FALSE(ReadMemoryStatus(tmp.file("junk")));
}

TEST(MemoryStatus, ThisMachine) { EXPECT_GT(AvailablePhysicalMemory(), 0u); }
