// What a batch writes, whatever the disk and the names hold: a full disk loses no row without a
// word and leaves no torn row; file names with tabs, line breaks or a formula's shape keep one row
// of the same cells each and one log line; a FIFO, a folder or a planted link at the statistics
// file's or the batch log's name is refused by name without waiting; the end message fits a small
// screen; the batch log keeps run after run, within its bound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QListView>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/batchlog.h"
#include "engine/appendfile.h"
#include "engine/statfiles.h"
#include "batchroad.h"
#include "gatingtest.h"
#include "platform/displaytext.h"
#include "platform/folders.h"
#include "support/dnahistfiles.h"
#include "support/heldlock.h"
#include "support/smalldisk.h"
#include "support/unwrittenfifo.h"
#include "view/tarlonview.h"

using gatingtest::AutoFitRowsTo;
using gatingtest::BatchLogLines;
using gatingtest::kData;
using gatingtest::OpenBatchChosenInTheList;
using gatingtest::WriteGoodHistogram;
using gatingtest::OnOptions;
using gatingtest::WriteUnknownModeFile;

namespace {

constexpr std::size_t kCycleCells = 82;

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells(1);
    for (char c : line) {
        if (c == '\t') cells.emplace_back();
        else cells.back() += c;
    }
    return cells;
}

// The lines of a file split at CR-LF only, so a lone CR or LF inside a row shows as a torn row;
// `whole` tells whether the file ends with a line end.
std::vector<std::string> CrLfLines(const std::string& path, bool* whole = nullptr) {
    const std::string bytes = testsupport::ReadFileBytes(path);
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    if (whole) *whole = at == bytes.size();
    return lines;
}

using testsupport::SmallDisk;

// While it lives no file of this process grows past `bytes`: a write past it is cut short (and
// the next one fails), as on a disk that is full; the signal such a write raises is ignored.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &kept_);
        keptSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = kept_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &kept_);
        ::signal(SIGXFSZ, keptSignal_);
    }
    rlimit kept_{};
    sighandler_t keptSignal_ = SIG_DFL;
};

// A FIFO nobody reads: a program that opens it to write waits for ever. After `seconds` the
// guard opens it for reading itself, so a test of a program that waits fails instead of hanging.
struct UnreadFifo {
    UnreadFifo(const std::string& path, int seconds) : path_(path) {
        ::mkfifo(path.c_str(), 0644);
        guard_ = std::thread([this, seconds] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (!done_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (done_) return;
            released_ = true;
            const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
            char sink[4096];
            while (!done_ && fd >= 0) {
                (void)!::read(fd, sink, sizeof sink);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (fd >= 0) ::close(fd);
        });
    }
    ~UnreadFifo() {
        done_ = true;
        guard_.join();
    }
    // Whether the program had to be released from waiting on the FIFO.
    bool released() const { return released_; }

private:
    std::string path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> released_{false};
    std::thread guard_;
};

class BatchOutputFiles : public gatingtest::FileOpenWithEngineMessages {
protected:
    // A folder of `good` histograms the reader takes and `refused` files it refuses.
    std::vector<std::string> Files(const std::string& dir, int good, int refused = 0) {
        std::filesystem::create_directories(dir);
        std::vector<std::string> names;
        for (int i = 0; i < good + refused; ++i) {
            const std::string name = (i < good ? "g" : "r") + std::to_string(100 + i) + ".fcs";
            if (i < good) WriteGoodHistogram(dir + "/" + name);
            else WriteUnknownModeFile(dir + "/" + name);
            names.push_back(name);
        }
        return names;
    }

    // One good histogram opened with File, Open and fitted with AutoFit, as a user does before F3.
    void OpenAndFitByHand() {
        const std::string dir = tmp.file("data");
        const std::vector<std::string> names = Files(dir, 1);
        Open(dir + "/" + names[0]);
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        ASSERT_NE(Active(), nullptr) << boxes.last();
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_AUTOFIT));
        Settle();
    }

    // Runs a batch of `names` in `dir` with a current-model row each into `stats`.
    void RunBatch(const std::string& dir, const std::vector<std::string>& names, const std::string& stats,
                  std::function<void()> beforeOk = {}) {
        const YesToReplace replace;
        gatingtest::OpenWithAutofitMode(dir, names, 'U',
                                        AutoFitRowsTo(stats, false, CBATCHDLG::IDC_CURRENT_MODEL, std::move(beforeOk)));
        ASSERT_TRUE(RunToEnd(300));
    }
};

