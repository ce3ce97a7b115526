// Watch mode's view of a folder: files that arrive are taken whatever their time stamps, each
// once, in the order they came, when they are whole; a refused file again when it changes in any
// way, a taken one again when it is written anew; what waits too long, or is passed over, said.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/folderwatch.h"
#include "support/ownerpermissions.h"
#include "support/shareddata.h"
#include "support/tempdir.h"

// A file and its fate, readable where a test fails.
void PrintTo(const FolderWatch::Fate& f, std::ostream* os) { *os << f.file << ": " << f.text; }

namespace {

using namespace std::chrono_literals;
using Clock = FolderWatch::Clock;

class WatchedFolder : public ::testing::Test {
protected:
    // A file of `bytes` written at `seconds` (+ `nanos`) after the watched file's time.
    void Write(const std::string& name, long seconds, long nanos = 0, const std::string& bytes = "x") {
        testsupport::WriteFileBytes(tmp.file(name), bytes);
        const timespec t{static_cast<std::time_t>(base + seconds), nanos};
        const timespec times[2] = {t, t};
        ASSERT_EQ(::utimensat(AT_FDCWD, tmp.file(name).c_str(), times, 0), 0);
    }
    // Every file the watch takes at `now`, in order.
    std::vector<std::string> TakeAll(Clock::time_point now) {
        std::vector<std::string> taken;
        for (std::string n = watch.TakeNextWholeFile(now); !n.empty(); n = watch.TakeNextWholeFile(now)) taken.push_back(n);
        return taken;
    }
    testsupport::TempDir tmp;
    const std::time_t base = 1700000000;
    FolderWatch watch;
    const Clock::time_point t0 = Clock::now();
};

using Names = std::vector<std::string>;

TEST_F(WatchedFolder, EveryFileThatArrivesIsTakenOnceWhateverItsTimeInTheOrderItCame) {
    Write("yeastW_01", 0, 500);
    Write("yeastW_00", -60);          // written before: never
    Write("yeastW_01b", 0, 900);      // the same second, later: still to come
    Write("yeastW_01a", 0, 500);      // the same time to the nanosecond, a later name: to come
    Write("yeastW_05", 5);
    Write("Other_01", 7);             // another prefix, there before the watch: nothing said
    watch.Begin(tmp.path().string(), "yeastW_01", t0);
    EXPECT_TRUE(watch.Follows(tmp.path().string(), "yeastW_01"));
    // What becomes of the files standing there is said at the start.
    EXPECT_EQ(watch.TakeNotes(),
              (std::vector<std::string>{"yeastW_00 stood in the folder when the watch began, written before yeastW_01: "
                                        "not analysed by watch mode (unless written again).",
                                        "yeastW_01a and 2 other files stood in the folder when the watch began, written "
                                        "after yeastW_01: analysed with the run, in the order written."}));

    // Nothing before it has stayed the same for a moment.
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 500ms), "");
    EXPECT_EQ(TakeAll(t0 + FolderWatch::kSettle), Names({"yeastW_01a", "yeastW_01b", "yeastW_05"}));

    // Arrivals: a copy that kept an old time (cp -p), then a file written later; two files of
    // one second seen together; a transfer's hidden temporary; a file of another prefix.
    Write("yeastW_07", -3600);
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 2s), "");
    Write("yeastW_06", 100);
    Write("yeastW_09", 200);
    Write("yeastW_08", 200);
    Write(".yeastW_10.Xa3f", 300);
    Write("Zeta_01", 300);
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 2100ms), "");
    EXPECT_EQ(TakeAll(t0 + 3200ms), Names({"yeastW_07", "yeastW_06", "yeastW_08", "yeastW_09"}));
    EXPECT_TRUE(watch.Follows(tmp.path().string(), "yeastW_09"));
    EXPECT_FALSE(watch.Follows(tmp.path().string(), "yeastW_00"));
    // Each once.
    EXPECT_EQ(TakeAll(t0 + 10s), Names{});
    const std::vector<std::string> notes = watch.TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Zeta_01: not analysed by watch mode: its name does not begin with \"yeastW\" as the watched file's does");
    EXPECT_TRUE(watch.TakeNotes().empty());

    // The temporary gets its name: it arrives now.
    std::filesystem::rename(tmp.file(".yeastW_10.Xa3f"), tmp.file("yeastW_10"));
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 11s), "");
    EXPECT_EQ(TakeAll(t0 + 12s), Names({"yeastW_10"}));

    watch.End();
    EXPECT_FALSE(watch.Follows(tmp.path().string(), "yeastW_10"));
    Write("yeastW_11", 400);
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 20s), "");
}

