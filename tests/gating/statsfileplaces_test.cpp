// A batch's statistics file and log where names and places are not the usual ones: names that a
// spreadsheet's text import would read as a quoted field or a formula, a FILE cell cut inside a
// character, a file another program left without its last line end, names near the longest a
// folder allows, a read-only results folder, a log on a full disk, a log that is the user's own
// link, a log grown huge; and a start on a read-only user folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/batchlog.h"
#include "batchroad.h"
#include "engine/appendfile.h"
#include "engine/statfiles.h"
#include "gatingtest.h"
#include "platform/folders.h"
#include "support/smalldisk.h"

using gatingtest::AutoFitRowsTo;
using gatingtest::BatchLogLines;
using gatingtest::OpenBatchChosenInTheList;
using gatingtest::WriteGoodHistogram;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

constexpr std::size_t kCycleCells = 82;

// A file as a spreadsheet's text import reads it: tab-separated, '"' as the text delimiter. A
// field that begins with '"' is a quoted field: it runs, over line ends too, to a '"' that stands
// before a tab or a line end ("" inside is one quote). Records end at a line end outside quotes.
std::vector<std::vector<std::string>> SpreadsheetImport(const std::string& bytes) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto endOfField = [&](std::size_t at) { return at >= n || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'; };
    while (i < n) {
        std::string field;
        if (bytes[i] == '"') {
            ++i;
            while (i < n) {
                if (bytes[i] == '"' && i + 1 < n && bytes[i + 1] == '"') {
                    field += '"';
                    i += 2;
                } else if (bytes[i] == '"' && endOfField(i + 1)) {
                    ++i;
                    break;
                } else {
                    field += bytes[i++];
                }
            }
        } else {
            while (!endOfField(i)) field += bytes[i++];
        }
        record.push_back(field);
        if (i < n && bytes[i] == '\t') {
            ++i;
            continue;
        }
        if (i < n && bytes[i] == '\r') ++i;
        if (i < n && bytes[i] == '\n') ++i;
        records.push_back(record);
        record.clear();
    }
    return records;
}

// A text cell that the import hands to the spreadsheet as a formula: it begins with =, +, - or @
// and is no number.
bool ReadAsFormula(const std::string& cell) {
    if (cell.size() < 2 || std::string("=+-@").find(cell[0]) == std::string::npos) return false;
    char* end = nullptr;
    std::strtod(cell.c_str(), &end);
    return *end != '\0';
}

bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

class StatsFilePlaces : public gatingtest::FileOpenWithEngineMessages {
protected:
    // A batch of `names` in `dir` (chosen in the open dialog's list, as a user clicks them) with a
    // current-model row each into `stats`; an existing file is appended to (the save dialog's
    // question whether to replace it answered Yes: rows are appended, nothing is replaced).
    void RunBatch(const std::string& dir, const std::vector<std::string>& names, const std::string& stats,
                  std::function<void()> beforeOk = {}) {
        const YesToReplace replace;
        OpenBatchChosenInTheList(dir, names, AutoFitRowsTo(stats, false, CBATCHDLG::IDC_CURRENT_MODEL, std::move(beforeOk)));
        ASSERT_TRUE(RunToEnd(600));
    }

    // `count` good histograms named g100.fcs, g101.fcs, ... in `dir`.
    std::vector<std::string> GoodFiles(const std::string& dir, int count) {
        std::filesystem::create_directories(dir);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back("g" + std::to_string(100 + i) + ".fcs");
            WriteGoodHistogram(dir + "/" + names.back());
        }
        return names;
    }

    std::string LogPath() const { return platform::JoinPath(g_UserFolder, "Batch.log"); }
};

}  // namespace