// Every row of a cell-cycle file whole: CR-LF after every line, 82 cells in each row.
void ExpectOnlyWholeRows(const std::string& stats, std::size_t* rows) {
    bool whole = false;
    const std::vector<std::string> lines = CrLfLines(stats, &whole);
    EXPECT_TRUE(whole) << "the file ends inside a row";
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(" FILE\t", 0), 0u);
    for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(Cells(lines[i]).size(), kCycleCells) << "row " << i - 1;
    *rows = lines.size() - 2;
}

}  // namespace

// A batch of twelve files whose statistics file lies on a nearly full disk (a small tmpfs, or a
// file size limit where no tmpfs can be mounted): the rows that fit are written, the first row
// that does not is taken back whole, and the end message says once which file and why. With no
// room even for the header no empty file is left; once there is room again the next batch goes on
// after the last whole row.
TEST_F(BatchOutputFiles, ANearlyFullDiskLosesNoRowWithoutAWordAndTearsNone) {
    const std::string dir = tmp.file("data");
    const std::vector<std::string> names = Files(dir, 12);
    struct Case {
        const char* kind;
        std::string stats;
    };
    const std::string onDisk = tmp.file("small") + "/stats.xls";
    SmallDisk disk(tmp.file("small"));
    std::vector<Case> cases;
    if (disk.mounted()) cases.push_back({"tmpfs", onDisk});
    else std::printf("[ note ] no tmpfs could be mounted here (%s): the file size limit stands for it\n", disk.why().c_str());
    cases.push_back({"file size limit", tmp.file("limited/stats.xls")});
    std::filesystem::create_directories(tmp.file("limited"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const bool tmpfs = std::string(c.kind) == "tmpfs";
        boxes.clear();
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (tmpfs) disk.Fill(4096);
            RunBatch(dir, names, c.stats, [&] {
                if (!tmpfs) limit = std::make_unique<FileSizeLimit>(4096);
            });
        }
        std::size_t rows = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyWholeRows(c.stats, &rows));
        EXPECT_GE(rows, 2u);
        EXPECT_LT(rows, names.size());
        // One message at the end, naming the file and why, once for the whole run.
        ASSERT_EQ(boxes.count(), 1u) << EndMessage();
        const std::string said = EndMessage();
        EXPECT_NE(said.find(c.stats + ": the statistics row could not be written: "), std::string::npos) << said;
        if (tmpfs) {
            EXPECT_NE(said.find("the disk is full"), std::string::npos) << said;
        }
        EXPECT_EQ(said.find("could not be written", said.find("could not be written") + 1), std::string::npos) << said;
        // The log names each file whose row was lost.
        const std::vector<std::string> log = BatchLogLines();
        const auto lost = std::count_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.find(c.stats + ": the statistics row could not be written") != std::string::npos;
        });
        EXPECT_EQ(static_cast<std::size_t>(lost), names.size() - rows);

        // Room again: the next batch's rows follow the last whole row.
        if (tmpfs) disk.Free();
        boxes.clear();
        RunBatch(dir, {names[0], names[1]}, c.stats);
        std::size_t after = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyWholeRows(c.stats, &after));
        EXPECT_EQ(after, rows + 2);
        EXPECT_EQ(boxes.count(), 0u) << EndMessage();
    }

    // No room even for the header: the file is not left behind, and that is said.
    if (!disk.mounted()) return;
    std::filesystem::remove(onDisk);
    disk.Fill(0);
    boxes.clear();
    RunBatch(dir, {names[0], names[1]}, onDisk);
    EXPECT_FALSE(std::filesystem::exists(onDisk));
    ASSERT_EQ(boxes.count(), 1u) << EndMessage();
    EXPECT_NE(EndMessage().find(onDisk + " could not be created: the disk is full"), std::string::npos) << EndMessage();
}