TEST_F(WatchedFolder, AFileIsTakenWhenWholeAndARefusedOneAgainWhenItChanges) {
    Write("yeastW_01", 0);
    watch.Begin(tmp.path().string(), "yeastW_01", t0);

    // Still being written: each change starts the moment again.
    Write("yeastW_02", 10, 0, std::string(100, 'a'));
    EXPECT_EQ(watch.TakeNextWholeFile(t0), "");
    Write("yeastW_02", 11, 0, std::string(200, 'a'));
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 800ms), "");
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 1500ms), "");
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 1800ms), "yeastW_02");

    // Refused by the reader: not again while it stays as it is, again once it changed.
    watch.Refused("yeastW_02");
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 5s), "");
    Write("yeastW_02", 12, 0, std::string(300, 'a'));
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 5500ms), "");
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 6600ms), "yeastW_02");

    // An empty file has nothing to read yet; an FCS file whose header's DATA segment ends past
    // its bytes is not whole, however long it waits.
    Write("yeastW_03", 20, 0, "");
    std::string fcs = "FCS2.0    " "      58" "     100" "     101" "    5000";
    fcs.resize(200, ' ');
    Write("yeastW_04", 21, 0, fcs);
    EXPECT_EQ(watch.TakeNextWholeFile(t0 + 29s), "");
    EXPECT_EQ(TakeAll(t0 + 30s), Names{});
    fcs.resize(5001, ' ');
    // Once the header's segments are all there it is whole: no moment to wait.
    Write("yeastW_04", 22, 0, fcs);
    EXPECT_EQ(TakeAll(t0 + 31s), Names({"yeastW_04"}));
    // The log says that the refused file was read again.
    EXPECT_EQ(watch.TakeNotes(), Names({"yeastW_02: changed since it was refused: watch mode reads it again"}));
}

// A refused file comes back when it is written again whole, also with the same size and time
// (cp -p) or when only its times are set again (touch -r); a taken file deleted and written
// again under its name arrives again. Nothing else brings a file back.
TEST_F(WatchedFolder, ARefusedFileRewrittenInAnyWayAndATakenOneWrittenAnewAreTakenAgain) {
    Write("yeastW_01", 0);
    watch.Begin(tmp.path().string(), "yeastW_01", t0);
    Write("yeastW_02", 10, 0, "abc");
    EXPECT_EQ(TakeAll(t0), Names{});
    EXPECT_EQ(TakeAll(t0 + 1s), Names({"yeastW_02"}));

    watch.Refused("yeastW_02");
    EXPECT_EQ(TakeAll(t0 + 5s), Names{});
    Write("yeastW_02", 10, 0, "xyz");  // the same size and time, other bytes
    EXPECT_EQ(TakeAll(t0 + 6s), Names{});
    EXPECT_EQ(TakeAll(t0 + 7s), Names({"yeastW_02"}));

    watch.Refused("yeastW_02");
    EXPECT_EQ(TakeAll(t0 + 9s), Names{});
    Write("yeastW_02", 10, 0, "xyz");  // nothing but its times set again, to what they were
    EXPECT_EQ(TakeAll(t0 + 10s), Names{});
    EXPECT_EQ(TakeAll(t0 + 11s), Names({"yeastW_02"}));

    // Taken: the same bytes under the same time do not bring it back; deleted and written again
    // under its name, it is a new file.
    EXPECT_EQ(TakeAll(t0 + 20s), Names{});
    std::filesystem::remove(tmp.file("yeastW_02"));
    EXPECT_EQ(TakeAll(t0 + 21s), Names{});
    Write("yeastW_02", 10, 0, "xyz");
    EXPECT_EQ(TakeAll(t0 + 22s), Names{});
    EXPECT_EQ(TakeAll(t0 + 23s), Names({"yeastW_02"}));
    EXPECT_EQ(watch.TakeNotes(), Names(2, "yeastW_02: changed since it was refused: watch mode reads it again"));
}