// A batch of files whose names begin with a quote, hold a formula inside quotes, or end their
// first 11 bytes inside a character, beside ordinary names, into a statistics file another program
// saved without its last line end. Read back as a spreadsheet's text import reads it: the other
// program's line and every file's row are records of their own, 82 cells each; no cell is handed
// over as a formula; ordinary names come out as they are; the FILE cell is whole characters.
TEST_F(StatsFilePlaces, NamesAQuoteOrAFormulaBeginsStayTextCellsOfTheirOwnRow) {
    const std::string dir = tmp.file("quotes");
    std::filesystem::create_directories(dir);
    struct Name {
        std::string name;
        std::string longName;  // the Long Name cell as the import gives it
    };
    const std::vector<Name> table = {
        // Names that broke the file, or were read as a formula.
        {"\"quoted start.fcs", "'\"quoted start.fcs"},
        {"\"=1+2\"", "'\"=1+2\""},
        {"\"@SUM(1)\"", "'\"@SUM(1)\""},
        {" \"blank then quote.fcs", "' \"blank then quote.fcs"},
        {"\" =HYPERLINK(1)", "'\" =HYPERLINK(1)"},
        // Ordinary names come out unchanged.
        {"plain.fcs", "plain.fcs"},
        {"mid\"quote\".fcs", "mid\"quote\".fcs"},
        {"-5", "-5"},
        {" -1.5", " -1.5"},
        {" =blank first.fcs", " =blank first.fcs"},
        {"a=b.fcs", "a=b.fcs"},
        {"'apostrophe.fcs", "'apostrophe.fcs"},
        {"(1) 50%.fcs", "(1) 50%.fcs"},
        {"abcdefghij\xC3\xA9.fcs", "abcdefghij\xC3\xA9.fcs"},
        {"\xC3\xBCn\xC3\xAF c\xC3\xB6" "d\xC3\xA9.fcs", "\xC3\xBCn\xC3\xAF c\xC3\xB6" "d\xC3\xA9.fcs"},
    };
    std::vector<std::string> names;
    for (const Name& n : table) {
        WriteGoodHistogram(dir + "/" + n.name);
        names.push_back(n.name);
    }
    // Another program kept its note in the file and saved it without a last line end.
    const std::string stats = tmp.file("stats.xls");
    const std::string note = "note of the lab\tchecked by AB";
    WriteFileBytes(stats, ToCrLf(CycleStatsHeader()) + note);

    boxes.clear();
    RunBatch(dir, names, stats);
    ASSERT_EQ(g_BatchLast, static_cast<int>(table.size()) - 1);
    EXPECT_EQ(boxes.count(), 0u) << EndMessage();

    const std::string bytes = ReadFileBytes(stats);
    const auto records = SpreadsheetImport(bytes);
    ASSERT_EQ(records.size(), 3 + table.size()) << bytes;
    EXPECT_EQ(records[2], (std::vector<std::string>{"note of the lab", "checked by AB"}));
    std::vector<std::string> longNames;
    for (std::size_t r = 3; r < records.size(); ++r) {
        const auto& cells = records[r];
        ASSERT_EQ(cells.size(), kCycleCells) << r;
        for (const std::string& cell : cells) {
            EXPECT_FALSE(ReadAsFormula(cell)) << "row " << r << ": " << cell;
            EXPECT_TRUE(ValidUtf8(cell)) << "row " << r << ": " << cell;
        }
        longNames.push_back(cells[80]);
        if (cells[80] == "abcdefghij\xC3\xA9.fcs") {
            EXPECT_EQ(cells[0], "abcdefghij");
        }
        if (cells[80] == "plain.fcs") {
            EXPECT_EQ(cells[0], "plain.fcs");
        }
    }
    for (const Name& n : table)
        EXPECT_NE(std::find(longNames.begin(), longNames.end(), n.longName), longNames.end()) << n.longName;
}

