#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/appendfile.h"
#include "engine/blocks.h"
#include "engine/curvesfile.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "engine/hostrecord.h"
#include "engine/statfiles.h"
#include "support/smalldisk.h"
#include "support/tempdir.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::vector<std::string> Lines(const std::string& bytes) {
    auto lines = Split(bytes, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (auto& l : lines) {
        EXPECT_FALSE(l.empty() || l.back() != '\r') << "line without CR-LF: " << l;
        if (!l.empty()) l.pop_back();
    }
    return lines;
}

// The snapshot of a one-cycle fit: the aneuploid groups stay empty.
void SetOneCycleRow() {
    for (double& v : cStatRow.Cycle) v = -1.0;
    const double dip[7] = {4.5, 60.25, 4.1, 14.75, 25.0, 1.95, 100.0};
    for (int k = 0; k < 7; ++k) cStatRow.Cycle[k] = dip[k];
    cStatRow.Cycle[33] = 25.0;   // total S
    cStatRow.Cycle[34] = -1.0;   // aggregates off
    cStatRow.Cycle[35] = 100.0;  // debris at 100 is blank
    cStatRow.Cycle[36] = 19876;
    for (auto& g : cStatRow.Intra)
        for (auto& p : g)
            for (double& b : p) b = -1.0;
    for (auto& g : cStatRow.Inter)
        for (auto& p : g)
            for (double& b : p) b = -1.0;
    cStatRow.Intra[0][0][0] = 13.5;
    cStatRow.Intra[0][0][1] = 16.0;
    TextCopy(cStatRow.FileShort, "SAMPLE01.FCS");
    TextCopy(cStatRow.ModelText, "1Dm0nSNA");
    for (double& b : dblBadRow) b = -1.0;
    dblBadPct[0] = -1.0;
    cAnalysisVars.dblRefG1Mean = 60.0;
    TextCopy(cSampleTexts.SampleDescription, "Patient A");
    TextCopy(cResultBlock.SampleTitle, "PI");
    TextCopy(cStatFileNames.GateText, "FL2-A");
    TextCopy(cDataFileInfo.DataFileTitle, "sample01.fcs");
    TextCopy(cResultBlock.SampleTexts[1], "K-17");
    cModelSets.iStatsSlot = 1;
    TextCopy(cResultBlock.SummaryCell(1, 2), "  1.234567");
}

TEST(StatisticsFiles, HeaderHasTheColumnsOfTheTable) {
    const auto lines = Split(CycleStatsHeader(), '\n');
    ASSERT_EQ(lines.size(), 3u);  // two lines and the end
    EXPECT_EQ(Split(lines[0], '\t').size(), 82u);
    EXPECT_EQ(Split(lines[1], '\t').size(), 79u);
    EXPECT_EQ(Split(lines[0], '\t')[81], "Key ID");
    EXPECT_EQ(Split(lines[1], '\t')[78], "% Chis");
}

TEST(StatisticsFiles, CycleRowAppendsAndWritesTheHeaderOnce) {
    TempDir dir;
    const std::string path = dir.file("cycle.txt");
    TextCopy(cStatFileNames.CycleStatFile, path);
    SetOneCycleRow();
    CSTORE_CYCLE_STATS();
    CSTORE_CYCLE_STATS();
    const auto lines = Lines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 4u);  // two header lines and two rows
    const auto cells = Split(lines[2], '\t');
    ASSERT_EQ(cells.size(), 82u);
    EXPECT_EQ(cells[0], "SAMPLE01.FC");  // the snapshot holds 11 characters
    EXPECT_EQ(cells[3], "1Dm0nSNA");
    EXPECT_EQ(cells[4], "  4.500");
    EXPECT_EQ(cells[5], " 60.250");
    EXPECT_EQ(cells[11], "        ");  // B.A.D. of the diploid row absent
    EXPECT_EQ(cells[12], "        ");  // aneuploid #1 absent
    EXPECT_EQ(cells[41], "        ");  // aggregates off
    EXPECT_EQ(cells[42], "        ");  // debris of 100 is blank
    EXPECT_EQ(cells[43], "19876.000");  // a value longer than 8 characters is written whole
    EXPECT_EQ(cells[44], " 60.000");
    EXPECT_EQ(cells[45], " 13.500");   // diploid G2 intra low
    EXPECT_EQ(cells[47], " -1.000");   // bounds of a present group are written as they are
    EXPECT_EQ(cells[53], "        ");  // aneuploid #1 group blank
    EXPECT_EQ(cells[78], "  1.2345");  // chi-square text cut to 8 characters
    EXPECT_EQ(cells[79], "FL2-A");
    EXPECT_EQ(cells[80], "sample01.fcs");
    EXPECT_EQ(cells[81], "K-17");
}