// A cut FCS file (a transfer that died halfway) is said once after the interval, with the bytes
// there and those its header expects, and still taken when the rest comes. A file that cannot be
// read yet (owner-only, opened up later) waits, is said once, and is taken once it can be read.
TEST_F(WatchedFolder, ACutOrUnreadableFileIsSaidOnceAndTakenWhenItBecomesWhole) {
    watch.SetIncompleteNoteAfter(5s);
    Write("yeastW_01", 0);
    watch.Begin(tmp.path().string(), "yeastW_01", t0);
    const std::string bytes = testsupport::ReadFileBytes(testsupport::SharedDataFile("fcs/dna/A01-A02"));
    ASSERT_GT(bytes.size(), 10000u);
    Write("yeastW_02", 10, 0, bytes.substr(0, 4096));
    EXPECT_EQ(TakeAll(t0 + 1s), Names{});
    EXPECT_EQ(TakeAll(t0 + 5s), Names{});
    EXPECT_TRUE(watch.TakeNotes().empty());
    EXPECT_EQ(TakeAll(t0 + 7s), Names{});
    const std::vector<std::string> notes = watch.TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "yeastW_02: incomplete 5 s after it arrived: 4096 of " + std::to_string(bytes.size()) +
                            " bytes there: watch mode takes it if it completes");
    EXPECT_EQ(TakeAll(t0 + 30s), Names{});
    EXPECT_TRUE(watch.TakeNotes().empty());
    Write("yeastW_02", 11, 0, bytes);
    EXPECT_EQ(TakeAll(t0 + 31s), Names({"yeastW_02"}));
    EXPECT_EQ(watch.TakeNotes(), Names({"yeastW_02: whole now (" + std::to_string(bytes.size()) + " bytes): watch mode reads it"}));

    {
        const testsupport::OwnerPermissionsApply asAUser;
        Write("yeastW_03", 20, 0, bytes);
        ASSERT_EQ(::chmod(tmp.file("yeastW_03").c_str(), 0), 0);
        EXPECT_EQ(TakeAll(t0 + 32s), Names{});
        EXPECT_EQ(TakeAll(t0 + 40s), Names{});
        const std::vector<std::string> said = watch.TakeNotes();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], "yeastW_03: cannot be read (Permission denied) 5 s after it arrived: watch mode reads it once it can");
        ASSERT_EQ(::chmod(tmp.file("yeastW_03").c_str(), 0644), 0);
        EXPECT_EQ(TakeAll(t0 + 41s), Names({"yeastW_03"}));
    }
}

// A file whose type does not state its length, written in two parts with a pause while its
// writer holds it open, is not taken half there; once the writer closes it and it stays the same,
// it is.
TEST_F(WatchedFolder, AFileOfAnotherTypeIsNotTakenWhileItsWriterPauses) {
    Write("yeastW_01", 0);
    watch.Begin(tmp.path().string(), "yeastW_01", t0);
    {
        std::ofstream out(tmp.file("yeastW_02.lmd"), std::ios::binary);
        out << std::string(3000, 'a');
        out.flush();
        EXPECT_EQ(TakeAll(t0), Names{});
        EXPECT_EQ(TakeAll(t0 + 2500ms), Names{});
        EXPECT_EQ(TakeAll(t0 + 5s), Names{});
        out << std::string(3000, 'b');
    }
    EXPECT_EQ(TakeAll(t0 + 5100ms), Names{});
    EXPECT_EQ(TakeAll(t0 + 6200ms), Names({"yeastW_02.lmd"}));
}

// Thousands of files of another prefix arriving together are said in one line once they stopped
// coming; the watched files among them are taken as usual. So many arrive that the system's
// change notices run over: the folder's names are read instead.
TEST_F(WatchedFolder, ABurstOfOtherNamesIsSaidInOneLine) {
    Write("yeastW_01", 0);
    watch.Begin(tmp.path().string(), "yeastW_01", t0);
    for (int i = 0; i < 6000; ++i) testsupport::WriteFileBytes(tmp.file("Plate7_" + std::to_string(10000 + i)), "x");
    Write("yeastW_02", 10);
    EXPECT_EQ(TakeAll(t0 + 100ms), Names{});
    EXPECT_EQ(TakeAll(t0 + 2s), Names({"yeastW_02"}));
    EXPECT_EQ(TakeAll(t0 + 3s), Names{});
    const std::vector<std::string> notes = watch.TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Plate7_10000 and 5999 other files: not analysed by watch mode: their names do not begin with "
                        "\"yeastW\" as the watched file's does");
}