// A statistics file whose name is 245 bytes long (legal, near the longest a folder allows; the
// whole path within the 259 characters the file's name field holds) takes its rows, and nothing
// else is left beside it.
TEST_F(StatsFilePlaces, AStatisticsFileNamedNearTheLongestTakesItsRows) {
    const std::string dir = tmp.file("data");
    const std::vector<std::string> names = GoodFiles(dir, 2);
    std::string shortFolder = "/tmp/sXXXXXX";
    ASSERT_NE(::mkdtemp(shortFolder.data()), nullptr);
    const std::string longest = shortFolder + "/" + std::string(241, 's') + ".xls";
    boxes.clear();
    RunBatch(dir, names, longest);
    // Said only: a name this long is not kept in the settings for the next run.
    for (const auto& m : boxes.messages()) EXPECT_NE(m.text.find("does not keep the name"), std::string::npos) << m.text;
    EXPECT_EQ(SpreadsheetImport(ReadFileBytes(longest)).size(), 2 + names.size());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shortFolder), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(shortFolder);
}

// A results folder on a read-only disk: a new and an existing statistics file are both said to
// be on a read-only disk, once for the run, and the existing file keeps its rows.
TEST_F(StatsFilePlaces, AReadOnlyResultsFolderIsSaidAsSuchOnceForANewAndAnExistingFile) {
    const std::string dir = tmp.file("data");
    const std::vector<std::string> names = GoodFiles(dir, 3);
    const std::string results = tmp.file("results");
    std::filesystem::create_directories(results);
    const std::string existing = results + "/kept.xls";
    const std::string kept = ToCrLf(CycleStatsHeader()) + "an earlier row\r\n";
    WriteFileBytes(existing, kept);
    for (const std::string& stats : {results + "/new.xls", existing}) {
        SCOPED_TRACE(stats);
        boxes.clear();
        std::unique_ptr<testsupport::ReadOnlyFolder> readOnly;
        RunBatch(dir, names, stats, [&] {
            readOnly = std::make_unique<testsupport::ReadOnlyFolder>(results);
            ASSERT_TRUE(readOnly->mounted()) << readOnly->why();
        });
        readOnly.reset();
        ASSERT_EQ(boxes.count(), 1u) << EndMessage();
        const std::string said = EndMessage();
        const std::string why = stats == existing ? " cannot be written: the disk is read-only"
                                                  : " could not be created: the disk is read-only";
        EXPECT_NE(said.find(stats + why), std::string::npos) << said;
        EXPECT_EQ(said.find(why, said.find(why) + 1), std::string::npos) << "said more than once: " << said;
        EXPECT_EQ(said.find("Is file already opened"), std::string::npos) << said;
    }
    EXPECT_FALSE(std::filesystem::exists(results + "/new.xls"));
    EXPECT_EQ(ReadFileBytes(existing), kept);
}

// The batch log on a full disk: the loss is said and no empty Batch.log is left behind; once there
// is room the next run writes it.
TEST_F(StatsFilePlaces, ABatchLogThatDoesNotFitLeavesNoEmptyLogBehind) {
    const std::string dir = tmp.file("data");
    std::filesystem::create_directories(dir);
    const std::string refused = "r100.fcs";
    gatingtest::WriteUnknownModeFile(dir + "/" + refused);
    testsupport::SmallDisk disk(tmp.file("small"));
    ASSERT_TRUE(disk.mounted()) << disk.why();
    const std::string kept = g_UserFolder.str();
    TextCopy(g_UserFolder, tmp.file("small"));
    disk.Fill(0);
    boxes.clear();
    RunBatch(dir, {refused}, tmp.file("stats.xls"));
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    EXPECT_NE(EndMessage().find("The batch log could not be written: " + LogPath() + " could not be created: the disk is full"),
              std::string::npos)
        << EndMessage();
    disk.Free();
    RunBatch(dir, {refused}, tmp.file("stats.xls"));
    EXPECT_EQ(BatchLogLines().size(), 2u);
    TextCopy(g_UserFolder, kept);
}

