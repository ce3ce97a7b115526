// Pages printed to a PDF file on a disk that cannot take them, by hand and in a batch: the file is
// written beside its name and takes the name only once whole, so no empty or cut PDF is left and
// an older print of that name stays as it was; what went wrong is said, in a batch in its end
// message and its log. With room on the disk the same prints come out whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "batchroad.h"
#include "c-common/printjob.h"
#include "gatingtest.h"
#include "res/commands.h"
#include "support/batchchoice.h"
#include "support/dnahistfiles.h"
#include "support/pdfprint.h"
#include "support/smalldisk.h"

using gatingtest::BatchLogLines;
using gatingtest::FileOpen;
using gatingtest::kData;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDiskBytes = 1024 * 1024;

class PrintedPdf : public FileOpen {
protected:
    // Histogram files of the first `count` shared DNA files, outside the small disk.
    std::vector<std::string> Histograms(std::size_t count) {
        fs::create_directories(tmp.file("dna"));
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            const testsupport::SharedDnaFile& f = testsupport::kSharedDnaFiles[i];
            paths.push_back(tmp.file(std::string("dna/") + f.file + ".hst"));
            EXPECT_TRUE(testsupport::WriteDnaHistogramFile(kData + "dna/" + f.file, f.parameter, paths.back())) << f.file;
        }
        return paths;
    }

    // The names on the small disk.
    std::set<std::string> OnDisk() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp.file("disk"))) names.insert(e.path().filename().string());
        return names;
    }

    static bool Whole(const std::string& pdf) { return ccommon::PdfIsWhole(testsupport::ReadFileBytes(pdf)); }
};

// F5 with one graph to a page, on a disk with no room, with 8 KiB left, and with 8 KiB left over
// an older print the user chose to replace: the print is said not written, no file is left at its
// name (or the older one is kept whole) and nothing is left beside it. With room again the same
// printer prints it whole.
TEST_F(PrintedPdf, AByHandPrintTheDiskCannotTakeIsSaidAndLeavesNoCutFile) {
    testsupport::SmallDisk disk(tmp.file("disk"), kDiskBytes);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.why();
    Open(Histograms(1).front());
    ASSERT_NE(Active(), nullptr);
    CTarlonApp& app = TarlonApp();
    app.m_nGraphPerPage = 1;
    app.m_bAltPrintMethod = 0;
    const std::string pdf = tmp.file("disk") + "/printed.pdf";
    const std::string older = "%PDF-1.4 an older print\n";
    struct Case {
        const char* what;
        std::size_t left;  // bytes left on the disk; the whole disk: room
        bool olderFile;
    };
    testsupport::PrintToPdf(pdf);
    for (const Case& c : {Case{"no room", 0, false}, Case{"8 KiB left", 8192, false},
                          Case{"8 KiB left, replacing an older print", 8192, true}, Case{"room", kDiskBytes, false}}) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(pdf, ec);
        disk.Free();
        if (c.olderFile) testsupport::WriteFileBytes(pdf, older);
        if (c.left < kDiskBytes) disk.Fill(c.left);
        boxes.clear();
        CMainFrame& frame = *app.m_pMainWnd;
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
        EXPECT_EQ(app.m_nGraphsOnPage, 0);
        if (c.left == kDiskBytes) {
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
            EXPECT_TRUE(Whole(pdf));
            EXPECT_EQ(testsupport::PdfPages(pdf), 1);
            EXPECT_EQ(OnDisk(), (std::set<std::string>{"printed.pdf"}));
            continue;
        }
        ASSERT_GE(boxes.count(), 1u);
        EXPECT_EQ(boxes.last(), pdf + ": the printed pages could not be written: the disk is full." +
                                    (c.olderFile ? " The file keeps what it held before." : ""));
        if (c.olderFile) {
            EXPECT_EQ(testsupport::ReadFileBytes(pdf), older);
            EXPECT_EQ(OnDisk(), (std::set<std::string>{"filler", "printed.pdf"}));
        } else {
            EXPECT_EQ(OnDisk(), std::set<std::string>{"filler"});
        }
    }
    app.m_pPrintJob.reset();
}

// A batch of two files printed three graphs to a page onto a full disk: its part page goes out at
// its end and cannot be written; the end message and the batch log say so, no other message shows
// and no file is left. The same batch with room prints its page whole, without a word.
TEST_F(PrintedPdf, ABatchSaysThePrintTheDiskCouldNotTakeInItsEndMessageAndLog) {
    testsupport::SmallDisk disk(tmp.file("disk"), kDiskBytes);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.why();
    const std::vector<std::string> paths = Histograms(2);
    CTarlonApp& app = TarlonApp();
    const std::string pdf = tmp.file("disk") + "/batch.pdf";
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "room");
        app.m_pPrintJob.reset();
        if (full) disk.Fill(0);
        else disk.Free();
        testsupport::PrintToPdf(pdf);
        testsupport::ChooseAutoFitBatchWithStatistics(tmp.file("stats.xls"));
        g_bBatchGatingPending = 1;
        app.m_bAutoExport[kAutoExportData] = 0;
        app.m_bAutoPrint = 1;
        app.m_bAltPrintMethod = 0;
        app.m_nGraphPerPage = 3;
        boxes.clear();
        app.OpenSelectedFiles(paths, 4);
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(app.m_nGraphsOnPage, 0);
        const std::string said = pdf + ": the printed pages could not be written: the disk is full.";
        if (!full) {
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
            EXPECT_TRUE(Whole(pdf));
            EXPECT_EQ(testsupport::PdfPages(pdf), 1);
            continue;
        }
        ASSERT_EQ(boxes.count(), 1u) << boxes.last();
        EXPECT_NE(boxes.last().find(said), std::string::npos) << boxes.last();
        bool logged = false;
        for (const std::string& line : BatchLogLines()) logged = logged || line.find(said) != std::string::npos;
        EXPECT_TRUE(logged);
        EXPECT_EQ(OnDisk(), std::set<std::string>{"filler"});
    }
    app.m_bAutoPrint = 0;
    app.m_pPrintJob.reset();
}

}  // namespace