// Fourteen files in one batch whose names hold what breaks a row: a tab, a line feed, a carriage
// return, quotes, a name shaped like the header line, a formula, 200 characters. Every file keeps
// one row of 82 cells, its names on one line and never read as a formula (a name that is a
// number stays a number); every refused file its one log line.
TEST_F(BatchOutputFiles, NamesThatBreakARowKeepOneRowOfTheSameCellsAndOneLogLineEach) {
    const std::string dir = tmp.file("odd");
    std::filesystem::create_directories(dir);
    struct Name {
        std::string name;
        bool good;         // the reader takes it (else: refused, with a "Skipped:" row)
        std::string cell;  // its Long Name cell
    };
    const std::string longName = std::string(196, 'L') + ".fcs";
    const std::vector<Name> table = {
        {"tab\there.fcs", true, "tab here.fcs"},
        {"nl\nrow.fcs", false, "nl row.fcs"},
        {"cr\rrow.fcs", true, "cr row.fcs"},
        {"q\"uote,comma;semi.fcs", false, "q\"uote,comma;semi.fcs"},
        {" FILE\t Title\t PatInfo\t Model.fcs", true, " FILE  Title  PatInfo  Model.fcs"},
        {"=HYPERLINK(\"x\").fcs", false, "'=HYPERLINK(\"x\").fcs"},
        {longName, true, longName},
        {"+SUM(1,2).fcs", false, "'+SUM(1,2).fcs"},
        {"@cmd.fcs", true, "'@cmd.fcs"},
        {"-2+3.fcs", false, "'-2+3.fcs"},
        {"-5", true, "-5"},
        {"plain.fcs", false, "plain.fcs"},
        {"semi;colon'apos.fcs", true, "semi;colon'apos.fcs"},
        {"\xC3\xBCn\xC3\xAF c\xC3\xB6" "d\xC3\xA9.fcs", false, "\xC3\xBCn\xC3\xAF c\xC3\xB6" "d\xC3\xA9.fcs"},
    };
    std::vector<std::string> names;
    for (const Name& n : table) {
        if (n.good) WriteGoodHistogram(dir + "/" + n.name);
        else WriteUnknownModeFile(dir + "/" + n.name);
        names.push_back(n.name);
    }
    const std::string stats = tmp.file("stats.xls");
    OpenBatchChosenInTheList(dir, names, AutoFitRowsTo(stats, false));
    ASSERT_TRUE(RunToEnd(600));
    ASSERT_EQ(g_BatchLast, static_cast<int>(table.size()) - 1);

    bool whole = false;
    const std::vector<std::string> lines = CrLfLines(stats, &whole);
    EXPECT_TRUE(whole);
    ASSERT_EQ(lines.size(), 2 + table.size());
    std::vector<std::string> longNames;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Cells(lines[i]);
        ASSERT_EQ(cells.size(), kCycleCells) << lines[i];
        longNames.push_back(cells[80]);
        // No cell of a row starts a formula: the FILE cell is a name too.
        EXPECT_EQ(std::string("=+@").find(cells[0].empty() ? ' ' : cells[0][0]), std::string::npos) << cells[0];
    }
    for (const Name& n : table) {
        SCOPED_TRACE(n.cell);
        const auto row = std::find(longNames.begin(), longNames.end(), n.cell);
        ASSERT_NE(row, longNames.end());
        const std::vector<std::string> cells = Cells(lines[2 + static_cast<std::size_t>(row - longNames.begin())]);
        EXPECT_EQ(cells[3].rfind("Skipped", 0) == 0, !n.good) << cells[3];
    }
    // The log: the run's heading, then one line per refused file, each starting with its name.
    const std::vector<std::string> log = BatchLogLines();
    const auto refused = static_cast<std::size_t>(std::count_if(table.begin(), table.end(), [](const Name& n) { return !n.good; }));
    ASSERT_EQ(log.size(), 1 + refused);
    EXPECT_EQ(log[0].rfind("Batch of " + dir + " started ", 0), 0u) << log[0];
    for (const Name& n : table) {
        if (n.good) continue;
        std::string oneLine = n.name;
        std::replace_if(oneLine.begin(), oneLine.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(oneLine + ": ", 0) == 0; }),
                  1)
            << oneLine;
    }
}