// A Batch.log that is the user's own link to the lab's log, grown past the log's bound: the trim
// keeps the link, the lab log keeps its last lines and gets the run's lines. A log grown huge by
// something else (long lines, no line end for megabytes) is trimmed to its last lines too.
TEST_F(StatsFilePlaces, TheTrimFollowsTheUsersLinkAndKeepsTheLastLinesOfAHugeLog) {
    const std::string dir = tmp.file("data");
    std::filesystem::create_directories(dir);
    const std::string refused = "r100.fcs";
    gatingtest::WriteUnknownModeFile(dir + "/" + refused);
    const std::string labLog = tmp.file("lab/lab.log");
    std::filesystem::create_directories(tmp.file("lab"));
    std::string old;
    for (std::size_t i = 0; i < BatchLog::kKeptLines + 1500; ++i) old += "lab line " + std::to_string(i) + "\r\n";
    WriteFileBytes(labLog, old);
    ASSERT_EQ(::symlink(labLog.c_str(), LogPath().c_str()), 0);
    RunBatch(dir, {refused}, tmp.file("stats.xls"));
    struct stat st {};
    ASSERT_EQ(::lstat(LogPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    std::vector<std::string> log = BatchLogLines();
    ASSERT_EQ(log.size(), BatchLog::kKeptLines + 2);
    EXPECT_EQ(log.front(), "lab line 1500");
    EXPECT_EQ(log.back().rfind(refused + ": ", 0), 0u) << log.back();
    std::filesystem::remove(LogPath());

    // 24 MB of one line with no end, then 5000 short lines: the last lines are kept, in order.
    std::string huge(24u << 20, 'x');
    for (int i = 0; i < 5000; ++i) huge += "\r\nend line " + std::to_string(i);
    huge += "\r\n";
    WriteFileBytes(LogPath(), huge);
    huge = {};
    RunBatch(dir, {refused}, tmp.file("stats.xls"));
    log = BatchLogLines();
    ASSERT_EQ(log.size(), BatchLog::kKeptLines + 2);
    EXPECT_EQ(log.front(), "end line 1000");
    EXPECT_EQ(log[BatchLog::kKeptLines - 1], "end line 4999");
}

// A start on a read-only user folder where Tarlon.ini stands readable: the user's settings are
// read (not the site's), the start says once that the file cannot be written because the disk is
// read-only, and that the protocol folder the host hands its histograms through could not be
// made; nothing says the file is missing, and the end of the run asks nothing more.
TEST_F(StatsFilePlaces, AReadOnlyUserFolderIsSaidAsSuchAtStartWithTheProtocolFolder) {
    // The user's own settings differ from the site's in one value.
    TarlonApp().m_nGraphPerPage = 4;
    TarlonApp().ExitInstance();
    Settle();
    const std::string user = tmp.file("user");
    std::filesystem::remove_all(user + "/Pro");
    ASSERT_NE(ReadFileBytes(user + "/Tarlon.ini").find("GraphPerPage=4"), std::string::npos);
    {
        testsupport::ReadOnlyFolder readOnly(user);
        ASSERT_TRUE(readOnly.mounted()) << readOnly.why();
        boxes.clear();
        cFreeDynamic_Ydat();
        ResetEngineGlobals();
        StartProgram();
        ASSERT_EQ(boxes.count(), 1u) << EndMessage();
        const std::string said = EndMessage();
        EXPECT_NE(said.find(user + "/Tarlon.ini cannot be written: the disk is read-only"), std::string::npos) << said;
        EXPECT_NE(said.find("The protocol folder " + user + "/Pro could not be made: the disk is read-only"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("is missing"), std::string::npos) << said;
        EXPECT_EQ(TarlonApp().m_nGraphPerPage, 4);
        boxes.clear();
        TarlonApp().ExitInstance();
        Settle();
        EXPECT_EQ(boxes.count(), 0u) << EndMessage();
    }
    // Writable again: the next start is silent.
    std::filesystem::create_directories(user + "/Pro");
    boxes.clear();
    cFreeDynamic_Ydat();
    ResetEngineGlobals();
    StartProgram();
    EXPECT_EQ(boxes.count(), 0u) << EndMessage();
}