// Whole instrument files pass, one whose DATA end is its own size included (a writer that counts
// the end one past); files cut short wait, where their header's offsets reach past the cut.
// A lab archives each analysed file as soon as its row is written, and sometimes deletes one.
// The watch goes on from the file it took last wherever that went: nothing taken or there before
// the watch is taken again, the same file moved back or renamed within the folder is what it was,
// and a file waiting for its rest keeps its clock.
TEST_F(WatchedFolder, FilesMovedOutOrDeletedChangeNothingForTheOthers) {
    watch.SetIncompleteNoteAfter(60s);
    const std::string dir = tmp.path().string();
    const std::string archive = tmp.file("archive");
    std::filesystem::create_directories(archive);
    for (int i = 0; i < 10; ++i) Write("yeastW_y" + std::to_string(i), -86400 + i);  // the day before
    Write("yeastW_01", 0);
    watch.Begin(dir, "yeastW_01", t0);
    EXPECT_EQ(watch.TakeNotes(),
              (std::vector<std::string>{"yeastW_y0 and 9 other files stood in the folder when the watch began, written "
                                        "before yeastW_01: not analysed by watch mode (unless written again)."}));
    for (const char* name : {"yeastW_02", "yeastW_03", "yeastW_04", "yeastW_05"}) Write(name, 10);
    EXPECT_EQ(TakeAll(t0 + 1s), Names{});
    EXPECT_EQ(TakeAll(t0 + 2100ms), Names({"yeastW_02", "yeastW_03", "yeastW_04", "yeastW_05"}));
    // A cut FCS file waits for its rest.
    const std::string bytes = testsupport::ReadFileBytes(testsupport::SharedDataFile("fcs/dna/A01-A02"));
    Write("yeastW_06", 20, 0, bytes.substr(0, 4096));
    EXPECT_EQ(TakeAll(t0 + 3s), Names{});

    // The latest moved to the archive, then the first; one deleted; one there before the watch
    // archived too.
    std::filesystem::rename(tmp.file("yeastW_05"), archive + "/yeastW_05");
    EXPECT_TRUE(watch.Follows(dir, "yeastW_05"));
    EXPECT_EQ(TakeAll(t0 + 4s), Names{});
    std::filesystem::rename(tmp.file("yeastW_01"), archive + "/yeastW_01");
    std::filesystem::remove(tmp.file("yeastW_03"));
    std::filesystem::rename(tmp.file("yeastW_y3"), archive + "/yeastW_y3");
    EXPECT_EQ(TakeAll(t0 + 5s), Names{});
    // Moved back, renamed within the folder, its permissions changed: the same files.
    std::filesystem::rename(archive + "/yeastW_05", tmp.file("yeastW_05"));
    std::filesystem::rename(tmp.file("yeastW_02"), tmp.file("yeastW_02.done"));
    std::filesystem::rename(tmp.file("yeastW_y4"), tmp.file("yeastW_y4.old"));
    ASSERT_EQ(::chmod(tmp.file("yeastW_04").c_str(), 0444), 0);
    EXPECT_EQ(TakeAll(t0 + 7s), Names{});
    EXPECT_TRUE(watch.Follows(dir, "yeastW_05"));

    // The waiting file's minute runs from its arrival, whatever went meanwhile.
    EXPECT_EQ(TakeAll(t0 + 62s), Names{});
    EXPECT_TRUE(watch.TakeNotes().empty());
    EXPECT_EQ(TakeAll(t0 + 64s), Names{});
    const std::vector<std::string> notes = watch.TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind("yeastW_06: incomplete a minute after it arrived", 0), 0u) << notes[0];

    // New arrivals are taken as ever, also under a name that went; the waiting one once whole.
    Write("yeastW_03", 30, 0, "new");
    Write("yeastW_07", 31);
    Write("yeastW_06", 32, 0, bytes);
    EXPECT_EQ(TakeAll(t0 + 65s), Names({"yeastW_06"}));
    EXPECT_EQ(TakeAll(t0 + 66100ms), Names({"yeastW_03", "yeastW_07"}));
    EXPECT_EQ(TakeAll(t0 + 70s), Names{});
}