// What stands at the statistics file's name or at the batch log's is not a file: a FIFO nobody
// reads, a folder, a device. The batch neither waits nor writes there: it says which file is not
// a file, and goes on to its end. A regular file there takes the rows as before.
TEST_F(BatchOutputFiles, AFifoOrAFolderAtTheStatisticsFileOrTheLogIsRefusedByNameWithoutWaiting) {
    const std::string dir = tmp.file("data");
    const std::vector<std::string> names = Files(dir, 0, 2);
    const std::string log = platform::JoinPath(g_UserFolder, "Batch.log");
    struct Case {
        const char* what;
        std::string stats;    // the statistics file chosen
        std::string planted;  // what is made at the statistics file's name or the log's: "fifo", "folder", ""
        bool atLog;
    };
    const std::vector<Case> cases = {
        {"a FIFO at the statistics file", tmp.file("fifo.xls"), "fifo", false},
        {"a folder at the statistics file", tmp.file("folder.xls"), "folder", false},
        {"a FIFO at the batch log", tmp.file("rows.xls"), "fifo", true},
        {"a regular file", tmp.file("regular.xls"), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log);
        const std::string at = c.atLog ? log : c.stats;
        std::unique_ptr<UnreadFifo> fifo;
        boxes.clear();
        RunBatch(dir, names, c.stats, [&] {
            if (std::string(c.planted) == "fifo") fifo = std::make_unique<UnreadFifo>(at, 20);
            if (std::string(c.planted) == "folder") std::filesystem::create_directories(at);
        });
        if (fifo) {
            EXPECT_FALSE(fifo->released()) << "the batch waited on the FIFO";
        }
        ASSERT_EQ(boxes.count(), 1u) << EndMessage();
        const bool refused = !c.planted.empty();
        const std::string name = c.atLog ? "The batch log could not be written: " + log : c.stats;
        EXPECT_EQ(EndMessage().find(name + " is not a file") != std::string::npos, refused) << EndMessage();
        if (!refused) {
            std::size_t rows = 0;
            ASSERT_NO_FATAL_FAILURE(ExpectOnlyWholeRows(c.stats, &rows));
            EXPECT_EQ(rows, names.size());
        }
        fifo.reset();
        if (c.atLog || c.planted == "fifo") std::filesystem::remove(at);
    }
}

// The statistics file locked by another program (a lab's script holding `flock` on it, another
// copy of the program stopped in the middle of a row): a batch of three files waits a few seconds
// per row at most, refuses each row by the file's name and why, in its end message and its log,
// and leaves the file as it was. A lock released after a moment, and no lock at all, still get
// every row.
TEST_F(BatchOutputFiles, AStatisticsFileLockedByAnotherProgramIsRefusedByNameWithoutHangingTheBatch) {
    const std::string dir = tmp.file("data");
    const std::vector<std::string> names = Files(dir, 3);
    const struct {
        const char* kind;
        int holdMs;  // 0: no lock
        bool refused;
    } cases[] = {{"held for a minute", 60000, true}, {"released after two seconds", 2000, false}, {"not locked", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string stats = tmp.file(std::string("locked-") + std::to_string(c.holdMs) + ".xls");
        const std::string kept = ToCrLf(CycleStatsHeader());
        testsupport::WriteFileBytes(stats, kept);
        boxes.clear();
        std::unique_ptr<testsupport::HeldLock> lock;
        QElapsedTimer clock;
        RunBatch(dir, names, stats, [&] {
            if (c.holdMs > 0) {
                lock = std::make_unique<testsupport::HeldLock>(stats, std::chrono::milliseconds(c.holdMs));
                ASSERT_TRUE(lock->held());
            }
            clock.start();
        });
        const qint64 took = clock.elapsed();
        lock.reset();
        std::size_t rows = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyWholeRows(stats, &rows));
        if (!c.refused) {
            EXPECT_EQ(rows, names.size());
            EXPECT_EQ(boxes.count(), 0u) << EndMessage();
            continue;
        }
        EXPECT_EQ(testsupport::ReadFileBytes(stats), kept);
        // A few seconds a row, not the minute the other program holds the file.
        EXPECT_LT(took, 25000) << "the batch waited for the other program's lock";
        ASSERT_EQ(boxes.count(), 1u) << EndMessage();
        const std::string why = stats + ": the statistics row could not be written: the file is locked by another program";
        EXPECT_NE(EndMessage().find(why), std::string::npos) << EndMessage();
        const std::vector<std::string> log = BatchLogLines();
        const auto lost = std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(why) != std::string::npos; });
        EXPECT_EQ(static_cast<std::size_t>(lost), names.size());
    }
}