TEST(StatisticsFiles, ExistingEmptyFileGetsRowsButNoHeader) {
    TempDir dir;
    const std::string path = dir.file("cycle.txt");
    testsupport::WriteFileBytes(path, "");
    TextCopy(cStatFileNames.CycleStatFile, path);
    SetOneCycleRow();
    CSTORE_CYCLE_STATS();
    EXPECT_EQ(Lines(ReadFileBytes(path)).size(), 1u);
}

TEST(StatisticsFiles, InMemoryRowEndsWithTheHostRecord) {
    SetOneCycleRow();
    for (int e = 0; e < 15; ++e) cResultBlock.cDdeData[e] = -1.0f;
    cResultBlock.cDdeData[2] = 60.0f;
    CFORMAT_CYCLE_STATS();
    const std::string row(TextView(cResultBlock.ExportText));
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.back(), '\n');
    const auto cells = Split(row.substr(0, row.size() - 1), '\t');
    ASSERT_EQ(cells.size(), 76u + 13u);
    EXPECT_EQ(cells[0], "1Dm0nSNA");
    EXPECT_EQ(cells[76], " 60.000");
    EXPECT_EQ(cells[77], " ");
}

TEST(StatisticsFiles, RegionRowsForRegionsInUseOnly) {
    TempDir dir;
    const std::string path = dir.file("regions.txt");
    TextCopy(cStatFileNames.Region1PStatFile, path);
    for (auto& c : cRegionStats.R1Count) c = -1;
    cRegionStats.R1Count[0] = 0;
    cRegionStats.R1Count[3] = 123456789;
    cRegionStats.R1Mean[3] = 88.5f;
    TextCopy(cDataFileInfo.DataFileShortName, "SHORT.FCS");
    CSTORE_REGION_STATS();
    const auto lines = Lines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Split(Region1PStatsHeader(), '\n')[0]);
    const auto cells = Split(lines[2], '\t');
    EXPECT_EQ(cells[0], "SHORT.FCS");
    EXPECT_EQ(cells[3], "3");
    EXPECT_EQ(cells[6], "123456789");  // the whole count survives
    EXPECT_EQ(cells[9], " 88.500");
    EXPECT_EQ(cells.back(), "");  // the row ends with a tab
}

TEST(StatisticsFiles, UnwritablePathShowsTheMessageAndWritesNothing) {
    std::vector<std::string> messages;
    SetEngineMessageSink([&](const char* t, const char*, unsigned) {
        messages.emplace_back(t);
        return kAnswerOk;
    });
    TextCopy(cStatFileNames.CycleStatFile, "/nonexistent-folder/x/cycle.txt");
    SetOneCycleRow();
    CSTORE_CYCLE_STATS();
    SetEngineMessageSink(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "/nonexistent-folder/x/cycle.txt Can not be created/accessed/opened. Is file already opened? Close it "
              "if so.");
}

// The cells a name or a text from outside can fill: one cell on one line whatever they hold, and
// no formula for the spreadsheet that opens the file; numbers, negative ones too, stay numbers.
TEST(StatisticsFiles, TextCellsStayOneCellAndNeverStartAFormula) {
    struct Case {
        const char* text;
        const char* cell;
    };
    for (const Case& c : {Case{"plain.fcs", "plain.fcs"}, Case{"tab\there", "tab here"}, Case{"a\r\nb", "a  b"},
                          Case{"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"}, Case{"+A1", "'+A1"}, Case{"-2+3", "'-2+3"},
                          Case{"@SUM(A1)", "'@SUM(A1)"}, Case{"-1.500", "-1.500"}, Case{" -1.500", " -1.500"},
                          Case{"+5", "+5"}, Case{"-", "-"}, Case{"", ""}, Case{"a=b", "a=b"}, Case{"2-3", "2-3"},
                          Case{"\t=1", " =1"}, Case{"\"quoted", "'\"quoted"}, Case{"  \"x", "'  \"x"},
                          Case{"\"=1+2\"", "'\"=1+2\""}, Case{"\"\" @A", "'\"\" @A"}, Case{"a\"b\"", "a\"b\""},
                          Case{"'x", "'x"}, Case{" ", " "}, Case{"#1", "#1"}, Case{" +Aggregates", " +Aggregates"}}) {
        EXPECT_EQ(TextCellOf(c.text), c.cell) << c.text;
    }
}