// A taken file written anew is taken again: appended by a writer that closes it between parts,
// rewritten in place at the same size and time, replaced. Its times, its permissions, or the same
// bytes copied over it take nothing.
TEST_F(WatchedFolder, ATakenFileWrittenAnewIsTakenAgainTheSameBytesAreNot) {
    Write("yeastW_01", 0);
    watch.Begin(tmp.path().string(), "yeastW_01", t0);
    const auto append = [this](const std::string& name, const std::string& more) {
        std::ofstream out(tmp.file(name), std::ios::binary | std::ios::app);
        out << more;
    };
    // A writer that appends and closes, with pauses over the moment a file must stay the same.
    Write("yeastW_02.txt", 10, 0, "1 2 ");
    EXPECT_EQ(TakeAll(t0), Names{});
    EXPECT_EQ(TakeAll(t0 + 1100ms), Names({"yeastW_02.txt"}));
    append("yeastW_02.txt", "3 4 ");
    EXPECT_EQ(TakeAll(t0 + 2s), Names{});
    EXPECT_EQ(TakeAll(t0 + 3100ms), Names({"yeastW_02.txt"}));
    append("yeastW_02.txt", "5 6\n");
    EXPECT_EQ(TakeAll(t0 + 4s), Names{});
    EXPECT_EQ(TakeAll(t0 + 5100ms), Names({"yeastW_02.txt"}));

    // Rewritten in place, the same size and time, other bytes.
    Write("yeastW_03", 20, 0, "abcdef");
    EXPECT_EQ(TakeAll(t0 + 6s), Names{});
    EXPECT_EQ(TakeAll(t0 + 7100ms), Names({"yeastW_03"}));
    Write("yeastW_03", 20, 0, "uvwxyz");
    EXPECT_EQ(TakeAll(t0 + 8s), Names{});
    watch.TakeNotes();
    EXPECT_EQ(TakeAll(t0 + 9100ms), Names({"yeastW_03"}));
    // Its second take is worth a line: the log tells why the file has a second row.
    EXPECT_TRUE(watch.TakenAfterNote());
    EXPECT_EQ(watch.TakeNotes(), std::vector<std::string>{"yeastW_03: written anew since watch mode analysed it: read again"});

    // Only its times, its permissions, the same bytes copied over it (cp -p), a link to it.
    Write("yeastW_03", 25, 0, "uvwxyz");
    ASSERT_EQ(::chmod(tmp.file("yeastW_03").c_str(), 0600), 0);
    ASSERT_EQ(::link(tmp.file("yeastW_03").c_str(), tmp.file("other").c_str()), 0);
    EXPECT_EQ(TakeAll(t0 + 10s), Names{});
    EXPECT_EQ(TakeAll(t0 + 11100ms), Names{});
    // Replaced by another file (rsync's rename into place).
    testsupport::WriteFileBytes(tmp.file(".yeastW_03.tmp"), "uvwxyz!");
    std::filesystem::rename(tmp.file(".yeastW_03.tmp"), tmp.file("yeastW_03"));
    EXPECT_EQ(TakeAll(t0 + 12s), Names{});
    EXPECT_EQ(TakeAll(t0 + 13100ms), Names({"yeastW_03"}));
    EXPECT_EQ(TakeAll(t0 + 20s), Names{});
}