// A lock another program holds through a batch of five files: the batch waits for it once, and
// every later row says the file is still locked without waiting again (before: a wait of 3 s for
// every file). The waits are counted in the batch log, whose lines say which rows waited. A lock
// let go in the middle of the run lets the later rows in. The statistics file and the batch log
// both locked: the log's lines, too, wait once.
TEST_F(BatchOutputFiles, AFileLockedThroughABatchIsWaitedForOnceAndEveryLaterRowSaysSoAtOnce) {
    const std::string dir = tmp.file("data");
    const std::vector<std::string> names = Files(dir, 5);
    const std::string log = platform::JoinPath(g_UserFolder, "Batch.log");
    const struct {
        const char* kind;
        int letGoAfter;  // the rows lost before the statistics file's lock is let go; -1: never
        bool logLocked;
        std::size_t rows;
    } cases[] = {{"held through the batch", -1, false, 0}, {"let go after the third file", 3, false, 2},
                 {"the log held too", -1, true, 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string stats = tmp.file("locked" + std::to_string(++n) + ".xls");
        const std::string kept = ToCrLf(CycleStatsHeader());
        testsupport::WriteFileBytes(stats, kept);
        std::filesystem::remove(log);
        boxes.clear();
        std::unique_ptr<testsupport::HeldLock> lock;
        std::unique_ptr<testsupport::HeldLock> logLock;
        // The batch lets events through between files (and during a fit): the other program lets
        // go once the log says the rows of the first three files were lost.
        QTimer letGo;
        QObject::connect(&letGo, &QTimer::timeout, [&] {
            if (c.letGoAfter < 0 || !lock) return;
            const std::vector<std::string> lines = BatchLogLines();
            const auto lostSoFar = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find("the file is locked by another program") != std::string::npos;
            });
            if (lostSoFar >= c.letGoAfter) lock.reset();
        });
        RunBatch(dir, names, stats, [&] {
            lock = std::make_unique<testsupport::HeldLock>(stats, std::chrono::minutes(10));
            ASSERT_TRUE(lock->held());
            if (c.logLocked) {
                logLock = std::make_unique<testsupport::HeldLock>(log, std::chrono::minutes(10));
                ASSERT_TRUE(logLock->held());
            }
            letGo.start(5);
        });
        letGo.stop();
        lock.reset();
        logLock.reset();
        std::size_t rows = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyWholeRows(stats, &rows));
        EXPECT_EQ(rows, c.rows);
        const std::string lost = stats + ": the statistics row could not be written: the file is locked by another program";
        const std::string waited = lost + " (waited 3 s). The file keeps the rows before it.";
        const std::string notAgain = lost +
                                     " (locked all through a wait earlier in this run, so not waited for again). The "
                                     "file keeps the rows before it.";
        if (c.logLocked) {
            // Nothing reached the log: the end message says why, as the last line found it.
            EXPECT_NE(EndMessage().find(waited), std::string::npos) << EndMessage();
            EXPECT_NE(EndMessage().find(notAgain), std::string::npos) << EndMessage();
            EXPECT_NE(EndMessage().find("The batch log could not be written: " + log +
                                        ": the file is locked by another program (locked all through a wait earlier "
                                        "in this run, so not waited for again)"),
                      std::string::npos)
                << EndMessage();
            continue;
        }
        std::size_t waits = 0, saidAtOnce = 0;
        for (const std::string& line : BatchLogLines()) {
            waits += line.find(waited) != std::string::npos ? 1 : 0;
            saidAtOnce += line.find(notAgain) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(waits, 1u);
        EXPECT_EQ(saidAtOnce, names.size() - c.rows - 1);
    }
}