// A disk that takes part of a row (a file size limit gives real short writes without a full
// disk): the part written is taken back, the reason is said with the file's name, and the next
// row starts on a line of its own. A file whose header cannot go out whole is not left behind.
TEST(StatisticsFiles, ARowTheDiskDoesNotTakeWholeIsTakenBackAndSaid) {
    TempDir dir;
    const std::string path = dir.file("cycle.txt");
    TextCopy(cStatFileNames.CycleStatFile, path);
    SetOneCycleRow();
    std::vector<std::string> messages;
    SetEngineMessageSink([&](const char* t, const char*, unsigned) {
        messages.emplace_back(t);
        return kAnswerOk;
    });
    CSTORE_CYCLE_STATS();
    const std::size_t oneRow = ReadFileBytes(path).size();
    rlimit kept{};
    ::getrlimit(RLIMIT_FSIZE, &kept);
    const auto keptSignal = ::signal(SIGXFSZ, SIG_IGN);
    const auto limitTo = [&](rlim_t bytes) {
        rlimit limit = kept;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    limitTo(oneRow + 100);
    CSTORE_CYCLE_STATS();
    const std::string cut = ReadFileBytes(path);
    const std::string header = dir.file("header.txt");
    TextCopy(cStatFileNames.CycleStatFile, header);
    limitTo(100);
    CSTORE_CYCLE_STATS();
    ::setrlimit(RLIMIT_FSIZE, &kept);
    ::signal(SIGXFSZ, keptSignal);
    TextCopy(cStatFileNames.CycleStatFile, path);
    CSTORE_CYCLE_STATS();
    SetEngineMessageSink(nullptr);

    EXPECT_EQ(cut.size(), oneRow);
    const auto lines = Lines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Split(lines[3], '\t').size(), 82u);
    EXPECT_FALSE(std::filesystem::exists(header));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], path + ": the statistics row could not be written: the file has reached the largest size "
                                  "allowed. The file keeps the rows before it.");
    EXPECT_EQ(messages[1], header + " could not be created: the file has reached the largest size allowed; no "
                                    "statistics row was written to it.");
}

TEST(StatisticsFiles, TwoProcessesAppendingAtOnceLoseNoRow) {
    TempDir dir;
    const std::string path = dir.file("shared.txt");
    TextCopy(cStatFileNames.CycleStatFile, path);
    SetOneCycleRow();
    std::vector<pid_t> kids;
    for (int k = 0; k < 2; ++k) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < 50; ++i) CSTORE_CYCLE_STATS();
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t p : kids) waitpid(p, nullptr, 0);
    const auto lines = Lines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(Split(lines[0], '\t').size(), 82u);
    for (size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(Split(lines[i], '\t').size(), 82u) << i;
}

// Four programs appending to one statistics file on a disk with 12 KiB free (a tmpfs of its own),
// all at the same moment, twenty times: every row a program was not told it lost is in the file,
// whole, and the file ends with a whole row. (A take-back once cut the file to the size one
// program saw before its write, cutting the rows others wrote meanwhile.)
TEST(StatisticsFiles, SeveralProgramsOnANearlyFullDiskLoseNoRowTheyWereNotToldOf) {
    TempDir dir;
    testsupport::SmallDisk disk(dir.file("small"), 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.why();
    SetOneCycleRow();
    constexpr int kRuns = 20;
    constexpr int kPrograms = 4;
    constexpr int kRowsEach = 10;
    int short_runs = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        const std::string path = dir.file("small/rows.xls");
        std::filesystem::remove(path);
        disk.Fill(12 * 1024);
        TextCopy(cStatFileNames.CycleStatFile, path);
        int start[2];
        int told[2];
        ASSERT_EQ(pipe(start), 0);
        ASSERT_EQ(pipe(told), 0);
        std::vector<pid_t> kids;
        for (int k = 0; k < kPrograms; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                ::close(start[1]);
                ::close(told[0]);
                char c;
                while (::read(start[0], &c, 1) > 0) {
                }
                int lost = 0;
                SetEngineMessageSink([&](const char*, const char*, unsigned) {
                    ++lost;
                    return kAnswerOk;
                });
                for (int i = 0; i < kRowsEach; ++i) CSTORE_CYCLE_STATS();
                const char written = static_cast<char>(kRowsEach - lost);
                (void)!::write(told[1], &written, 1);
                _exit(0);
            }
            kids.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        ::close(told[1]);
        for (pid_t p : kids) waitpid(p, nullptr, 0);
        int said = 0;
        for (char c; ::read(told[0], &c, 1) == 1;) said += c;
        ::close(told[0]);
        const std::string bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the file ends inside a row";
        const auto lines = Lines(bytes);
        ASSERT_GE(lines.size(), 2u);
        std::size_t whole = 0;
        for (std::size_t i = 2; i < lines.size(); ++i) whole += Split(lines[i], '\t').size() == 82u ? 1 : 0;
        EXPECT_EQ(whole, lines.size() - 2) << "torn rows";
        EXPECT_EQ(static_cast<int>(whole), said) << "rows said written: " << said;
        if (said < kPrograms * kRowsEach) ++short_runs;
    }
    // The disk was full in every run: the rows did not all fit.
    EXPECT_EQ(short_runs, kRuns);
}