// A waiting file replaced by a link to a file out of reach, one left empty: each is said after
// the minute, and what still waits at the end is said with why it was not analysed, in the order
// the files arrived (the link arrived when it replaced the file). A file said
// waiting that is then deleted is said gone.
TEST_F(WatchedFolder, WhatNeverBecameWholeIsSaidWithWhy) {
    const testsupport::OwnerPermissionsApply asAUser;
    watch.SetIncompleteNoteAfter(5s);
    const std::string bytes = testsupport::ReadFileBytes(testsupport::SharedDataFile("fcs/dna/A01-A02"));
    Write("yeastW_01", 0);
    const std::string closed = tmp.file("closed");
    std::filesystem::create_directories(closed);
    testsupport::WriteFileBytes(closed + "/secret", bytes);
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    watch.Begin(tmp.path().string(), "yeastW_01", t0);

    Write("yeastW_02", 10, 0, bytes.substr(0, 3000));
    Write("yeastW_03", 11, 0, "");
    Write("yeastW_04", 12, 0, bytes.substr(0, 2000));
    Write("yeastW_05", 13, 0, bytes.substr(0, 1000));
    EXPECT_EQ(TakeAll(t0 + 1s), Names{});
    // Replaced by a link to the closed folder's file, as `ln -sf` does.
    std::filesystem::remove(tmp.file("yeastW_02"));
    std::filesystem::create_symlink(closed + "/secret", tmp.file("yeastW_02"));
    EXPECT_EQ(TakeAll(t0 + 2s), Names{});
    EXPECT_EQ(TakeAll(t0 + 8s), Names{});
    std::vector<std::string> notes = watch.TakeNotes();
    std::sort(notes.begin(), notes.end());
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0], "yeastW_02: cannot be read (Permission denied) 5 s after it arrived: watch mode reads it once it can");
    EXPECT_EQ(notes[1], "yeastW_03: empty 5 s after it arrived: watch mode takes it once it is written");
    EXPECT_EQ(notes[2].rfind("yeastW_04: incomplete 5 s after it arrived: 2000 of ", 0), 0u) << notes[2];
    std::filesystem::remove(tmp.file("yeastW_05"));
    EXPECT_EQ(TakeAll(t0 + 9s), Names{});
    EXPECT_EQ(watch.TakeDropped(), std::vector<FolderWatch::Fate>({{"yeastW_05", "deleted before it was whole: not analysed"}}));
    // The one that arrives at the end is still being written.
    Write("yeastW_06.txt", 14, 0, "1 2 3");
    const std::string size = std::to_string(bytes.size());
    EXPECT_EQ(watch.Unfinished(t0 + 10s),
              std::vector<FolderWatch::Fate>({{"yeastW_03", "empty when watch mode ended: not analysed"},
                                              {"yeastW_04", "incomplete (2000 of " + size + " bytes there) when watch mode ended: not analysed"},
                                              {"yeastW_02", "cannot be read (Permission denied) when watch mode ended: not analysed"},
                                              {"yeastW_06.txt", "still being written when watch mode ended: not analysed"}}));
    ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
}

TEST(FcsHeader, WholeInstrumentFilesPassAndCutOnesWait) {
    testsupport::TempDir tmp;
    struct Case {
        const char* name;
        bool endsWithItsData;  // the DATA end lies at the file's end: a cut anywhere shows
    };
    for (const Case& c : {Case{"fcs/dna/A01-A01", true}, Case{"fcs/dna/brdu-Data.001", true}, Case{"fcs/robust/Partec.fcs", true},
                          Case{"fcs/robust/MACSQuant_FCS2.0_float.fcs", true}, Case{"fcs/robust/Data002.fcs", true},
                          Case{"fcs/dna/222.LMD", false}, Case{"fcs/robust/coulter.lmd", false}}) {
        SCOPED_TRACE(c.name);
        const std::string bytes = testsupport::ReadFileBytes(testsupport::SharedDataFile(c.name));
        ASSERT_GT(bytes.size(), 4000u);
        const std::string whole = tmp.file("whole");
        testsupport::WriteFileBytes(whole, bytes);
        const DeclaredLength all = DeclaredLengthOf(whole, bytes.size());
        EXPECT_TRUE(all.readable);
        EXPECT_TRUE(!all.known || all.expected <= bytes.size() + 1) << all.expected;
        std::vector<std::size_t> cuts = {20, 1000};
        if (c.endsWithItsData) cuts.push_back(bytes.size() - 2);
        for (std::size_t cut : cuts) {
            const std::string part = tmp.file("part");
            testsupport::WriteFileBytes(part, bytes.substr(0, cut));
            const DeclaredLength cutShort = DeclaredLengthOf(part, cut);
            EXPECT_TRUE(cutShort.known && cutShort.expected > cut + 1) << cut;
        }
    }
    // Not FCS: nothing said.
    testsupport::WriteFileBytes(tmp.file("text"), "1 2 3\n");
    EXPECT_FALSE(DeclaredLengthOf(tmp.file("text"), 6).known);
}

}  // namespace