// A batch of histograms, two of them links the user made (one to a file of the batch's folder,
// one to a file elsewhere), while the instrument's software replaces one file by a FIFO after the
// batch has started: every file and link gets its row, and the FIFO is passed over with its name
// and what it is, in the log and in its "Skipped:" row, without a wait.
TEST_F(BatchOutputFiles, AFifoSwappedInDuringABatchIsPassedOverByNameAndTheUsersLinksAreRead) {
    const std::string dir = tmp.file("data");
    std::vector<std::string> names = Files(dir, 3);
    const std::string elsewhere = tmp.file("elsewhere");
    std::filesystem::create_directories(elsewhere);
    WriteGoodHistogram(elsewhere + "/far.fcs");
    ASSERT_EQ(::symlink((dir + "/" + names[0]).c_str(), (dir + "/mine.fcs").c_str()), 0);
    ASSERT_EQ(::symlink((elsewhere + "/far.fcs").c_str(), (dir + "/far-mine.fcs").c_str()), 0);
    names.insert(names.begin() + 1, "mine.fcs");
    names.insert(names.begin() + 3, "far-mine.fcs");
    const std::string swapped = dir + "/" + names.back();
    const std::string stats = tmp.file("rows.xls");
    std::unique_ptr<testsupport::UnwrittenFifo> fifo;
    QTimer swap;
    QObject::connect(&swap, &QTimer::timeout, [&] {
        if (fifo || g_BatchIndex < 0 || TarlonApp().m_nBatchMode < 1) return;
        std::filesystem::remove(swapped);
        fifo = std::make_unique<testsupport::UnwrittenFifo>(swapped, 20);
    });
    RunBatch(dir, names, stats, [&] { swap.start(2); });
    swap.stop();
    ASSERT_NE(fifo, nullptr) << "the batch ended before the file was swapped";
    EXPECT_FALSE(fifo->released()) << "the batch waited on the FIFO";
    fifo.reset();
    const std::string said = "Error Opening " + swapped + ": it is a FIFO (named pipe), not a file.";
    const std::vector<std::string> lines = CrLfLines(stats);
    ASSERT_EQ(lines.size(), 2 + names.size()) << EndMessage();
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::vector<std::string> cells = Cells(lines[2 + i]);
        ASSERT_GT(cells.size(), 3u);
        EXPECT_EQ(cells[3].rfind("Skipped", 0) == 0, i + 1 == names.size()) << cells[3];
    }
    EXPECT_EQ(Cells(lines.back())[3], "Skipped: " + said);
    const std::vector<std::string> log = BatchLogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), names.back() + ": " + said), log.end());
    EXPECT_NE(EndMessage().find("1 file was skipped:"), std::string::npos) << EndMessage();
}

// F3 of an analysis opened by hand while another program holds the statistics file's lock: F3
// comes back within a few seconds with one message naming the file and why, and the program goes
// on; released after a moment, the lock only delays the row.
TEST_F(BatchOutputFiles, F3ToALockedStatisticsFileSaysSoWithinSecondsAndALockLetGoWritesTheRow) {
    ASSERT_NO_FATAL_FAILURE(OpenAndFitByHand());
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    const std::string stats = tmp.file("f3.xls");
    const std::string header = ToCrLf(CycleStatsHeader());
    testsupport::WriteFileBytes(stats, header);
    const auto kept = TheViewHooks().chooseStatsFile;
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) { return stats; };
    g_nExportDataChoice = 1;
    const struct {
        int holdMs;
        bool refused;
    } cases[] = {{60000, true}, {1000, false}, {0, false}};
    std::size_t rows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdMs);
        std::unique_ptr<testsupport::HeldLock> lock;
        if (c.holdMs > 0) {
            lock = std::make_unique<testsupport::HeldLock>(stats, std::chrono::milliseconds(c.holdMs));
            ASSERT_TRUE(lock->held());
        }
        boxes.clear();
        QElapsedTimer clock;
        clock.start();
        frame.UpdateCommandUI();
        EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_CYCLE_STAT_CURRENT));
        const qint64 took = clock.elapsed();
        // The program answers again: a timer due now runs.
        bool answered = false;
        QTimer::singleShot(0, [&answered] { answered = true; });
        Settle();
        EXPECT_TRUE(answered);
        lock.reset();
        rows += c.refused ? 0 : 1;
        EXPECT_EQ(testsupport::ReadFileBytes(stats).size() > header.size(), rows > 0);
        if (!c.refused) {
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
            continue;
        }
        EXPECT_LT(took, 6000) << "F3 waited for the other program's lock";
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last(), stats + ": the statistics row could not be written: the file is locked by another program "
                                        "(waited 3 s). The file keeps the rows before it.");
        EXPECT_EQ(testsupport::ReadFileBytes(stats), header);
    }
    std::size_t whole = 0;
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyWholeRows(stats, &whole));
    EXPECT_EQ(whole, 2u);
    TheViewHooks().chooseStatsFile = kept;
}