// Programs that start a statistics file together: whichever creates it, the file begins with its
// two header lines and holds every program's row after them. (A row that landed between the
// file's creation and its header once split the header.)
TEST(StatisticsFiles, ProgramsCreatingAFileTogetherLeaveItsHeaderFirst) {
    TempDir dir;
    SetOneCycleRow();
    const auto header = Split(CycleStatsHeader(), '\n');
    constexpr int kRounds = 40;
    constexpr int kPrograms = 6;
    int split = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string path = dir.file("new" + std::to_string(round) + ".txt");
        TextCopy(cStatFileNames.CycleStatFile, path);
        // The programs wait at a closed pipe so that they all write at the same moment.
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> kids;
        for (int k = 0; k < kPrograms; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                ::close(start[1]);
                char c;
                while (::read(start[0], &c, 1) > 0) {
                }
                CSTORE_CYCLE_STATS();
                _exit(0);
            }
            kids.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (pid_t p : kids) waitpid(p, nullptr, 0);
        const auto lines = Lines(ReadFileBytes(path));
        ASSERT_EQ(lines.size(), 2u + kPrograms) << path;
        if (lines[0] != header[0] || lines[1] != header[1]) ++split;
    }
    EXPECT_EQ(split, 0) << "files whose header was not first";
    // Nothing but the files themselves is left in the folder.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, kRounds);
}

TEST(StatisticsFiles, SplitPath) {
    TempDir dir;
    const std::string existing = dir.file("a-rather-long-file-name.fcs");
    testsupport::WriteFileBytes(existing, "x");
    char folder[260], name[260], shortName[14];
    CSPLIT_PATH(existing.c_str(), folder, sizeof folder, name, sizeof name, shortName);
    EXPECT_EQ(std::string(folder), dir.path().string() + "/");
    EXPECT_STREQ(name, "a-rather-long-file-name.fcs");
    EXPECT_STREQ(shortName, "a-rather-long");
    CSPLIT_PATH("C:\\data\\run1\\s.fcs", folder, sizeof folder, name, sizeof name, shortName);
    EXPECT_STREQ(folder, "C:\\data\\run1\\");
    EXPECT_STREQ(name, "s.fcs");
    EXPECT_STREQ(shortName, "");  // no such file
    CSPLIT_PATH("bare.fcs", folder, sizeof folder, name, sizeof name, shortName);
    EXPECT_STREQ(folder, "");
    EXPECT_STREQ(name, "bare.fcs");
}

TEST(CurvesFile, AppendsToAnExistingFileOnly) {
    TempDir dir;
    std::vector<std::string> messages;
    SetEngineMessageSink([&](const char* t, const char*, unsigned) {
        messages.emplace_back(t);
        return kAnswerOk;
    });
    const std::string missing = dir.file("missing.txt");
    TextCopy(cDataVars.CurvesFile, missing);
    CSTOREALL();
    EXPECT_FALSE(std::filesystem::exists(missing));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], missing + " Can not be opened in module CSTOREALL.");
    SetEngineMessageSink(nullptr);

    const std::string path = dir.file("curves.txt");
    testsupport::WriteFileBytes(path, "existing\r\n");
    TextCopy(cDataVars.CurvesFile, path);
    cResultBlock.InterpLineCount = 2;
    TextCopy(cResultBlock.InterpLines(2), "No abnormal DNA content is observed.");
    TextCopy(cPeakParams.PeakMode, "Two");
    cAnalysisRange.FirstChan = 3;
    cAnalysisRange.LastChan = 256;
    cCurveSelect.NumPlotPoints = 256;
    cHistStats.iBkgHighLast = 250;
    cResultBlock.Curve[2](1) = 12.5f;
    CSTOREALL();
    const auto lines = Lines(ReadFileBytes(path));
    ASSERT_EQ(lines.size(), 1u + 1 + 1 + 1 + 1 + 1 + 7 + 1 + 1 + 2 + 256);
    EXPECT_EQ(lines[0], "existing");
    EXPECT_EQ(lines[3], "No abnormal DNA content is observed.");
    const auto second = Split(lines[lines.size() - 257], '\t');
    ASSERT_EQ(second.size(), 14u);
    EXPECT_EQ(second[0], "256.");
    EXPECT_EQ(second[11], "250.");
    EXPECT_EQ(Split(lines[lines.size() - 258], '\t')[2], "1");
    EXPECT_EQ(Split(lines[lines.size() - 256], '\t')[0], "12.500000");
}

}  // namespace