// F3 of an analysis opened by hand, its statistics file a FIFO nobody reads: said at once, by name.
TEST_F(BatchOutputFiles, F3ToAFifoSaysItIsNotAFileWithoutWaiting) {
    ASSERT_NO_FATAL_FAILURE(OpenAndFitByHand());
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    const std::string stats = tmp.file("f3.xls");
    UnreadFifo fifo(stats, 20);
    const auto kept = TheViewHooks().chooseStatsFile;
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) { return stats; };
    boxes.clear();
    g_nExportDataChoice = 1;
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_CYCLE_STAT_CURRENT));
    TheViewHooks().chooseStatsFile = kept;
    EXPECT_FALSE(fifo.released()) << "F3 waited on the FIFO";
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(), stats + " is not a file; no statistics row was written to it.");
}

// F3 of an analysis opened by hand, its statistics file a link of the user's own that leads to no
// file: refused, and the message says what stands at the name and where it leads (before, the
// refusal gave no reason at all). Nothing is made where the link leads.
TEST_F(BatchOutputFiles, F3ToTheUsersOwnLinkLeadingNowhereSaysWhereItLeads) {
    ASSERT_NO_FATAL_FAILURE(OpenAndFitByHand());
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    const std::string stats = tmp.file("f3.xls");
    const std::string nowhere = tmp.file("gone/stats.xls");
    ASSERT_EQ(::symlink(nowhere.c_str(), stats.c_str()), 0);
    const auto kept = TheViewHooks().chooseStatsFile;
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) { return stats; };
    boxes.clear();
    g_nExportDataChoice = 1;
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_CYCLE_STAT_CURRENT));
    TheViewHooks().chooseStatsFile = kept;
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(), stats + " is a link to " + nowhere + ", where there is no file; no statistics row was written to it.");
    EXPECT_FALSE(std::filesystem::exists(tmp.file("gone")));
    EXPECT_TRUE(std::filesystem::is_symlink(stats));
}

// In a folder others can write, a link another user planted at the statistics file's name or at
// the batch log's is refused by name and the file it points to stays as it was; a link the user
// made, or any link in a folder only the user writes, is followed as before.
TEST_F(BatchOutputFiles, ALinkAnotherUserPlantedInASharedFolderIsRefusedAndTheUsersOwnFollowed) {
    const std::string dir = tmp.file("data");
    const std::vector<std::string> names = Files(dir, 0, 1);
    constexpr uid_t kOther = 65534;
    struct Case {
        mode_t folderMode;
        bool othersLink;
        bool atLog;
        bool refused;
    };
    const std::vector<Case> cases = {
        {0777, true, false, true},   {01777, true, false, true}, {0770, true, false, true},
        {0777, false, false, false}, {0755, true, false, false}, {0755, false, false, false},
        {0777, true, true, true},    {0755, true, true, false},
    };
    const std::string user = g_UserFolder.str();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.folderMode << (c.othersLink ? " others' link" : " own link")
                                        << (c.atLog ? " at the log" : " at the statistics file"));
        const std::string folder = c.atLog ? user : tmp.file("shared" + std::to_string(++n));
        std::filesystem::create_directories(folder);
        const std::string notes = tmp.file("notes" + std::to_string(n) + ".txt");
        testsupport::WriteFileBytes(notes, "my notes\n");
        const std::string stats = c.atLog ? tmp.file("rows.xls") : folder + "/stats.xls";
        const std::string linkAt = c.atLog ? user + "/Batch.log" : stats;
        std::filesystem::remove(linkAt);
        boxes.clear();
        RunBatch(dir, names, stats, [&] {
            ::chmod(folder.c_str(), c.folderMode);
            ::symlink(notes.c_str(), linkAt.c_str());
            if (c.othersLink) ::lchown(linkAt.c_str(), kOther, kOther);
        });
        ::chmod(folder.c_str(), 0755);
        const std::string said = EndMessage();
        EXPECT_EQ(said.find(linkAt + " is a link another user made in a folder others can write") != std::string::npos,
                  c.refused)
            << said;
        EXPECT_EQ(testsupport::ReadFileBytes(notes) == "my notes\n", c.refused);
        std::filesystem::remove(linkAt);
    }
}

// Thirty refused files with names of 186 characters: the end message gives the count, the first
// few names cut short and the log for the rest, and its box fits a 1024 x 768 screen.
TEST_F(BatchOutputFiles, TheEndMessageOfManyRefusedFilesFitsASmallScreen) {
    const std::string dir = tmp.file("many");
    std::filesystem::create_directories(dir);
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        names.push_back(std::to_string(100 + i) + std::string(182, i % 2 ? 'N' : 'n'));
        WriteUnknownModeFile(dir + "/" + names.back());
    }
    RunBatch(dir, names, tmp.file("stats.xls"));
    ASSERT_EQ(boxes.count(), 1u);
    const std::string said = EndMessage();
    EXPECT_EQ(said.rfind("30 files were skipped:", 0), 0u) << said;
    EXPECT_NE(said.find(names[0].substr(0, 20)), std::string::npos) << said;
    EXPECT_NE(said.find("and 22 more."), std::string::npos) << said;
    EXPECT_NE(said.find(platform::JoinPath(g_UserFolder, "Batch.log")), std::string::npos) << said;
    // The box as the program shows it.
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setText(platform::DisplayText(said));
    box.setStandardButtons(QMessageBox::Ok);
    // Shown, the box takes the size it has on the screen (its text wrapped to the screen's width).
    box.show();
    QCoreApplication::processEvents();
    const QSize size = box.size();
    box.hide();
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 768 - 60) << "with room for the window's frame and a panel";
    // The log keeps every name whole.
    const std::vector<std::string> log = BatchLogLines();
    ASSERT_EQ(log.size(), 31u);
    EXPECT_EQ(log[30].rfind(names[29] + ": ", 0), 0u);
}

// Two batches one after the other: the log keeps both runs, each under its heading naming its
// start and its first file. A log grown past its bound keeps its last lines when the next run adds.
TEST_F(BatchOutputFiles, TheBatchLogKeepsEachRunUnderItsHeadingWithinItsBound) {
    const std::string dir = tmp.file("data");
    const std::vector<std::string> names = Files(dir, 0, 2);
    const std::string stats = tmp.file("stats.xls");
    RunBatch(dir, {names[0]}, stats);
    RunBatch(dir, {names[1]}, stats);
    std::vector<std::string> log = BatchLogLines();
    ASSERT_EQ(log.size(), 4u);
    for (int run : {0, 1}) {
        EXPECT_EQ(log[2 * run].rfind("Batch of " + dir + " started ", 0), 0u) << log[2 * run];
        EXPECT_NE(log[2 * run].find(", first file " + names[run]), std::string::npos) << log[2 * run];
        EXPECT_EQ(log[2 * run + 1].rfind(names[run] + ": ", 0), 0u) << log[2 * run + 1];
    }

    // A log of many earlier runs: the next run's lines are its end, and its length is bounded.
    std::string old;
    for (std::size_t i = 0; i < BatchLog::kKeptLines + 1500; ++i) old += "old line " + std::to_string(i) + "\r\n";
    testsupport::WriteFileBytes(platform::JoinPath(g_UserFolder, "Batch.log"), old);
    RunBatch(dir, names, stats);
    log = BatchLogLines();
    EXPECT_EQ(log.size(), BatchLog::kKeptLines + 3);
    EXPECT_EQ(log.front(), "old line 1500");
    EXPECT_EQ(log[log.size() - 1].rfind(names[1] + ": ", 0), 0u);
}
