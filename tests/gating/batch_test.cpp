// Batches as a person runs them: files chosen with File, Open are analysed one after the other
// with AutoFit and a statistics row each; missing and damaged files are said and passed over; a
// list-mode file goes first through the Parameter Selection window; Next and watch mode follow
// the files an instrument writes; the batch options and progress windows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "app/batchdialogs.h"
#include "app/batchlist.h"
#include "app/closeallprevwindows.h"
#include "app/dataobject.h"
#include "app/filenamedialogs.h"
#include "document/docfile.h"
#include "app/openfilepanel.h"
#include "app/printoptionsdialog.h"
#include "app/printsetupdialog.h"
#include "c-common/printjob.h"
#include "engine/appendfile.h"
#include "gating/protocolfile.h"
#include "batchroad.h"
#include "gatingtest.h"
#include "platform/folders.h"
#include "support/batchchoice.h"
#include "support/dnahistfiles.h"
#include "support/fcswriter.h"
#include "support/ownerpermissions.h"
#include "support/pdfprint.h"
#include "view/renderhooks.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"

using gatingtest::AnswerFileDialog;
using gatingtest::AutoFitRowsTo;
using gatingtest::BatchLogLines;
using gatingtest::WriteUnknownModeFile;
using gatingtest::FileOpen;
using gatingtest::OnOptions;
using gatingtest::OpenWithAutofitMode;
using gatingtest::kData;

namespace {

// One row of a statistics file: the file it names and the G1 mean it gives.
struct StatsRow {
    std::string file;
    double g1 = 0.0;
    std::string model;  // the Model cell: the fitted model, or why nothing was fitted
    std::string gate;   // the Gate cell
    std::string shortName;  // the FILE cell
};

std::vector<std::string> SplitTabs(const std::string& line) {
    // Every cell counts, empty ones at the end too.
    std::vector<std::string> cells(1);
    for (char c : line) {
        if (c == '\t') cells.emplace_back();
        else cells.back() += c;
    }
    return cells;
}

// The rows of a cell-cycle statistics file (the two header lines skipped).
std::vector<StatsRow> ReadStatsRows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    std::vector<StatsRow> rows;
    if (lines.size() < 2) return rows;
    const std::vector<std::string> head = SplitTabs(lines[1]);
    std::size_t g1 = 0;
    while (g1 < head.size() && head[g1] != "G1MEAN") ++g1;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::vector<std::string> cells = SplitTabs(lines[i]);
        if (cells.size() < 3 || g1 >= cells.size()) continue;
        rows.push_back({cells[cells.size() - 2], std::atof(cells[g1].c_str()), cells[3], cells[cells.size() - 3], cells[0]});
    }
    return rows;
}

// The readers' own messages shown as the program shows them (its start connects them to the
// message boxes), for as long as it lives.
struct EngineMessagesShown {
    EngineMessagesShown() { platform::ConnectEngineMessages(); }
    ~EngineMessagesShown() { SetEngineMessageSink({}); }
};

// Whether some message said `what` and named `file`.
bool SaidAbout(const platform::ScriptedMessageBoxes& boxes, const std::string& what, const std::string& file) {
    for (const auto& m : boxes.messages())
        if (m.text.find(what) != std::string::npos && m.text.find(file) != std::string::npos) return true;
    return false;
}

class Batch : public FileOpen {
protected:
    void SetUp() override {
        FileOpen::SetUp();
        stats = tmp.file("stats.xls");
    }

    // What the batch options' OK leaves for an AutoFit batch with a statistics row per file.
    void ChooseAutoFitWithStatistics() {
        testsupport::ChooseAutoFitBatchWithStatistics(stats);
        g_bBatchGatingPending = 1;
    }

    // A histogram file made from a shared DNA file.
    std::string HistogramOf(const testsupport::SharedDnaFile& f, const std::string& path) {
        EXPECT_TRUE(testsupport::WriteDnaHistogramFile(kData + "dna/" + f.file, f.parameter, path)) << f.file;
        return path;
    }

    // Histogram files of the first `count` shared DNA files (all of them by default), in the
    // collection's order, named after them with ".hst".
    std::vector<std::string> SharedHistograms(std::size_t count = std::size(testsupport::kSharedDnaFiles)) {
        std::filesystem::create_directories(tmp.file("dna"));
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            const testsupport::SharedDnaFile& f = testsupport::kSharedDnaFiles[i];
            paths.push_back(HistogramOf(f, tmp.file(std::string("dna/") + f.file + ".hst")));
        }
        return paths;
    }

    // `count` copies of the brdu histogram as an instrument writes it (FL3-A over its 1024
    // channels), named h001, h002, ... in `dir`; their names.
    std::vector<std::string> BrduHistogramCopies(const std::string& dir, int count) {
        std::filesystem::create_directories(dir);
        const std::string first = dir + "/h001";
        EXPECT_TRUE(testsupport::WriteFullRangeHistogramFile(kData + "dna/brdu-Data.001", "FL3-A", 1024, first));
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "h%03d", i);
            names.push_back(name);
            if (i > 1) std::filesystem::copy_file(first, dir + "/" + name);
        }
        return names;
    }

    // Analyze, Batch as the user opens it (its question answered OK): which of the buttons `ids`
    // the options show checked; then Cancel. `said`: a message the opening must give.
    std::vector<int> OptionsShown(const std::vector<int>& ids, const char* said = nullptr) {
        std::vector<int> shown;
        boxes.Answer(kAnswerOk);
        OnOptions([&shown, &ids](CBATCHDLG& dlg) {
            for (int id : ids) shown.push_back(dlg.IsDlgButtonChecked(id) ? 1 : 0);
            dlg.ClickButton(platform::IDCANCEL);
        });
        // The frame of the program now: a restarted program's is another.
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        EXPECT_TRUE(frame.RunCommand(cmd::ID_BATCH));
        if (said != nullptr) {
            EXPECT_TRUE(SaidAbout(boxes, said, ""));
        }
        boxes.clear();
        return shown;
    }

    std::string stats;
};

// The analysis windows open, by the data file each one shows.
std::map<std::string, std::vector<CTarlonDoc*>> AnalysisWindowsByFile() {
    std::map<std::string, std::vector<CTarlonDoc*>> out;
    for (platform::CChildFrame* child : TarlonApp().m_pMainWnd->Children()) {
        auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
        if (doc != nullptr && doc->m_nMode == kModeDnaHistogram)
            out[std::string(TextView(doc->m_pDataFileInfo->DataFileTitle))].push_back(doc);
    }
    return out;
}

// Whether a document shows a finished fit: the engine's end state and a fitted curve drawn.
bool ShowsItsFit(const CTarlonDoc& doc) {
    float fitted = 0.0f;
    for (int i = 1; i <= kChannels; ++i) fitted += doc.m_pResultBlock->Curve[kFitCurve](i);
    return doc.m_pStates->states == 8001 && fitted > 0.0f;
}

// G1 means of the shared DNA files' histograms under AutoFit, as checked on their histograms
// (peak centroids, and an independent fitter where there is one; within one channel).
const std::map<std::string, double> kAutoFitG1 = {
    {"188-15.LMD", 98.4}, {"222.LMD", 120.8}, {"350.LMD", 123.8}, {"734.LMD", 50.5}, {"brdu-Data.001", 105.8},
};

TEST_F(Batch, EveryDnaHistogramOfTheCollectionGetsOneRowInOrder) {
    const std::vector<std::string> paths = SharedHistograms();
    ChooseAutoFitWithStatistics();
    TarlonApp().OpenSelectedFiles(paths, 4);
    ASSERT_TRUE(RunToEnd());

    const std::vector<StatsRow> rows = ReadStatsRows(stats);
    ASSERT_EQ(rows.size(), paths.size()) << boxes.last();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = testsupport::kSharedDnaFiles[i].file;
        EXPECT_EQ(rows[i].file, name + ".hst");
        if (const auto it = kAutoFitG1.find(name); it != kAutoFitG1.end()) {
            EXPECT_NEAR(rows[i].g1, it->second, 1.0) << name;
        }
    }
    // Nothing was asked or said on the way; the batch is over and the main window back.
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(g_BatchIndex, g_BatchLast);
    EXPECT_EQ(TarlonApp().m_nBatchMode, 0);
    EXPECT_TRUE(TarlonApp().m_pMainWnd->isVisible());
    EXPECT_EQ(g_bAutoAnalysisRunning, 0);
}

// The windows a batch keeps share the whole client area side by side, though the main window is
// hidden while the batch runs: none is left at its first small size in the corner, none lies over
// another.
TEST_F(Batch, TheWindowsABatchKeepsShareTheClientArea) {
    const std::vector<std::string> paths = SharedHistograms(3);
    CTarlonApp& app = TarlonApp();
    Settle();  // the main window laid out as the user sees it
    ChooseAutoFitWithStatistics();
    g_bCloseAllPrevWindows = 0;
    app.OpenSelectedFiles(paths, 4);
    ASSERT_TRUE(RunToEnd());
    Settle();
    const std::vector<platform::CChildFrame*> windows = app.m_pMainWnd->Children();
    ASSERT_EQ(windows.size(), 3u);
    const QRect area = app.m_pMainWnd->MdiArea()->viewport()->rect();
    int covered = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const QRect g = windows[i]->geometry();
        EXPECT_TRUE(area.contains(g)) << i;
        EXPECT_EQ(g.height(), area.height()) << i;
        covered += g.width();
        for (std::size_t j = i + 1; j < windows.size(); ++j) EXPECT_FALSE(g.intersects(windows[j]->geometry())) << i << " " << j;
    }
    EXPECT_EQ(covered, area.width());
}

// A histogram batch runs from one event to its end: the windows of the files it has finished
// are gone as it goes, so a long batch holds one file's window, document and drawing at a time.
TEST_F(Batch, AHistogramBatchKeepsOnlyTheWindowOfTheFileInHand) {
    const std::vector<std::string> paths = SharedHistograms(5);
    ChooseAutoFitWithStatistics();
    TarlonApp().OpenSelectedFiles(paths, 4);
    // Back from the batch's own event, before any other event ran: what is left of it.
    const auto frames = TarlonApp().m_pMainWnd->findChildren<platform::CChildFrame*>();
    EXPECT_LE(frames.size(), 1) << frames.size() << " windows of " << paths.size() << " files held";
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(ReadStatsRows(stats).size(), paths.size());
}

TEST_F(Batch, AllSixModelsAndCellCycleWithGraphWriteTheirFilesForEachFile) {
    // Two DNA files, with a row for each of the six confidence models and, for each file, the
    // current model's row with its curves in the all-files output folder.
    std::filesystem::create_directories(tmp.file("all"));
    const std::vector<std::string> paths = SharedHistograms(2);
    ChooseAutoFitWithStatistics();
    g_nExportDataChoice = 2;
    TarlonApp().m_bAutoExport[kAutoExportAll] = 1;
    TextCopy(g_ExportAllDir, tmp.file("all"));
    TarlonApp().OpenSelectedFiles(paths, 4);
    ASSERT_TRUE(RunToEnd());

    const std::vector<StatsRow> rows = ReadStatsRows(stats);
    ASSERT_EQ(rows.size(), 12u) << boxes.last();
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].file, std::string(testsupport::kSharedDnaFiles[i / 6].file) + ".hst") << i;
    // The fitted model's G1 mean is among the six.
    const std::string first = testsupport::kSharedDnaFiles[0].file;
    if (const auto it = kAutoFitG1.find(first); it != kAutoFitG1.end()) {
        bool near = false;
        for (std::size_t i = 0; i < 6; ++i) near = near || std::fabs(rows[i].g1 - it->second) <= 1.0;
        EXPECT_TRUE(near) << first;
    }
    std::vector<std::string> allFiles;
    for (const auto& e : std::filesystem::directory_iterator(tmp.file("all"))) allFiles.push_back(e.path().filename().string());
    EXPECT_GE(allFiles.size(), 2u);
    for (const std::string& p : paths) {
        const std::string base = std::filesystem::path(p).filename().string();
        bool found = false;
        for (const std::string& n : allFiles) found = found || n.find(base.substr(0, base.find('.'))) != std::string::npos;
        EXPECT_TRUE(found) << base;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    TarlonApp().m_bAutoExport[kAutoExportAll] = 0;
}

TEST_F(Batch, ThreeFilesPrintedThreeToAPageGiveOnePageAndTheBatchEndEndsAPartPage) {
    const std::vector<std::string> paths = SharedHistograms(4);
    CTarlonApp& app = TarlonApp();
    // Each direct-printed page is a document of its own: the first file, then the same name
    // numbered.
    struct Case {
        std::size_t files;
        std::vector<std::string> pdfs;  // one page each, with three graphs to a page
    };
    for (const Case& c : {Case{3, {"batch3.pdf"}}, Case{4, {"batch4.pdf", "batch4.1.pdf"}}}) {
        testsupport::PrintToPdf(tmp.file(c.pdfs.front()));
        app.m_pPrintJob.reset();
        ChooseAutoFitWithStatistics();
        app.m_bAutoExport[kAutoExportData] = 0;
        app.m_bAutoPrint = 1;
        app.m_bAltPrintMethod = 0;
        app.m_nGraphPerPage = 3;
        app.OpenSelectedFiles(std::vector<std::string>(paths.begin(), paths.begin() + static_cast<long>(c.files)), 4);
        ASSERT_TRUE(RunToEnd());
        // Nothing is left on a page after the batch: the part page went out at its end.
        EXPECT_EQ(app.m_nGraphsOnPage, 0) << c.files;
        for (const std::string& pdf : c.pdfs) EXPECT_EQ(testsupport::PdfPages(tmp.file(pdf)), 1) << pdf;
        EXPECT_FALSE(std::filesystem::exists(tmp.file("batch" + std::to_string(c.files) + "." +
                                                      std::to_string(c.pdfs.size()) + ".pdf")));
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    }
    app.m_bAutoPrint = 0;
    app.m_pPrintJob.reset();
}

// A window printed in a batch comes up maximised and stays so: the tiling that follows the print
// waits while the batch runs.
TEST_F(Batch, APrintedWindowIsMaximisedAndNotTiledInABatch) {
    const std::vector<std::string> paths = SharedHistograms(2);
    CTarlonApp& app = TarlonApp();
    testsupport::PrintToPdf(tmp.file("maximised.pdf"));
    app.m_pPrintJob.reset();
    ChooseAutoFitWithStatistics();
    g_bCloseAllPrevWindows = 0;
    g_bCloseGateWindowsWhenDone = 0;
    app.m_bAutoExport[kAutoExportData] = 0;
    app.m_bAutoPrint = 1;
    app.m_bAltPrintMethod = 0;
    app.m_nGraphPerPage = 1;
    app.OpenSelectedFiles(paths, 4);
    ASSERT_TRUE(RunToEnd());
    const std::vector<platform::CChildFrame*> windows = app.m_pMainWnd->Children();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(windows.back()->isMaximized());
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    app.m_bAutoPrint = 0;
    app.m_pPrintJob.reset();
}

TEST_F(Batch, MissingAndDamagedFilesAreSaidAndTheListModeFileGoesFirst) {
    const std::string dir = tmp.file("mixed");
    std::filesystem::create_directories(dir);
    const std::string hist = HistogramOf(testsupport::kSharedDnaFiles[1], dir + "/1_hist222.fcs");
    testsupport::FcsLayout broken;
    broken.mode = 'U';
    broken.params = {{"FL2-A", 32, 256}};
    broken.histograms = {std::vector<uint32_t>(256, 7)};
    broken.truncateAt = 300;
    const std::string damaged = testsupport::WriteFcs(dir + "/2_damaged.fcs", broken);
    const std::string listMode = dir + "/3_A01-A01";
    std::filesystem::create_symlink(kData + "dna/A01-A01", listMode);
    const std::string missing = dir + "/0_missing.fcs";

    ChooseAutoFitWithStatistics();
    TarlonApp().OpenSelectedFiles({hist, damaged, missing, listMode}, 4);
    ASSERT_FALSE(boxes.messages().empty());
    EXPECT_EQ(boxes.messages().front().text, missing + " does not exist and will not be processed.");
    // The list-mode file was moved to the front and waits for its gating.
    EXPECT_EQ(g_nBatchSelectedLast, 2);
    EXPECT_STREQ(g_BatchFileNames[0], "3_A01-A01");
    EXPECT_STREQ(g_BatchFileNames[2], "1_hist222.fcs");
    ASSERT_NE(g_pParamSelDlg, nullptr);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());

    // The damaged file has its row in its place, saying it was skipped.
    const std::vector<StatsRow> rows = ReadStatsRows(stats);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].file, "3_A01-A01");
    EXPECT_EQ(rows[1].file, "2_damaged.fcs");
    EXPECT_EQ(rows[1].model.rfind("Skipped: ", 0), 0u) << rows[1].model;
    EXPECT_EQ(rows[2].file, "1_hist222.fcs");
    EXPECT_NEAR(rows[2].g1, 120.8, 1.0);
    // The damaged file was named in what was said about it, and passed over.
    bool damagedSaid = false;
    for (const auto& m : boxes.messages()) damagedSaid = damagedSaid || m.text.find("2_damaged.fcs") != std::string::npos;
    EXPECT_TRUE(damagedSaid) << boxes.last();
    EXPECT_EQ(g_pParamSelDlg, nullptr);
}

TEST_F(Batch, TheGateWindowOfAListModeFileIsPicturedAndPrintedAtItsFile) {
    const std::string dir = tmp.file("gates");
    std::filesystem::create_directories(dir + "/pictures");
    const std::string listMode = dir + "/A01-A01";
    std::filesystem::create_symlink(kData + "dna/A01-A01", listMode);
    CTarlonApp& app = TarlonApp();
    ChooseAutoFitWithStatistics();
    app.m_bAutoExport[kAutoExport1PPicture] = 1;
    TextCopy(g_Export1PPictureDir, dir + "/pictures");
    TextCopy(app.m_sz1PPictureExt, "PNG");
    g_bPrintGateWindows = 1;
    testsupport::PrintToPdf(dir + "/gate.pdf");
    app.m_pPrintJob.reset();
    app.m_nGraphPerPage = 1;
    app.m_bAltPrintMethod = 0;
    g_bCloseAllPrevWindows = 0;

    app.OpenSelectedFiles({listMode}, 4);
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + 0));
    ASSERT_NE(g_Gate1PFrames[0], nullptr) << boxes.last();
    // The gate's channels held without their statistics, as a protocol replay leaves them: the
    // print counts them first.
    const QPointer<platform::CChildFrame> gateFrame = g_Gate1PFrames[0];
    auto* gateDoc = dynamic_cast<CTarlonDoc*>(gateFrame->GetActiveDocument());
    ASSERT_NE(gateDoc, nullptr);
    gateDoc->m_pRegionStats->R1LowChan[0] = 20;
    gateDoc->m_pRegionStats->R1HighChan[0] = 200;
    gateDoc->m_pRegionStats->R1Count[0] = -1;
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());
    ASSERT_FALSE(gateFrame.isNull());
    double inRange = 0.0;
    for (int k = 20; k <= 200; ++k) inRange += gateDoc->m_pResultBlock->Curve[kRawHistogram](k + 1);
    EXPECT_GT(inRange, 0.0);
    EXPECT_EQ(gateDoc->m_pRegionStats->R1Count[0], static_cast<int32_t>(inRange));

    std::vector<std::string> pictures;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/pictures")) pictures.push_back(e.path().string());
    ASSERT_EQ(pictures.size(), 1u) << boxes.last();
    EXPECT_EQ(std::filesystem::path(pictures[0]).extension().string(), ".PNG");
    EXPECT_GT(std::filesystem::file_size(pictures[0]), 0u);
    EXPECT_EQ(testsupport::PdfPages(dir + "/gate.pdf"), 1) << boxes.last();
    g_bPrintGateWindows = 0;
    app.m_bAutoExport[kAutoExport1PPicture] = 0;
    app.m_pPrintJob.reset();
}

TEST_F(Batch, MoreThanSixHundredFilesAreCutToSixHundredWithAWarning) {
    const std::string dir = tmp.file("many");
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (int i = 0; i < 601; ++i) {
        paths.push_back(dir + "/f" + std::to_string(1000 + i) + ".fcs");
        std::ofstream(paths.back()) << "not a data file";
    }
    TarlonApp().OpenSelectedFiles(paths, 4);
    ASSERT_FALSE(boxes.messages().empty());
    EXPECT_EQ(boxes.messages().front().text,
              "Warning: 601 files are selected exceeding the limit. Only 600 will be processed.");
    EXPECT_EQ(g_nBatchSelectedLast, 599);
    EXPECT_STREQ(g_BatchFileNames[599], "f1599.fcs");
    // Outside a batch only the first file is opened; Next takes the others one at a time.
    EXPECT_EQ(g_BatchIndex, 0);
    EXPECT_TRUE(TarlonApp().CanOpenNextFile());
}

// Answers the close-previous-windows question with "Proceed" once it shows.
void ProceedWhenAsked() {
    QTimer::singleShot(10, [] {
        auto* dlg = dynamic_cast<platform::CTableDialog*>(QApplication::activeModalWidget());
        if (dlg == nullptr || dlg->windowTitle() != QStringLiteral("Close All Previous Windows Dialog")) {
            ProceedWhenAsked();
            return;
        }
        dlg->ClickButton(platform::IDOK);
    });
}

class WatchMode : public Batch {
protected:
    // A histogram file written `seconds` after the first one.
    std::string WriteAt(const std::string& name, long seconds) {
        const std::string path = HistogramOf(testsupport::kSharedDnaFiles[1], tmp.file("watch/" + name));
        utimbuf t{};
        t.actime = t.modtime = 1700000000 + seconds;
        EXPECT_EQ(::utime(path.c_str(), &t), 0);
        return path;
    }
};

TEST_F(WatchMode, NextOpensTheFilesAsTheInstrumentWritesThem) {
    std::filesystem::create_directories(tmp.file("watch"));
    const std::string first = WriteAt("Sample01.fcs", 0);
    WriteAt("Test01.fcs", 1);        // another prefix: never considered
    WriteAt("Sample01b.fcs", 0);     // the same second, a later name: written after it
    WriteAt("Sample00.fcs", -60);    // written before it: never
    TarlonApp().OpenSelectedFiles({first}, 4);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    g_bWatchMode = 1;
    CTarlonApp& app = TarlonApp();

    // A whole FCS file (its header's segments all there) is taken at once: Next opens it.
    app.OnFileNext();
    EXPECT_EQ(g_BatchIndex, 1);
    EXPECT_EQ(g_BatchLast, 1);

    // Two files seen at once: the earlier written first. The idle pass opens each as it is
    // whole, closing the previous one, and analyses it.
    WriteAt("Sample03.fcs", 10);
    WriteAt("Sample02.fcs", 5);
    QElapsedTimer clock;
    clock.start();
    while (g_BatchIndex < 3 && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Settle();
    EXPECT_STREQ(g_BatchFileNames[1], "Sample01b.fcs");
    EXPECT_STREQ(g_BatchFileNames[2], "Sample02.fcs");
    EXPECT_STREQ(g_BatchFileNames[3], "Sample03.fcs");
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetTitle(), "Sample03.fcs.Trln");
    EXPECT_EQ(Active()->m_pStates->states, 8001);
    EXPECT_EQ(g_BatchLast, 3);
    EXPECT_EQ(Windows(), 1u);
    g_bWatchMode = 0;

    // A file found is counted once, until it is opened.
    WriteAt("Sample04.fcs", 20);
    EXPECT_EQ(app.FindNewestFile(), 1);
    EXPECT_EQ(app.FindNewestFile(), 1);
    EXPECT_EQ(g_BatchLast, 4);
    EXPECT_STREQ(g_BatchFileNames[4], "Sample04.fcs");

    // The list never grows past its places: at the last one it starts again from the file in hand.
    SetBatchEntry(kMaxBatchFiles - 1, "Sample04.fcs", "Sample04.fcs");
    g_BatchIndex = kMaxBatchFiles - 1;
    WriteAt("Sample05.fcs", 30);
    EXPECT_EQ(app.FindNewestFile(), 1);
    EXPECT_EQ(g_BatchIndex, 0);
    EXPECT_EQ(g_BatchLast, 1);
    EXPECT_STREQ(g_BatchFileNames[1], "Sample05.fcs");
}

TEST_F(Batch, RelistReadsTheActiveWindowsFileAgainAtTheSamePlace) {
    const std::string a = HistogramOf(testsupport::kSharedDnaFiles[1], tmp.file("a.fcs"));
    const std::string b = HistogramOf(testsupport::kSharedDnaFiles[2], tmp.file("b.fcs"));
    TarlonApp().OpenSelectedFiles({a, b}, 4);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    Active()->AutoFit();
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.QueryCommandState(cmd::ID_RELIST).enabled) << TextView(Active()->m_pDataFileInfo->DataFileTitle);
    ASSERT_TRUE(frame.RunCommand(cmd::ID_RELIST));
    Settle();
    EXPECT_EQ(g_BatchIndex, 0);
    ASSERT_EQ(Windows(), 1u);
    EXPECT_EQ(Active()->GetTitle(), "a.fcs.Trln");
    EXPECT_EQ(g_bRelistPending, 0);
    // A fresh read: the fit of the closed window is not carried over.
    EXPECT_NE(Active()->m_pStates->states, 8001);
    // Next goes on with the second file, after the once-a-run question (answered "Proceed").
    ProceedWhenAsked();
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_NEXT));
    Settle();
    EXPECT_EQ(g_BatchIndex, 1);
    EXPECT_EQ(Active()->GetTitle(), "b.fcs.Trln");
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.QueryCommandState(cmd::ID_FILE_NEXT).enabled);
}

// ---------------------------------------------------------------------------------------------
// The batch options and the progress window
// ---------------------------------------------------------------------------------------------



TEST_F(Batch, OptionsOkStoresTheChoicesAndStopsAtAPictureScaleOfZero) {
    CTarlonApp& app = TarlonApp();
    g_nBatchAnalysisType = 2;
    OnOptions([](CBATCHDLG& dlg) {
        // The analysis type of the last run is shown; no model radio chosen keeps slot 4.
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_AUTO_DETECT + 2));
        for (int k = 0; k < 6; ++k) dlg.CheckDlgButton(CBATCHDLG::IDC_MODEL_1 + k, false);
        dlg.ClickButton(CBATCHDLG::IDC_AUTO_DETECT + 3);
        dlg.ClickButton(CBATCHDLG::IDC_CLOSE_GATES);
        // The picture group with "X Picture" on and no scale: OK stops with the message.
        dlg.ClickButton(CBATCHDLG::IDC_PICTURE_GROUP);
        dlg.ClickButton(CBATCHDLG::IDC_PICTURE_NX);
        dlg.TypeInto(CBATCHDLG::IDC_PICTURE_SCALE, QStringLiteral("0"));
        dlg.ClickButton(platform::IDOK);
        EXPECT_TRUE(dlg.HasWindow());
        // Unchecking "X Picture" lets OK through.
        dlg.ClickButton(CBATCHDLG::IDC_PICTURE_NX);
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(app.RunBatchOptions());
    EXPECT_EQ(boxes.last(), "Picture Scale is not set!");
    EXPECT_EQ(g_nBatchAnalysisType, 3);
    EXPECT_EQ(cModelSelect_Saved.iAutoSlot, 4);
    EXPECT_EQ(app.m_nBatchShowModel, 4);
    EXPECT_EQ(cModelSelect_Saved.iDrawnSlot, 7);
    EXPECT_EQ(g_bCloseGateWindowsWhenDone, 1);
    EXPECT_EQ(app.m_bAutoExport[kAutoPictureNx], 0);
    EXPECT_EQ(app.m_bAutoPrint, 0);
    EXPECT_EQ(g_bBatchGatingPending, 1);

    // A second opening shows the type of the first; leaving it without OK leaves the fits manual.
    cModelSelect_Saved.iDrawnSlot = 0;
    boxes.Answer(kAnswerOk);
    OnOptions([](CBATCHDLG& dlg) {
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_AUTO_DETECT + 3));
        dlg.ClickButton(platform::IDCANCEL);
    });
    EXPECT_FALSE(app.RunBatchOptions());
    EXPECT_EQ(boxes.last(), "Cancel will result in Manual Fits.");
    EXPECT_EQ(cModelSelect_Saved.iDrawnSlot, 0);
}

TEST_F(Batch, OptionsOkStoresThePrintChoicesAndStopsAtAPrintScaleOfZero) {
    CTarlonApp& app = TarlonApp();
    app.m_nGraphPerPage = 1;
    app.m_nOrientation = 2;
    const std::string allFolder = tmp.file("allout");
    std::filesystem::create_directories(allFolder);
    OnOptions([allFolder](CBATCHDLG& dlg) {
        // The print and statistics groups start greyed and open with their checks; every
        // statistics choice is there.
        EXPECT_FALSE(dlg.GetDlgItem(CBATCHDLG::IDC_PRINT_1X)->isEnabled());
        dlg.ClickButton(CBATCHDLG::IDC_PRINT_GROUP);
        EXPECT_TRUE(dlg.GetDlgItem(CBATCHDLG::IDC_PRINT_1X)->isEnabled());
        dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
        EXPECT_TRUE(dlg.GetDlgItem(CBATCHDLG::IDC_ALL_6_MODELS)->isEnabled());
        EXPECT_TRUE(dlg.GetDlgItem(CBATCHDLG::IDC_CELL_CYCLE_GRAPH)->isEnabled());
        // "Cell Cycle + Graph" asks for the folder of its files.
        AnswerFileDialog(allFolder + "/To be generated by computer..xls");
        dlg.ClickButton(CBATCHDLG::IDC_CELL_CYCLE_GRAPH);
        dlg.ClickButton(CBATCHDLG::IDC_PRINT_1X);
        dlg.ClickButton(CBATCHDLG::IDC_GRAPHS_1 + 2);
        dlg.ClickButton(CBATCHDLG::IDC_PORTRAIT);
        dlg.ClickButton(CBATCHDLG::IDC_PRINT_NX);
        dlg.TypeInto(CBATCHDLG::IDC_PRINT_SCALE, QStringLiteral("0"));
        dlg.ClickButton(platform::IDOK);
        EXPECT_TRUE(dlg.HasWindow());
        dlg.TypeInto(CBATCHDLG::IDC_PRINT_SCALE, QStringLiteral("4"));
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(app.RunBatchOptions());
    EXPECT_EQ(boxes.last(), "Print Scale is not set!");
    EXPECT_EQ(app.m_bAutoPrint, 1);
    EXPECT_EQ(app.m_bAutoExport[kAutoPrintNx], 1);
    EXPECT_FLOAT_EQ(app.m_fPrintNx, 0.25f);
    EXPECT_EQ(app.m_nGraphPerPage, 3);
    EXPECT_EQ(app.m_nOrientation, 1);
    EXPECT_EQ(app.m_bAutoExport[kAutoExportAll], 1);
    EXPECT_STREQ(g_ExportAllDir, allFolder.c_str());
    app.m_bAutoPrint = 0;
    app.m_bAutoExport[kAutoPrintNx] = app.m_bAutoExport[kAutoExportAll] = 0;
}

// "Cell Cycle + Graph" with an all-files folder that is gone: said, and the folder question opens
// in the per-user folder; Cancel there clears the box.
TEST_F(Batch, CellCycleWithGraphFallsBackToTheUserFolderAndCancelClearsIt) {
    CTarlonApp& app = TarlonApp();
    const std::string gone = tmp.file("gone");
    TextCopy(g_ExportAllDir, gone);
    std::string openedIn;
    OnOptions([&openedIn](CBATCHDLG& dlg) {
        dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
        AnswerFileDialog("", &openedIn);
        dlg.ClickButton(CBATCHDLG::IDC_CELL_CYCLE_GRAPH);
        EXPECT_FALSE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_CELL_CYCLE_GRAPH));
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(app.RunBatchOptions());
    EXPECT_EQ(boxes.messages().front().text, gone + " is not accessible. \nswitch to " + g_UserFolder.str());
    EXPECT_EQ(std::filesystem::path(openedIn), std::filesystem::path(g_UserFolder.str()));
    EXPECT_STREQ(g_ExportAllDir, g_UserFolder);
    EXPECT_EQ(app.m_bAutoExport[kAutoExportAll], 0);
}

// The printer button runs Print Setup: the printer chosen is named on the button and its page
// orientation becomes the batch's.
TEST_F(Batch, ThePrinterButtonChoosesThePrinterAndTakesItsOrientation) {
    CTarlonApp& app = TarlonApp();
    app.m_pPrintJob.reset();
    app.m_nOrientation = 2;
    app.m_bAltPrintMethod = 0;
    const std::string pdf = tmp.file("setup.pdf");
    OnOptions([pdf](CBATCHDLG& dlg) {
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_LANDSCAPE));
        // In Print Setup the user prints to a PDF file and turns the page to portrait.
        QTimer::singleShot(0, [pdf] {
            auto* setup = dynamic_cast<CPrintSetupDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(setup, nullptr);
            const auto* printers = qobject_cast<QComboBox*>(setup->GetDlgItem(CPrintSetupDialog::IDC_PRINTER_NAME));
            setup->ChooseListItem(CPrintSetupDialog::IDC_PRINTER_NAME, printers->count() - 1);
            setup->TypeInto(CPrintSetupDialog::IDC_PDF_FILE, QString::fromStdString(pdf));
            setup->ClickButton(CPrintSetupDialog::IDC_PORTRAIT);
            setup->ClickButton(platform::IDOK);
        });
        dlg.ClickButton(CBATCHDLG::IDC_PRINTER);
        EXPECT_EQ(dlg.GetDlgItemText(CBATCHDLG::IDC_PRINTER).toStdString(), "setup.pdf");
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_PORTRAIT));
        EXPECT_FALSE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_LANDSCAPE));
        dlg.ClickButton(CBATCHDLG::IDC_PRINT_GROUP);
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(app.RunBatchOptions());
    EXPECT_EQ(app.m_nOrientation, 1);
    ASSERT_NE(app.m_pPrintJob, nullptr);
    EXPECT_EQ(app.m_pPrintJob->Printer().outputFileName().toStdString(), pdf);
    app.m_pPrintJob.reset();
    app.m_bAutoPrint = 0;
}

// "Alternative Print Method" warns once a run, whether the box is ticked in the dialog or found
// on at OK; a declined warning clears the box and leaves the method off.
TEST_F(Batch, TheAlternativePrintMethodIsWarnedAboutOnceARun) {
    CTarlonApp& app = TarlonApp();
    const std::string warning =
        "You have chosen the alternative print option. Try this option only if your printout didn't look right! "
        "(e.g. shading is not transparent)\nTo proceed with alternative print method, press OK.";
    // Ticked in the dialog: Cancel clears it; ticked again, no second question.
    g_bAltPrintWarned = 0;
    app.m_bAltPrintMethod = 0;
    boxes.Answer(kAnswerCancel);
    std::size_t asked = 0;
    OnOptions([&](CBATCHDLG& dlg) {
        dlg.ClickButton(CBATCHDLG::IDC_PRINT_GROUP);
        dlg.ClickButton(CBATCHDLG::IDC_ALT_PRINT);
        EXPECT_FALSE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_ALT_PRINT));
        asked = boxes.count();
        dlg.ClickButton(CBATCHDLG::IDC_ALT_PRINT);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_ALT_PRINT));
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(app.RunBatchOptions());
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_EQ(boxes.last(), warning);
    EXPECT_EQ(app.m_bAltPrintMethod, 1);

    // Found on at OK in a run not yet warned: asked there; declined, the method stays off.
    g_bAltPrintWarned = 0;
    boxes.Answer(kAnswerCancel);
    OnOptions([](CBATCHDLG& dlg) {
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_ALT_PRINT));
        dlg.ClickButton(CBATCHDLG::IDC_PRINT_GROUP);
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(app.RunBatchOptions());
    EXPECT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.last(), warning);
    EXPECT_EQ(app.m_bAltPrintMethod, 0);
    app.m_bAutoPrint = 0;
}

TEST_F(Batch, TheStatisticsFileChosenInTheOptionsIsTheOneShown) {
    CTarlonApp& app = TarlonApp();
    const std::string chosen = tmp.file("chosen/Results.xls");
    std::filesystem::create_directories(tmp.file("chosen"));
    // The dialog opens on the file the settings name; paths are shown with '/', as written.
    const std::string settingsFile = platform::JoinPath(g_ExportDataDir.str(), app.m_szExportFileName);
    OnOptions([chosen, settingsFile](CBATCHDLG& dlg) {
        EXPECT_EQ(dlg.GetDlgItemText(CBATCHDLG::IDC_EXCEL_TEXT).toStdString(), "Excel Output=" + settingsFile);
        dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
        AnswerFileDialog(chosen);
        dlg.ClickButton(CBATCHDLG::IDC_CURRENT_MODEL);
        EXPECT_EQ(dlg.GetDlgItemText(CBATCHDLG::IDC_EXCEL_TEXT).toStdString(), "Excel Output=" + chosen);
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(app.RunBatchOptions());
    EXPECT_EQ(app.m_strExportExcelPath, chosen);
    EXPECT_STREQ(app.m_szExportFileName, "Results.xls");
    EXPECT_EQ(app.m_bAutoExport[kAutoExportData], 1);
    EXPECT_EQ(g_nExportDataChoice, 1);
}

TEST_F(Batch, ProgressShowsTheFileCountAndTheTimeLeft) {
    g_BatchIndex = 4;
    g_BatchLast = 10;
    g_bAutoAnalysisRunning = 1;
    CBatchProgressDialog* progress = TarlonApp().BatchProgress();
    ASSERT_TRUE(progress->CreateModeless());
    progress->m_fnElapsedMs = [] { return 50000LL; };
    progress->UpdateProgress();
    EXPECT_EQ(progress->TimeText().toStdString(), "Time left to completion : 1 Minutes 0 Seconds. (4/11 processed)");
    EXPECT_EQ(progress->GetProgressPos(CBatchProgressDialog::IDC_FILES_BAR), 4);
    // The line set while the window runs is measured as a template's text is: shown whole, and
    // the window holds it. A long batch's line is longer still.
    g_BatchIndex = 400;
    g_BatchLast = 600;
    progress->m_fnElapsedMs = [] { return 5000000LL; };
    progress->UpdateProgress();
    for (int id : {static_cast<int>(CBatchProgressDialog::IDC_TIME_TEXT), static_cast<int>(CBatchProgressDialog::IDC_MEMORY_TEXT)}) {
        auto* line = qobject_cast<QLabel*>(progress->GetDlgItem(id));
        ASSERT_NE(line, nullptr);
        EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), line->width()) << line->text().toStdString();
        EXPECT_LE(line->geometry().right(), progress->width()) << line->text().toStdString();
    }
    // Cancel asks the batch to stop after the file in hand.
    progress->ClickButton(platform::IDCANCEL);
    EXPECT_EQ(TarlonApp().m_bBatchCancelRequested, 1);
    TarlonApp().DestroyBatchProgress();
    EXPECT_FALSE(progress->HasWindow());
}

TEST_F(Batch, CancelInTheProgressWindowStopsAfterTheFileInHand) {
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) paths.push_back(HistogramOf(testsupport::kSharedDnaFiles[1], tmp.file("c" + std::to_string(i) + ".fcs")));
    ChooseAutoFitWithStatistics();
    // The user presses Cancel while the second file is analysed.
    Shell().runAutoAnalysis = [] {
        TarlonApp().RunAutoAnalysis();
        if (g_BatchIndex == 1) TarlonApp().BatchProgress()->ClickButton(platform::IDCANCEL);
    };
    TarlonApp().OpenSelectedFiles(paths, 4);
    EXPECT_EQ(TarlonApp().m_nBatchMode, 0);
    EXPECT_EQ(ReadStatsRows(stats).size(), 2u);
    EXPECT_EQ(g_BatchIndex, 1);
    EXPECT_TRUE(TarlonApp().m_pMainWnd->isVisible());
}

// ---------------------------------------------------------------------------------------------
// The chosen DNA parameter through list-mode batches
// ---------------------------------------------------------------------------------------------


constexpr const char* kNoChosenHistogram = "The preselected histogram in the batch processing dos not exit!";

// The nine files of the collection with FL2-A chosen for the first (08.328): only `vac`, whose
// parameters are 08.328's, is analysed again, on FL2-A; every other file is named and skipped with
// a row saying so. On both roads of the later files: the hidden Parameter Selection window
// replaying the gating, and the gating taken over without it.
TEST_F(Batch, AMixedListModeBatchAnalysesOnlyTheChosenParameter) {
    const std::vector<std::string> names = {"08.328", "188-15.LMD", "222.LMD", "350.LMD", "734.LMD",
                                            "A01-A01", "A01-A02", "brdu-Data.001", "vac"};
    // The parameter the input engine histogrammed for each file analysed.
    std::map<std::string, std::string> analysedOn;
    Shell().runAutoAnalysis = [&analysedOn] {
        const int slot = cInputDescriptor_Saved.HistParameter;
        analysedOn[std::string(TextView(cDataFileInfo_Saved.DataFileTitle))] =
            slot >= 0 && slot < 40 ? TextView(cInputDescriptor_Saved.ParameterName[slot]) : "?";
        TarlonApp().RunAutoAnalysis();
    };
    for (const bool closeGates : {false, true}) {
        SCOPED_TRACE(closeGates ? "gate windows closed after each file" : "gate windows kept");
        boxes.clear();
        analysedOn.clear();
        const std::string rowsFile = tmp.file(closeGates ? "closed.xls" : "kept.xls");
        OpenWithAutofitMode(kData + "dna", names, 'U', AutoFitRowsTo(rowsFile, closeGates));
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        ASSERT_EQ(g_BatchLast, 8);
        ASSERT_STREQ(g_BatchFileNames[0], "08.328");
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FL2-A")));
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        ASSERT_TRUE(RunToEnd(300));

        const std::vector<StatsRow> rows = ReadStatsRows(rowsFile);
        ASSERT_EQ(rows.size(), names.size()) << boxes.last();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(rows[i].file, names[i]);
            const bool analysed = names[i] == "08.328" || names[i] == "vac";
            if (analysed) {
                // Analysed on FL2-A (named with its long name in vac): 08.328's fit fails on its
                // poor histogram, and its row says so.
                EXPECT_EQ(analysedOn[names[i]].rfind("FL2-A", 0), 0u) << analysedOn[names[i]];
                EXPECT_EQ(rows[i].model.find("Skipped"), std::string::npos);
            } else {
                EXPECT_EQ(analysedOn.count(names[i]), 0u) << analysedOn[names[i]];
                EXPECT_EQ(rows[i].model, "Skipped: no FL2-A");
                EXPECT_TRUE(SaidAbout(boxes, kNoChosenHistogram, names[i])) << boxes.last();
            }
        }
        EXPECT_FALSE(SaidAbout(boxes, kNoChosenHistogram, "vac"));
        EXPECT_EQ(TarlonApp().m_nBatchMode, 0);
        // The run went on without a box per file: one message at its end names the seven skipped
        // files, and the batch log lists them.
        EXPECT_EQ(boxes.count(), 1u) << boxes.last();
        const std::string log = gatingtest::ReadFileBytes(tmp.file("user") + "/Batch.log");
        for (const std::string& name : names) {
            const bool skipped = name != "08.328" && name != "vac";
            EXPECT_EQ(log.find(name + ": " + kNoChosenHistogram) != std::string::npos, skipped) << name << "\n" << log;
        }
    }
}

// Two files of one instrument with FITC-A chosen: both are analysed as before, and nothing is
// said or skipped.
TEST_F(Batch, AListModeBatchOfOneInstrumentAnalysesEveryFile) {
    const std::string rowsFile = tmp.file("same.xls");
    OpenWithAutofitMode(kData + "dna", {"A01-A01", "A01-A02"}, 'U', AutoFitRowsTo(rowsFile, true));
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());
    const std::vector<StatsRow> rows = ReadStatsRows(rowsFile);
    ASSERT_EQ(rows.size(), 2u) << boxes.last();
    EXPECT_EQ(rows[0].file, "A01-A01");
    EXPECT_EQ(rows[1].file, "A01-A02");
    for (const StatsRow& r : rows) EXPECT_EQ(r.model.find("Skipped"), std::string::npos) << r.file;
    EXPECT_FALSE(SaidAbout(boxes, kNoChosenHistogram, "A01-A0")) << boxes.last();
}

// Four list-mode files of one instrument, FL2-A at parameter 2 in each, with the stain typed per
// tube as its long name ("PI", "PI RNase", none, "PI"): every file is analysed on FL2-A, and
// nothing is said or skipped. The long name never decides whether a file has the chosen parameter.
TEST_F(Batch, TheStainTypedPerTubeNeverSkipsAFile) {
    const std::string dir = tmp.file("stains");
    std::filesystem::create_directories(dir);
    std::mt19937 random(7);
    std::normal_distribution<double> g1(200.0, 8.0), g2(400.0, 16.0);
    std::uniform_real_distribution<double> s(200.0, 400.0), fsc(100.0, 900.0), phase(0.0, 1.0);
    std::vector<std::vector<double>> events;
    for (int i = 0; i < 6000; ++i) {
        const double r = phase(random);
        events.push_back({fsc(random), r < 0.6 ? g1(random) : (r < 0.85 ? s(random) : g2(random))});
    }
    const char* const stains[] = {"PI", "PI RNase", nullptr, "PI"};
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        testsupport::FcsLayout shape = testsupport::ListModeSpec(2, 16, 1024, events);
        shape.params[0].name = "FSC-A";
        shape.params[1].name = "FL2-A";
        if (stains[i] != nullptr) shape.keywords.push_back({"$P2S", stains[i]});
        names.push_back("tube" + std::to_string(i + 1));
        testsupport::WriteFcs(dir + "/" + names.back(), shape);
    }
    std::vector<std::string> analysed;
    Shell().runAutoAnalysis = [&analysed] {
        analysed.push_back(std::string(TextView(cDataFileInfo_Saved.DataFileTitle)));
        TarlonApp().RunAutoAnalysis();
    };
    const std::string rowsFile = tmp.file("stains.xls");
    OpenWithAutofitMode(dir, names, 'U', AutoFitRowsTo(rowsFile, true));
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FL2-A-PI")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(analysed, names);
    const std::vector<StatsRow> rows = ReadStatsRows(rowsFile);
    ASSERT_EQ(rows.size(), names.size()) << boxes.last();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].file, names[i]);
        EXPECT_EQ(rows[i].model.find("Skipped"), std::string::npos) << rows[i].model;
    }
    EXPECT_FALSE(SaidAbout(boxes, kNoChosenHistogram, "tube")) << boxes.last();
}

// A later file lacking the parameter a gate of the first file's gating tests gets no analysis:
// it is named, and its row says what it lacks. The first file (A01-A01) is gated on SSC-A, which
// 08.328 has not.
TEST_F(Batch, ALaterFileLackingAGateParameterIsNamedAndSkipped) {
    const std::string dir = tmp.file("gated");
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink(kData + "dna/A01-A01", dir + "/1_A01-A01");
    std::filesystem::create_symlink(kData + "dna/08.328", dir + "/2_08.328");
    std::filesystem::create_symlink(kData + "dna/A01-A02", dir + "/3_A01-A02");
    {
        const std::string rowsFile = tmp.file("gated.xls");
        OpenWithAutofitMode(dir, {"1_A01-A01", "2_08.328", "3_A01-A02"}, 'U', AutoFitRowsTo(rowsFile, false));
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate1P + Slot("SSC-A")));
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        ASSERT_TRUE(RunToEnd());
        const std::vector<StatsRow> rows = ReadStatsRows(rowsFile);
        ASSERT_EQ(rows.size(), 3u) << boxes.last();
        EXPECT_EQ(rows[0].file, "1_A01-A01");
        EXPECT_EQ(rows[1].file, "2_08.328");
        EXPECT_EQ(rows[1].model, "Skipped: no SSC-A");
        EXPECT_TRUE(SaidAbout(boxes, kNoChosenHistogram, "2_08.328")) << boxes.last();
        EXPECT_EQ(rows[2].file, "3_A01-A02");
        EXPECT_EQ(rows[2].model.find("Skipped"), std::string::npos);
    }
}

// After a list-mode batch the windows are the user's again: a window minimised by hand comes
// back with Window, Tile Vertical, whatever the batch's gating left behind.
TEST_F(Batch, TileVerticalAfterAListModeBatchRestoresAMinimisedWindow) {
    OpenWithAutofitMode(kData + "dna", {"A01-A01", "A01-A02"}, 'U', AutoFitRowsTo(tmp.file("rows.xls"), true));
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());

    // The analysis windows of the last file stay; the user minimises one, then tiles.
    ASSERT_GT(Windows(), 0u);
    const QPointer<platform::CChildFrame> window = TarlonApp().m_pMainWnd->Children().front();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_WINDOW_TILE_VERT));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(TarlonApp().m_bLayoutDone, 1);
}

// A batch of two files with two DNA windows each, gated on FSC-A: every row carries its window's
// gate text and its own file's name, whether the options chose the current model (a row a
// window) or all six models (six rows a window), and both choices agree.
TEST_F(Batch, ListModeRowsCarryTheirWindowsGateAndFileTextsForEitherChoice) {
    const std::vector<std::string> names = {"A01-A01", "A01-A02"};
    std::map<int, std::vector<StatsRow>> rowsOf;
    for (const int choice : {CBATCHDLG::IDC_CURRENT_MODEL, CBATCHDLG::IDC_ALL_6_MODELS}) {
        SCOPED_TRACE(choice);
        const std::string rowsFile = tmp.file("choice" + std::to_string(choice) + ".xls");
        OpenWithAutofitMode(kData + "dna", names, 'U', AutoFitRowsTo(rowsFile, false, choice));
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        // The second run starts from the first one's gating, replayed.
        for (const int id : {psel::kGate1P + Slot("FSC-A"), psel::kToDna + Slot("FITC-A"), psel::kToDna + Slot("SSC-A")})
            if (!g_pParamSelDlg->IsDlgButtonChecked(id)) {
                ASSERT_TRUE(g_pParamSelDlg->ClickButton(id));
            }
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        ASSERT_TRUE(RunToEnd());
        // The gate text every DNA window of the batch was given.
        std::vector<std::string> windowGates;
        for (platform::CChildFrame* child : TarlonApp().m_pMainWnd->Children()) {
            auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
            if (doc != nullptr && doc->m_nMode == kModeDnaHistogram) windowGates.push_back(TextView(doc->m_szGateString).data());
        }
        ASSERT_FALSE(windowGates.empty());
        rowsOf[choice] = ReadStatsRows(rowsFile);
        const std::size_t perWindow = choice == CBATCHDLG::IDC_CURRENT_MODEL ? 1 : 6;
        const std::vector<StatsRow>& rows = rowsOf[choice];
        ASSERT_EQ(rows.size(), names.size() * 2 * perWindow) << boxes.last();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].file, names[i / (2 * perWindow)]) << i;
            EXPECT_EQ(rows[i].shortName, names[i / (2 * perWindow)]) << i;
            EXPECT_NE(rows[i].gate.find("FSC-A"), std::string::npos) << i;
            EXPECT_EQ(rows[i].gate, windowGates.front()) << i;
        }
    }
    // Each window's current-model row is one of its six.
    const std::vector<StatsRow>& current = rowsOf[CBATCHDLG::IDC_CURRENT_MODEL];
    const std::vector<StatsRow>& six = rowsOf[CBATCHDLG::IDC_ALL_6_MODELS];
    for (std::size_t w = 0; w < current.size(); ++w) {
        EXPECT_EQ(current[w].gate, six[w * 6].gate);
        EXPECT_EQ(current[w].file, six[w * 6].file);
    }
}

// The Parameter Selection's map of `x` against `y` in gate slot 0, its window active, with a
// quick gate drawn in it (Draw Gate, q, and the double-click that stores it); its document.
CTarlonDoc* QuickGatedMap(int x, int y) {
    if (!g_pParamSelDlg->ChooseListItem(psel::kXParam + 0, x) || !g_pParamSelDlg->ChooseListItem(psel::kYParam + 0, y) ||
        !g_pParamSelDlg->ClickButton(psel::kGate2P + 0) || g_Gate2PFrames[0] == nullptr)
        return nullptr;
    auto* map = dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[0]->GetActiveDocument());
    auto* view = dynamic_cast<CTarlonView*>(g_Gate2PFrames[0]->GetActiveView());
    if (map == nullptr || view == nullptr) return nullptr;
    TarlonApp().m_pMainWnd->MdiArea()->setActiveSubWindow(g_Gate2PFrames[0]);
    view->OnActivateView(true, view, nullptr);
    if (!view->OnCmdMsg(cmd::ID_DRAW_2P_GATE) || !view->OnCmdMsg(cmd::ID_QUICK_GATE)) return nullptr;
    view->OnLButtonDblClk(MK_LBUTTON, QPoint(view->width() / 2, view->height() / 2));
    return map;
}

// The gate text of every DNA page of a list-mode batch gives its own gate: the day starts with the
// brdu file gated by a quick gate in its FSC-H/SSC-H map and a region added there whose statistics
// are exported (they stay in the exchange blocks, gate share and all); then a batch of A01-A01 and
// A01-A02 gated by an FSC-A/SSC-A map with no gate drawn. Every DNA page and row of the batch
// names the map's parameters and gives no share (before, they printed the brdu gate's share).
TEST_F(Batch, EveryDnaPageOfABatchGivesTheShareOfItsOwnGateNotAnEarlierFilesOne) {
    Open(kData + "dna/brdu-Data.001");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    CTarlonDoc* map = QuickGatedMap(Slot("FSC-H"), Slot("SSC-H"));
    ASSERT_NE(map, nullptr) << boxes.last();
    auto* view = dynamic_cast<CTarlonView*>(g_Gate2PFrames[0]->GetActiveView());
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    const float share = map->m_pRegionStats->R2PctTot[0];
    ASSERT_GT(share, 0.0f);
    ASSERT_LT(share, 100.0f);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FL3-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    ASSERT_NE(Active(), nullptr) << boxes.last();
    ASSERT_NE(std::string(TextView(Active()->m_szGateString)).find('%'), std::string::npos);

    // Add 2P Region in the brdu map, and its statistics exported from the map's window.
    ASSERT_NE(g_Gate2PFrames[0], nullptr);
    frame.MdiArea()->setActiveSubWindow(g_Gate2PFrames[0]);
    view->OnActivateView(true, view, nullptr);
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_ADD_2P_REGION));
    const int w = view->width(), h = view->height();
    gatingtest::ClickPolygon(*view, {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(3 * w / 4, 3 * h / 4)});
    ASSERT_GE(map->m_pRegionStats->R2Count[1], 0) << boxes.last();
    const std::string regionFile = tmp.file("r2p.xls");
    const auto keptChooser = TheViewHooks().chooseStatsFile;
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) { return regionFile; };
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.QueryCommandState(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT).enabled);
    ASSERT_TRUE(frame.RunCommand(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT));
    TheViewHooks().chooseStatsFile = keptChooser;
    ASSERT_TRUE(std::filesystem::exists(regionFile));

    // The batch: the map of FSC-A against SSC-A, no gate drawn in it, FITC-A to DNA.
    const std::string rowsFile = tmp.file("rows.xls");
    OpenWithAutofitMode(kData + "dna", {"A01-A01", "A01-A02"}, 'U', AutoFitRowsTo(rowsFile, false));
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    if (g_pParamSelDlg->IsDlgButtonChecked(psel::kGate2P + 0)) {
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate2P + 0));
    }
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kXParam + 0, Slot("FSC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kYParam + 0, Slot("SSC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate2P + 0));
    ASSERT_NE(g_Gate2PFrames[0], nullptr) << boxes.last();
    if (!g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + Slot("FITC-A"))) {
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    }
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());
    const std::map<std::string, std::vector<CTarlonDoc*>> windows = AnalysisWindowsByFile();
    ASSERT_FALSE(windows.empty()) << boxes.last();
    for (const auto& [file, docs] : windows) {
        if (file.rfind("A01", 0) != 0) continue;
        for (const CTarlonDoc* doc : docs) EXPECT_EQ(std::string(TextView(doc->m_szGateString)), "/FSC-A&SSC-A") << file;
    }
    const std::vector<StatsRow> rows = ReadStatsRows(rowsFile);
    ASSERT_EQ(rows.size(), 2u) << boxes.last();
    for (const StatsRow& row : rows) EXPECT_EQ(row.gate, "/FSC-A&SSC-A") << row.file;
}

// A list-mode batch gated by a quick gate in its FSC-A/SSC-A map, its gate windows closed after
// each file: the first file's page gives its map's share; the later file, gated with no window
// that counted its gate, names the gate with no share (before, it printed the first file's).
TEST_F(Batch, ALaterFileGatedWithoutItsWindowGivesNoShareOfTheFirstFilesGate) {
    OpenWithAutofitMode(kData + "dna", {"A01-A01", "A01-A02"}, 'U', AutoFitRowsTo(tmp.file("rows.xls"), true));
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    const CTarlonDoc* map = QuickGatedMap(Slot("FSC-A"), Slot("SSC-A"));
    ASSERT_NE(map, nullptr) << boxes.last();
    const float share = map->m_pRegionStats->R2PctTot[0];
    ASSERT_GT(share, 0.0f);
    ASSERT_LT(share, 100.0f);
    char shareText[32];
    std::snprintf(shareText, sizeof shareText, "(%7.2f%%)", static_cast<double>(share));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());
    const std::map<std::string, std::vector<CTarlonDoc*>> windows = AnalysisWindowsByFile();
    ASSERT_EQ(windows.count("A01-A01"), 1u) << boxes.last();
    ASSERT_EQ(windows.count("A01-A02"), 1u) << boxes.last();
    for (const CTarlonDoc* doc : windows.at("A01-A01"))
        EXPECT_EQ(std::string(TextView(doc->m_szGateString)), std::string("/FSC-A&SSC-A") + shareText);
    for (const CTarlonDoc* doc : windows.at("A01-A02")) EXPECT_EQ(std::string(TextView(doc->m_szGateString)), "/FSC-A&SSC-A");
}

// A rectangle gate drawn in the FSC-A/SSC-A map, with a 2P region added there, gates a list-mode
// batch whose gate windows stay: every file is gated by the rectangle its window draws, its DNA
// histogram holds exactly the events the window counts in the gate, and "Last.Pro" keeps the
// rectangle (before, each later file moved the vertex before the last after its peak: the
// histogram held the events of the moved gate and "Last.Pro" kept it).
TEST_F(Batch, ABatchGatesEveryFileWithTheRectangleItsWindowDrawsAndKeepsIt) {
    std::filesystem::create_directories(tmp.file("lm"));
    for (const char* n : {"A01-A01", "A01-A02"}) std::filesystem::copy_file(kData + "dna/" + n, tmp.file("lm/") + n);
    // The second file again, as a third sample of the same tube.
    std::filesystem::copy_file(kData + "dna/A01-A02", tmp.file("lm/A01-A03"));
    OpenWithAutofitMode(tmp.file("lm"), {"A01-A01", "A01-A02", "A01-A03"}, 'U', AutoFitRowsTo(tmp.file("rows.xls"), false));
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kXParam + 0, Slot("FSC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kYParam + 0, Slot("SSC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate2P + 0));
    ASSERT_NE(g_Gate2PFrames[0], nullptr) << boxes.last();
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    auto* view = dynamic_cast<CTarlonView*>(g_Gate2PFrames[0]->GetActiveView());
    ASSERT_NE(view, nullptr);
    frame.MdiArea()->setActiveSubWindow(g_Gate2PFrames[0]);
    view->OnActivateView(true, view, nullptr);
    const int w = view->width(), h = view->height();
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_DRAW_2P_GATE));
    gatingtest::ClickPolygon(*view, {QPoint(w / 5, h / 5), QPoint(4 * w / 5, h / 5), QPoint(4 * w / 5, 4 * h / 5),
                                     QPoint(w / 5, 4 * h / 5)});
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_ADD_2P_REGION));
    gatingtest::ClickPolygon(*view, {QPoint(w / 3, h / 3), QPoint(2 * w / 3, h / 3), QPoint(2 * w / 3, 2 * h / 3)});
    const VtxStr drawn = g_GatingBlock.twoP[0].polygon;
    ASSERT_GE(drawn.K_Vtxs, 4) << boxes.last();
    ASSERT_GE(dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[0]->GetActiveDocument())->m_pRegionStats->R2Count[1], 0) << boxes.last();
    const auto sameGate = [&drawn](const VtxStr& gate) {
        if (gate.K_Vtxs != drawn.K_Vtxs) return false;
        for (int i = 1; i <= drawn.K_Vtxs; ++i)
            if (gate.X(i) != drawn.X(i) || gate.Y(i) != drawn.Y(i)) return false;
        return true;
    };
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());
    const std::map<std::string, std::vector<CTarlonDoc*>> windows = AnalysisWindowsByFile();
    ASSERT_EQ(windows.size(), 3u) << boxes.last();
    // The map of the last file, as its window shows it.
    ASSERT_NE(g_Gate2PFrames[0], nullptr);
    const auto* map = dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[0]->GetActiveDocument());
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(sameGate(g_GatingBlock.twoP[0].polygon));
    EXPECT_TRUE(sameGate(map->m_pRegionPolygons->cVTXSTR));
    const CTarlonDoc* last = windows.at("A01-A03").front();
    double held = 0.0;
    for (int i = 1; i <= kChannels; ++i) held += last->m_pHistData->InputHistogram(i);
    EXPECT_EQ(static_cast<int>(held), map->m_pRegionStats->R2Count[0]);
    // The user's set-up, as saved.
    const std::string saved = testsupport::ReadFileBytes(platform::JoinPath(g_ProtocolDir, "Last.Pro"));
    const ProtocolDecoded decoded = DecodeProtocol(reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
    ASSERT_EQ(decoded.fault, ProtocolFault::None) << decoded.why;
    EXPECT_TRUE(sameGate(decoded.image.gating.twoP[0].polygon));
}

// The "Whole Fit" column of a curves file, channel by channel.
std::vector<double> WholeFitOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<double> out;
    bool inCurves = false;
    int rangeRows = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Raw Data\t", 0) == 0) {
            inCurves = true;
            continue;
        }
        if (!inCurves) continue;
        if (rangeRows < 2) {
            ++rangeRows;
            continue;
        }
        const std::vector<std::string> cells = SplitTabs(line);
        if (cells.size() >= 14) out.push_back(std::atof(cells[1].c_str()));
    }
    return out;
}

// Batch Fitting Options with "Current Model" and "Cell Cycle + Graph": each file gives one row in
// the statistics file, the choice is still "Current Model" in the next options and on the next
// day, and each file's curves file comes from its own fit, whatever its place in the batch
// (before, every file after the first gave six rows, the options came back on "All 6 Models",
// kept in the settings, and the later curves files carried another model's whole fit).
TEST_F(Batch, CurrentModelWithCellCycleAndGraphWritesOneRowPerFileAndKeepsTheChoice) {
    const std::vector<std::string> paths = SharedHistograms(4);
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(std::filesystem::path(p).filename().string());
    const std::vector<std::string> reversed(names.rbegin(), names.rend());
    // What the options show: the two statistics choices and "Cell Cycle + Graph" (Analyze, Batch).
    const auto shownChoice = [&] {
        return OptionsShown({CBATCHDLG::IDC_CURRENT_MODEL, CBATCHDLG::IDC_ALL_6_MODELS, CBATCHDLG::IDC_CELL_CYCLE_GRAPH});
    };
    // Each choice, with the curves of every file in a folder of its own.
    for (const int choice : {CBATCHDLG::IDC_ALL_6_MODELS, CBATCHDLG::IDC_CURRENT_MODEL}) {
        SCOPED_TRACE(choice);
        const std::size_t perFile = choice == CBATCHDLG::IDC_CURRENT_MODEL ? 1 : 6;
        const std::string all = tmp.file("all" + std::to_string(choice));
        const std::string rowsFile = tmp.file("rows" + std::to_string(choice) + ".xls");
        std::filesystem::create_directories(all);
        OpenWithAutofitMode(tmp.file("dna"), names, 'U', [&](CBATCHDLG& dlg) {
            dlg.ClickButton(CBATCHDLG::IDC_AUTO_DETECT);
            if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_EXCEL_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
            if (TarlonApp().m_bAutoExport[kAutoExportData]) dlg.ClickButton(choice);
            AnswerFileDialog(rowsFile);
            dlg.ClickButton(choice);
            if (dlg.IsDlgButtonChecked(CBATCHDLG::IDC_CELL_CYCLE_GRAPH)) dlg.ClickButton(CBATCHDLG::IDC_CELL_CYCLE_GRAPH);
            AnswerFileDialog(all + "/To be generated by computer..xls");
            dlg.ClickButton(CBATCHDLG::IDC_CELL_CYCLE_GRAPH);
            dlg.ClickButton(platform::IDOK);
        });
        ASSERT_TRUE(RunToEnd());
        const std::vector<StatsRow> rows = ReadStatsRows(rowsFile);
        ASSERT_EQ(rows.size(), perFile * names.size()) << boxes.last();
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].file, names[i / perFile]) << i;
        const std::vector<int> shown = shownChoice();
        EXPECT_EQ(shown, std::vector<int>({perFile == 1 ? 1 : 0, perFile == 6 ? 1 : 0, 1}));

        // One curves file per file, each from its own fit: the same files in the other order
        // give the same "Whole Fit" (a file given another fit's gives another).
        OpenWithAutofitMode(tmp.file("dna"), reversed, 'U', [](CBATCHDLG& dlg) { dlg.ClickButton(platform::IDOK); });
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(ReadStatsRows(rowsFile).size(), 2 * perFile * names.size());
        for (const std::string& n : names) {
            const std::vector<double> first = WholeFitOf(all + "/" + n + ".All.XLS");
            const std::vector<double> again = WholeFitOf(all + "/" + n + ".0.All.XLS");
            ASSERT_EQ(first.size(), 256u) << n;
            ASSERT_EQ(again.size(), 256u) << n;
            double worst = 0.0, fitted = 0.0;
            for (std::size_t i = 0; i < first.size(); ++i) {
                worst = std::max(worst, std::fabs(first[i] - again[i]));
                fitted += first[i];
            }
            EXPECT_GT(fitted, 0.0) << n;
            EXPECT_LT(worst, 0.01) << n;
        }
    }
    // The next day the last choice holds.
    g_bSuppressSavePrompt = 1;
    RestartProgram();
    EXPECT_NE(testsupport::ReadFileBytes(tmp.file("user") + "/Tarlon.ini").find("\r\nExport_Data_Choice=1\r\n"), std::string::npos);
    EXPECT_EQ(shownChoice(), std::vector<int>({1, 0, 1}));
}

// "Save Tarlon Document" in a batch: every file's document is saved under the name proposed for
// it, with no dialog (before, the save dialog stopped the batch at every file); a name taken by a
// file from before gets the next free one and that file is left as it was; a save that fails is
// said once in the batch's end message and in Batch.log, and the batch goes on.
TEST_F(Batch, SaveTarlonDocumentSavesEveryFileWithoutADialogAndNeverOverAFile) {
    const std::vector<std::string> paths = SharedHistograms(3);
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(std::filesystem::path(p).filename().string());
    // A document from before holds the first file's name.
    const std::string taken = trln + "/" + names[0] + ".Trln";
    testsupport::WriteFileBytes(taken, "kept");
    // Any document name dialog is counted and cancelled: in a batch there should be none.
    int dialogs = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&dialogs] {
        if (auto* dlg = dynamic_cast<CExportTrlnDlg*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dlg->reject();
        }
    });
    watcher.start(10);
    const auto run = [&](const std::string& rowsFile) {
        OpenWithAutofitMode(tmp.file("dna"), names, 'U', [this, rowsFile](CBATCHDLG& dlg) {
            if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_SAVE_TRLN)) {
                AnswerFileDialog(trln + "/To be generated by computer..trln");
                dlg.ClickButton(CBATCHDLG::IDC_SAVE_TRLN);
            }
            AutoFitRowsTo(rowsFile, false)(dlg);
        });
    };
    run(tmp.file("rows1.xls"));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(testsupport::ReadFileBytes(taken), "kept");
    for (const std::string& n : names) {
        const std::string saved = n == names[0] ? trln + "/" + n + ".0.Trln" : trln + "/" + n + ".Trln";
        EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    // The same batch again, its documents' writes failing: said once at the end and logged.
    DocumentFileWriter& step = DocumentFileWriteStep();
    const DocumentFileWriter keptStep = step;
    step = [](const std::string&, const std::string&, std::string* error) {
        *error = "No space left on device";
        return false;
    };
    run(tmp.file("rows2.xls"));
    ASSERT_TRUE(RunToEnd());
    step = keptStep;
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(ReadStatsRows(tmp.file("rows2.xls")).size(), names.size());
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_NE(boxes.last().find("Failed to save document."), std::string::npos) << boxes.last();
    std::size_t logged = 0;
    for (const std::string& line : BatchLogLines()) logged += line.find("Failed to save document.") != std::string::npos;
    EXPECT_EQ(logged, names.size());
}

// A batch saving documents, pictures and curves files where the first file's document name is
// taken by a document from before: that file's document takes the next free name, and its picture
// and curves file are named as every other file's are, from the data file's name (before, the
// document's number came into them: "<name>.0.0.JPG" and "<name>.0.All.XLS" beside the other
// files' "<name>.0.JPG" and "<name>.All.XLS").
TEST_F(Batch, ATakenDocumentNameKeepsOneNamingSchemeForTheBatchsOutputs) {
    const std::vector<std::string> paths = SharedHistograms(3);
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(std::filesystem::path(p).filename().string());
    const std::string pictures = tmp.file("pictures");
    const std::string all = tmp.file("all");
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(all);
    testsupport::WriteFileBytes(trln + "/" + names[0] + ".Trln", "kept");
    OpenWithAutofitMode(tmp.file("dna"), names, 'U', [&](CBATCHDLG& dlg) {
        if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_SAVE_TRLN)) {
            AnswerFileDialog(trln + "/To be generated by computer..trln");
            dlg.ClickButton(CBATCHDLG::IDC_SAVE_TRLN);
        }
        if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_EXCEL_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
        if (dlg.IsDlgButtonChecked(CBATCHDLG::IDC_CELL_CYCLE_GRAPH)) dlg.ClickButton(CBATCHDLG::IDC_CELL_CYCLE_GRAPH);
        AnswerFileDialog(all + "/To be generated by computer..xls");
        dlg.ClickButton(CBATCHDLG::IDC_CELL_CYCLE_GRAPH);
        if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_PICTURE_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_PICTURE_GROUP);
        if (dlg.IsDlgButtonChecked(CBATCHDLG::IDC_PICTURE_1X)) dlg.ClickButton(CBATCHDLG::IDC_PICTURE_1X);
        AnswerFileDialog(pictures + "/To be generated by computer..png");
        dlg.ClickButton(CBATCHDLG::IDC_PICTURE_1X);
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(testsupport::ReadFileBytes(trln + "/" + names[0] + ".Trln"), "kept");
    const auto listed = [](const std::string& folder) {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(folder)) found.insert(e.path().filename().string());
        return found;
    };
    std::set<std::string> documents{names[0] + ".Trln"}, curves, pictureFiles;
    for (const std::string& n : names) {
        documents.insert(n == names[0] ? n + ".0.Trln" : n + ".Trln");
        curves.insert(n + ".All.XLS");
        pictureFiles.insert(n + ".0.PNG");
        pictureFiles.insert(n + ".0.DB1");
    }
    EXPECT_EQ(listed(trln), documents);
    EXPECT_EQ(listed(all), curves);
    EXPECT_EQ(listed(pictures), pictureFiles);
}

// "1X Picture" of "Save Picture" is kept as the other outputs are: ticked and OK, the next
// Batch Fitting Options show it ticked, its OK keeps writing a picture per file, and so on the
// next day (before, every opening of the options cleared it).
TEST_F(Batch, TheBatchOptionsKeepSavePictureAsTheOtherOutputs) {
    const std::vector<std::string> paths = SharedHistograms(1);
    const std::string names = std::filesystem::path(paths[0]).filename().string();
    const std::string pictures = tmp.file("pictures");
    std::filesystem::create_directories(pictures);
    OpenWithAutofitMode(tmp.file("dna"), {names}, 'U', [&](CBATCHDLG& dlg) {
        if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_PICTURE_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_PICTURE_GROUP);
        AnswerFileDialog(pictures + "/To be generated by computer..png");
        dlg.ClickButton(CBATCHDLG::IDC_PICTURE_1X);
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(TarlonApp().m_bAutoExport[kAutoExportPicture], 1);
    // The options again (Analyze, Batch): shown ticked, and still on after the opening.
    const auto optionsShowPicture = [&] { return OptionsShown({CBATCHDLG::IDC_PICTURE_GROUP, CBATCHDLG::IDC_PICTURE_1X}); };
    EXPECT_EQ(optionsShowPicture(), std::vector<int>({1, 1}));
    EXPECT_EQ(TarlonApp().m_bAutoExport[kAutoExportPicture], 1);
    g_bSuppressSavePrompt = 1;
    RestartProgram();
    EXPECT_NE(testsupport::ReadFileBytes(tmp.file("user") + "/Tarlon.ini").find("\r\nautoexportpicture=Y\r\n"), std::string::npos);
    EXPECT_EQ(optionsShowPicture(), std::vector<int>({1, 1}));
}

// Paint events of a window and of every control in it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) {
        window->installEventFilter(this);
        for (QWidget* w : window->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The progress window moves while a file's confidence models are fitted, not only between files,
// but it is painted at most every 200 ms: each paint holds up the fits. On a clock that moves 250
// ms between readings it is painted before every model; on one that stands still, not at all
// during the middle file (the first file painted it). And the host's data object tells the batch
// that was chosen and that its run started.
TEST_F(Batch, TheProgressWindowMovesDuringTheFitsAtMostEvery200MsAndTheHostSeesTheBatch) {
    std::memset(DataObjectRecord, 0, sizeof DataObjectRecord);
    const std::vector<std::string> paths = SharedHistograms(3);
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(std::filesystem::path(p).filename().string());
    CBatchProgressDialog* progress = TarlonApp().BatchProgress();
    long long now = 0, step = 0;
    progress->m_fnElapsedMs = [&] { return now += step; };
    std::unique_ptr<PaintCounter> counter;
    const auto middleFilePaints = [&](long long clockStep, const std::string& rows) {
        step = clockStep;
        int during = -1;
        Shell().runAutoAnalysis = [&] {
            if (g_BatchIndex == 1 && progress->HasWindow()) counter = std::make_unique<PaintCounter>(progress);
            const int before = counter ? counter->paints : 0;
            TarlonApp().RunAutoAnalysis();
            if (g_BatchIndex == 1 && counter) during = counter->paints - before;
        };
        OpenWithAutofitMode(tmp.file("dna"), names, 'U', AutoFitRowsTo(rows, false));
        EXPECT_TRUE(RunToEnd());
        counter.reset();
        return during;
    };
    // Once for the file, and before each of the confidence models 2 to 6.
    EXPECT_GE(middleFilePaints(250, stats), 6);
    EXPECT_EQ(middleFilePaints(0, tmp.file("still.xls")), 0);

    // What the host reads: the automatic model (7), batch mode 1 as chosen, and the run started.
    CDataObjectClassFactory factory([] {});
    CDataObject* object = nullptr;
    ASSERT_EQ(factory.CreateInstance(false, IID_IDataObject, &object), S_OK);
    StgMedium medium;
    ASSERT_EQ(object->GetData({1, DVASPECT_CONTENT, TYMED_HGLOBAL}, medium), S_OK);
    const auto field = [&medium](std::size_t offset) {
        int32_t v = 0;
        std::memcpy(&v, medium.block->data() + offset, sizeof v);
        return v;
    };
    EXPECT_EQ(field(kRecordDisplayedModel), 7);
    EXPECT_EQ(field(kRecordBatchMode), 1);
    EXPECT_EQ(field(kRecordBatchRunning), 1);
    object->Release();
}

// Watch mode as a user runs it: a list-mode file opened with "Future mode Autofit", its gating
// chosen, then the instrument writes the next file into the folder. The idle timer opens it,
// analyses it with the same gating, and its window stays.
class Watching : public Batch {
protected:
    // The instrument's first file (A01-A01, written a minute ago) in a fresh folder, opened with
    // "Future mode Autofit" and FITC-A chosen: the folder is watched.
    void StartWatching(const std::string& dir) {
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(kData + "dna/A01-A01", dir + "/yeastW_01");
        utimbuf past{};
        past.actime = past.modtime = std::time(nullptr) - 60;
        ASSERT_EQ(::utime((dir + "/yeastW_01").c_str(), &past), 0);
        OpenWithAutofitMode(dir, {"yeastW_01"}, 'F', [](CBATCHDLG& dlg) { dlg.ClickButton(platform::IDOK); });
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        Settle();
        ASSERT_EQ(g_bWatchMode, 1);
    }
};

TEST_F(Watching, TheIdleTimerTakesTheNextListModeFile) {
    const std::string dir = tmp.file("watched");
    ASSERT_NO_FATAL_FAILURE(StartWatching(dir));
    const auto analysed = [](const std::string& file) {
        for (platform::CChildFrame* child : TarlonApp().m_pMainWnd->Children()) {
            auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
            if (doc != nullptr && doc->m_nMode == kModeDnaHistogram &&
                TextView(doc->m_pDataFileInfo->DataFileTitle) == file && doc->m_pStates->states == 8001)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(analysed("yeastW_01"));

    std::filesystem::copy_file(kData + "dna/A01-A02", dir + "/yeastW_02");
    QElapsedTimer clock;
    clock.start();
    while (!analysed("yeastW_02") && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(analysed("yeastW_02")) << boxes.last();
    // Further idle passes find nothing newer and leave the window as it is.
    clock.restart();
    while (clock.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(analysed("yeastW_02"));
    EXPECT_STREQ(g_BatchFileNames[g_BatchIndex], "yeastW_02");

    // File, Open leaves watch mode: the dialog shows no autofit mode, and a file written now is
    // not taken any more.
    bool modeShown = true;
    QTimer::singleShot(0, [&modeShown] {
        auto* dialog = dynamic_cast<CSpecialFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        modeShown = dialog->Panel()->UserButton()->isChecked() || dialog->Panel()->FutureButton()->isChecked();
        QMetaObject::invokeMethod(dialog, "reject");
    });
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_FILE_OPEN_BATCH));
    EXPECT_FALSE(modeShown);
    EXPECT_EQ(g_bWatchMode, 0);
    EXPECT_EQ(g_nAutofitMode, 0);
    std::filesystem::copy_file(kData + "dna/A01-A01", dir + "/yeastW_03");
    clock.restart();
    while (clock.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_STREQ(g_BatchFileNames[g_BatchIndex], "yeastW_02");
}

// Watch mode with a current-model row per file: the instrument writes a file the reader refuses,
// then a good one. The refused file is passed over without a click, with the reader's words in
// the batch log and its "Skipped:" row, and the watch goes on to the next file; written again, the
// refused file is read again. Leaving watch mode names the refused file once.
TEST_F(Watching, ARefusedFileIsLoggedAndTheWatchGoesOn) {
    const std::string dir = tmp.file("watched");
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(kData + "dna/A01-A01", dir + "/yeastW_01");
    const auto writtenAgo = [&dir](const std::string& name, long seconds) {
        utimbuf t{};
        t.actime = t.modtime = std::time(nullptr) - seconds;
        ASSERT_EQ(::utime((dir + "/" + name).c_str(), &t), 0);
    };
    writtenAgo("yeastW_01", 60);
    EngineMessagesShown shown;
    OpenWithAutofitMode(dir, {"yeastW_01"}, 'F', AutoFitRowsTo(stats, false));
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    ASSERT_EQ(g_bWatchMode, 1);
    boxes.clear();

    WriteUnknownModeFile(dir + "/yeastW_02");
    writtenAgo("yeastW_02", 30);
    ASSERT_TRUE(WaitUntil([] { return g_BatchIndex >= 1 && std::strcmp(g_BatchFileNames[g_BatchIndex], "yeastW_02") == 0; }));
    Settle();
    std::filesystem::copy_file(kData + "dna/A01-A02", dir + "/yeastW_03");
    ASSERT_TRUE(WaitUntil([] {
        const CTarlonDoc* doc = TarlonApp().ActiveDocument();
        return doc != nullptr && TextView(doc->m_pDataFileInfo->DataFileTitle) == "yeastW_03" && doc->m_pStates->states == 8001;
    })) << boxes.last();
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    const std::string words = "Error finding Mode Type in cReadText of " + dir + "/yeastW_02";
    const std::vector<std::string> log = BatchLogLines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "yeastW_02: " + words);
    EXPECT_EQ(log[2], "yeastW_02: watch mode reads it again when it changes");
    // The refused file written again, whole this time: it is read and analysed after all.
    std::filesystem::copy_file(kData + "dna/A01-A01", dir + "/yeastW_02", std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(WaitUntil([] {
        const CTarlonDoc* doc = TarlonApp().ActiveDocument();
        return doc != nullptr && TextView(doc->m_pDataFileInfo->DataFileTitle) == "yeastW_02" && doc->m_pStates->states == 8001;
    })) << boxes.last();
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    const std::vector<StatsRow> rows = ReadStatsRows(stats);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].file, "yeastW_01");
    EXPECT_EQ(rows[1].file, "yeastW_02");
    EXPECT_EQ(rows[1].model, "Skipped: " + words);
    EXPECT_EQ(rows[2].file, "yeastW_03");
    EXPECT_EQ(rows[3].file, "yeastW_02");
    EXPECT_FALSE(rows[0].model.empty());
    EXPECT_EQ(rows[0].model.rfind("Skipped", 0), std::string::npos);
    EXPECT_EQ(rows[2].model, rows[0].model);  // analysed as the first file was
    EXPECT_EQ(rows[3].model, rows[0].model);

    // The log says it was read again and analysed.
    const std::vector<std::string> after = BatchLogLines();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[3], "yeastW_02: changed since it was refused: watch mode reads it again");
    EXPECT_EQ(after[4], "yeastW_02: analysed");

    // A file the instrument never completes.
    const std::string bytes = testsupport::ReadFileBytes(kData + "dna/A01-A01");
    testsupport::WriteFileBytes(dir + "/yeastW_04", bytes.substr(0, 5000));
    const std::string incomplete = "yeastW_04: incomplete (5000 of " + std::to_string(bytes.size()) +
                                   " bytes there) when watch mode ended: not analysed";

    // File, Open ends the watch: the refused file is named as analysed after all, not as skipped;
    // the incomplete one as not analysed, in the message and the log.
    QTimer::singleShot(0, [] { QMetaObject::invokeMethod(QApplication::activeModalWidget(), "reject"); });
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_FILE_OPEN_BATCH));
    EXPECT_EQ(g_bWatchMode, 0);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().find(words), std::string::npos) << boxes.last();
    EXPECT_EQ(boxes.last().rfind("1 file was skipped:\n" + incomplete + "\n1 file was analysed once whole or written again: yeastW_02.\n", 0),
              0u)
        << boxes.last();
    EXPECT_EQ(BatchLogLines().back(), incomplete);
}

// An analysis with unsaved work open before the watch: when the watch is about to close every
// window for its next file, the analysis is asked about first; kept (Cancel), it stays with its
// work and the watch ends.
TEST_F(Watching, UnsavedWorkIsAskedAboutBeforeItsWindowCloses) {
    const std::string earlier = HistogramOf(testsupport::kSharedDnaFiles[1], tmp.file("earlier.fcs"));
    Open(earlier);
    ASSERT_NE(Active(), nullptr) << boxes.last();
    const QPointer<platform::CChildFrame> kept = TarlonApp().m_pMainWnd->MDIGetActive();
    Active()->SetModifiedFlag(true);
    const std::string title = Active()->GetTitle();

    const std::string dir = tmp.file("watched");
    ASSERT_NO_FATAL_FAILURE(StartWatching(dir));
    ASSERT_FALSE(kept.isNull());

    boxes.clear();
    boxes.Answer(kAnswerCancel);
    std::filesystem::copy_file(kData + "dna/A01-A02", dir + "/yeastW_02");
    QElapsedTimer clock;
    clock.start();
    while (g_bWatchMode && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle();
    EXPECT_EQ(boxes.messages().empty() ? std::string() : boxes.messages().front().text, "Save changes to " + title + "?");
    ASSERT_FALSE(kept.isNull());
    auto* doc = dynamic_cast<CTarlonDoc*>(kept->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(g_bWatchMode, 0);
}

// The instrument's files as they come in a lab: a copy that keeps the instrument's time (cp -p,
// rsync -t: hours before the watched file), two files written within one second, and a file
// written in two parts with a pause between. Each is analysed once, in the order it came and only
// when whole: one fitted row each, none skipped, nothing said.
TEST_F(Watching, EveryFileThatArrivesIsAnalysedOnceWhenWholeWhateverItsTime) {
    const std::string dir = tmp.file("watched");
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(kData + "dna/A01-A01", dir + "/yeastW_01");
    const auto writtenAt = [&dir](const std::string& name, std::time_t when) {
        utimbuf t{};
        t.actime = t.modtime = when;
        ASSERT_EQ(::utime((dir + "/" + name).c_str(), &t), 0);
    };
    const std::time_t now = std::time(nullptr);
    writtenAt("yeastW_01", now - 60);
    OpenWithAutofitMode(dir, {"yeastW_01"}, 'F', AutoFitRowsTo(stats, false));
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    ASSERT_EQ(g_bWatchMode, 1);
    const auto rowsReach = [this](std::size_t n) {
        return WaitUntil([this, n] { return ReadStatsRows(stats).size() >= n; }, 30000);
    };
    ASSERT_TRUE(rowsReach(1));

    std::filesystem::copy_file(kData + "dna/A01-A02", dir + "/yeastW_02");
    writtenAt("yeastW_02", now - 7200);
    EXPECT_TRUE(rowsReach(2)) << "a copy that kept its time was not analysed";

    std::filesystem::copy_file(kData + "dna/A01-A01", dir + "/yeastW_03");
    std::filesystem::copy_file(kData + "dna/A01-A02", dir + "/yeastW_04");
    writtenAt("yeastW_03", now);
    writtenAt("yeastW_04", now);
    EXPECT_TRUE(rowsReach(4)) << "the second of two files of one second was not analysed";

    const std::string bytes = testsupport::ReadFileBytes(kData + "dna/A01-A02");
    testsupport::WriteFileBytes(dir + "/yeastW_05", bytes.substr(0, bytes.size() / 2));
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 2500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    {
        std::ofstream rest(dir + "/yeastW_05", std::ios::binary | std::ios::app);
        rest << bytes.substr(bytes.size() / 2);
    }
    EXPECT_TRUE(rowsReach(5));
    // Nothing more comes.
    pause.restart();
    while (pause.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const std::vector<StatsRow> rows = ReadStatsRows(stats);
    std::vector<std::string> files;
    for (const StatsRow& r : rows) {
        files.push_back(r.file);
        EXPECT_EQ(r.model.rfind("Skipped", 0), std::string::npos) << r.file << ": " << r.model;
    }
    EXPECT_EQ(files, std::vector<std::string>({"yeastW_01", "yeastW_02", "yeastW_03", "yeastW_04", "yeastW_05"}));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(BatchLogLines().size(), 0u);
}

// Watch mode with every output a lab ticks: a row per file, "Save Picture" (1X Picture) and
// "Save Tarlon Document". The instrument's first file is opened with "Future mode Autofit".
class WatchingWithOutputs : public Watching {
protected:
    void SetUp() override {
        Watching::SetUp();
        dir = tmp.file("watched");
        pictures = tmp.file("pictures");
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(pictures);
        // Any dialog that opens while the watch runs is counted and cancelled: nothing should ask.
        QObject::connect(&dialogWatch, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !started || modal == usersOwn) return;
            ++dialogs;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        dialogWatch.start(10);
    }

    // The first file (A01-A01, written a minute ago) opened; the options as a user ticks them.
    void StartWatchingWithOutputs() {
        std::filesystem::copy_file(kData + "dna/A01-A01", dir + "/yeastW_00");
        utimbuf past{};
        past.actime = past.modtime = std::time(nullptr) - 60;
        ASSERT_EQ(::utime((dir + "/yeastW_00").c_str(), &past), 0);
        const std::string pictureName = pictures + "/To be generated by computer..png";
        const std::string trlnName = trln + "/To be generated by computer..trln";
        OpenWithAutofitMode(dir, {"yeastW_00"}, 'F',
                            AutoFitRowsTo(stats, false, CBATCHDLG::IDC_CURRENT_MODEL, [pictureName, trlnName] {
                                auto* dlg = dynamic_cast<CBATCHDLG*>(QApplication::activeModalWidget());
                                ASSERT_NE(dlg, nullptr);
                                if (!dlg->IsDlgButtonChecked(CBATCHDLG::IDC_PICTURE_GROUP))
                                    dlg->ClickButton(CBATCHDLG::IDC_PICTURE_GROUP);
                                if (!dlg->IsDlgButtonChecked(CBATCHDLG::IDC_PICTURE_1X)) {
                                    AnswerFileDialog(pictureName);
                                    dlg->ClickButton(CBATCHDLG::IDC_PICTURE_1X);
                                }
                                if (!dlg->IsDlgButtonChecked(CBATCHDLG::IDC_SAVE_TRLN)) {
                                    AnswerFileDialog(trlnName);
                                    dlg->ClickButton(CBATCHDLG::IDC_SAVE_TRLN);
                                }
                            }));
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        Settle();
        ASSERT_EQ(g_bWatchMode, 1);
        ASSERT_EQ(TarlonApp().m_bAutoExport[kAutoExportPicture], 1);
        ASSERT_EQ(TarlonApp().m_bAutoExport[kAutoExportTrln], 1);
        started = true;
        ASSERT_TRUE(RowsReach(1));
    }

    bool RowsReach(std::size_t n, int ms = 120000) {
        return WaitUntil([this, n] { return ReadStatsRows(stats).size() >= n; }, ms);
    }
    // The rows of a file, and how many of them say it was skipped.
    std::pair<int, int> RowsOf(const std::string& file) {
        std::pair<int, int> n{0, 0};
        for (const StatsRow& r : ReadStatsRows(stats)) {
            if (r.file != file) continue;
            ++n.first;
            n.second += r.model.rfind("Skipped", 0) == 0;
        }
        return n;
    }
    std::size_t FilesIn(const std::string& folder, const std::string& ending) {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            n += name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
        }
        if (n == 0)
            for (const auto& e : std::filesystem::directory_iterator(folder)) ADD_FAILURE() << e.path();
        return n;
    }
    bool Logged(const std::string& line) {
        for (const std::string& l : BatchLogLines())
            if (l == line) return true;
        return false;
    }

    std::string dir;
    std::string pictures;
    QTimer dialogWatch;
    bool started = false;
    QPointer<QWidget> usersOwn;  // a dialog the user opened: answered by the test
    int dialogs = 0;
};

// An instrument PC copies a plate's 50 files into the folder at once. Every one is analysed once,
// in the order they came, each with its row, its picture (under its proposed name) and its
// document; no dialog opens and nothing is said.
TEST_F(WatchingWithOutputs, EveryFileOfABurstIsAnalysedOnceInOrderWithItsPictureAndDocument) {
    ASSERT_NO_FATAL_FAILURE(StartWatchingWithOutputs());
    std::vector<std::string> expected = {"yeastW_00"};
    for (int i = 1; i <= 50; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "yeastW_%02d", i);
        expected.push_back(name);
        std::filesystem::copy_file(kData + (i % 2 ? "dna/A01-A02" : "dna/A01-A01"), dir + "/" + name);
    }
    EXPECT_TRUE(RowsReach(51, 240000)) << ReadStatsRows(stats).size() << " rows";
    // Nothing more comes.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::vector<std::string> files;
    for (const StatsRow& r : ReadStatsRows(stats)) {
        files.push_back(r.file);
        EXPECT_EQ(r.model.rfind("Skipped", 0), std::string::npos) << r.file << ": " << r.model;
    }
    EXPECT_EQ(files, expected);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(FilesIn(pictures, ".PNG"), 51u);
    EXPECT_EQ(FilesIn(trln, ".Trln"), 51u);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(BatchLogLines().size(), 0u);
}

// The files a lab's transfers leave: a file the reader refuses, rewritten whole with the same
// size and time; one that arrives unreadable (owner-only) and is opened up later; one cut short
// (its header says it ends beyond its bytes), completed later; one taken, then deleted and written
// again. Each is analysed once when whole, or named in the batch log with the reason it waits.
TEST_F(WatchingWithOutputs, ARefusedUnreadableCutOrRewrittenFileIsAnalysedWhenWholeAndSaidUntilThen) {
    // test seam: a minute incomplete is two seconds here.
    TarlonApp().m_Watch.SetIncompleteNoteAfter(std::chrono::seconds(2));
    // As an ordinary user meets permissions (tests may run as root, who reads every file).
    const testsupport::OwnerPermissionsApply asAUser;
    ASSERT_NO_FATAL_FAILURE(StartWatchingWithOutputs());
    TarlonApp().m_Watch.SetIncompleteNoteAfter(std::chrono::seconds(2));
    const std::string good = testsupport::ReadFileBytes(kData + "dna/A01-A02");
    const auto writtenAt = [this](const std::string& name, std::time_t when) {
        utimbuf t{};
        t.actime = t.modtime = when;
        ASSERT_EQ(::utime((dir + "/" + name).c_str(), &t), 0);
    };
    const std::time_t when = std::time(nullptr) - 30;

    // Refused: the same bytes with a damaged header; rewritten whole as cp -p writes it, with the
    // same size and time.
    std::string damaged = good;
    damaged.replace(0, 3, "XYZ");
    testsupport::WriteFileBytes(dir + "/yeastW_01", damaged);
    writtenAt("yeastW_01", when);
    ASSERT_TRUE(WaitUntil([this] { return RowsOf("yeastW_01").second == 1; }, 60000));
    testsupport::WriteFileBytes(dir + "/yeastW_01", good);
    writtenAt("yeastW_01", when);
    EXPECT_TRUE(WaitUntil([this] { return RowsOf("yeastW_01").first == 2; }, 60000)) << "the rewritten file was not read again";

    // Unreadable on arrival (written under a hidden name, moved in owner-only), opened up later.
    testsupport::WriteFileBytes(dir + "/.yeastW_02.part", good);
    ASSERT_EQ(::chmod((dir + "/.yeastW_02.part").c_str(), 0), 0);
    std::filesystem::rename(dir + "/.yeastW_02.part", dir + "/yeastW_02");
    const std::string unreadable =
        "yeastW_02: cannot be read (Permission denied) 2 s after it arrived: watch mode reads it once it can";
    EXPECT_TRUE(WaitUntil([&] { return Logged(unreadable); }, 30000));
    EXPECT_EQ(RowsOf("yeastW_02").first, 0);
    ASSERT_EQ(::chmod((dir + "/yeastW_02").c_str(), 0644), 0);
    EXPECT_TRUE(WaitUntil([this] { return RowsOf("yeastW_02").first == 1; }, 60000)) << "the opened-up file was not read";

    // Cut short: said once with its bytes, taken when the rest comes.
    testsupport::WriteFileBytes(dir + "/yeastW_03", good.substr(0, 5000));
    const std::string cut = "yeastW_03: incomplete 2 s after it arrived: 5000 of " + std::to_string(good.size()) +
                            " bytes there: watch mode takes it if it completes";
    EXPECT_TRUE(WaitUntil([&] { return Logged(cut); }, 30000));
    EXPECT_EQ(RowsOf("yeastW_03").first, 0);
    {
        std::ofstream rest(dir + "/yeastW_03", std::ios::binary | std::ios::app);
        rest << good.substr(5000);
    }
    EXPECT_TRUE(WaitUntil([this] { return RowsOf("yeastW_03").first == 1; }, 60000)) << "the completed file was not read";

    // Taken, then deleted and written again under its name.
    std::filesystem::remove(dir + "/yeastW_02");
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    testsupport::WriteFileBytes(dir + "/yeastW_02", good);
    EXPECT_TRUE(WaitUntil([this] { return RowsOf("yeastW_02").first == 2; }, 60000)) << "the rewritten file was not read again";

    // Each once: nothing more comes.
    pause.restart();
    while (pause.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(RowsOf("yeastW_01"), std::make_pair(2, 1));
    EXPECT_EQ(RowsOf("yeastW_02"), std::make_pair(2, 0));
    EXPECT_EQ(RowsOf("yeastW_03"), std::make_pair(1, 0));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    // The log: the refusal in the reader's words, the two waits, nothing else said twice.
    std::size_t cutLines = 0;
    for (const std::string& l : BatchLogLines()) cutLines += l.rfind("yeastW_03: incomplete", 0) == 0;
    EXPECT_EQ(cutLines, 1u);
}

// A lab's day: the folder already holds the files of the day before, the instrument writes a
// burst, and each analysed file is moved to an archive folder as soon as its row is there; one is
// deleted. Each file is analysed once: the moves and the deletion bring back nothing (no file of
// the day before, none taken already), and the next file the instrument writes is the next row.
TEST_F(WatchingWithOutputs, FilesMovedToAnArchiveOrDeletedWhileItWatchesAreNotAnalysedAgain) {
    const std::time_t dayBefore = std::time(nullptr) - 86400;
    for (int i = 0; i < 10; ++i) {
        const std::string name = dir + "/yeastW_d" + std::to_string(i);
        std::filesystem::copy_file(kData + "dna/A01-A01", name);
        utimbuf t{};
        t.actime = t.modtime = dayBefore + i;
        ASSERT_EQ(::utime(name.c_str(), &t), 0);
    }
    const std::string archive = tmp.file("archive");
    std::filesystem::create_directories(archive);
    ASSERT_NO_FATAL_FAILURE(StartWatchingWithOutputs());
    const auto write = [this](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "yeastW_%02d", i);
        std::filesystem::copy_file(kData + (i % 2 ? "dna/A01-A02" : "dna/A01-A01"), dir + "/" + name);
        return std::string(name);
    };
    const auto files = [this] {
        std::vector<std::string> out;
        for (const StatsRow& r : ReadStatsRows(stats)) out.push_back(r.file);
        return out;
    };
    const auto archived = [&](const std::string& name) { std::filesystem::rename(dir + "/" + name, archive + "/" + name); };
    for (int i = 1; i <= 5; ++i) write(i);
    ASSERT_TRUE(WaitUntil([this] { return RowsOf("yeastW_05").first == 1; }, 120000)) << ReadStatsRows(stats).size();
    Settle();
    std::vector<std::string> expected = {"yeastW_00", "yeastW_01", "yeastW_02", "yeastW_03", "yeastW_04", "yeastW_05"};
    ASSERT_EQ(files(), expected);

    // The watch's own steps, as its idle timer runs them: one hears of the move, the next looks
    // for a file from where the watch stands.
    const auto steps = [] {
        TarlonApp().WatchModeStep();
        TarlonApp().WatchModeStep();
    };
    // The latest moved out, then the next file: its row comes next.
    archived("yeastW_05");
    steps();
    write(6);
    ASSERT_TRUE(WaitUntil([this] { return RowsOf("yeastW_06").first == 1; }, 120000));
    Settle();
    expected.push_back("yeastW_06");
    EXPECT_EQ(files(), expected);
    // Two more moved out (the first file among them), one deleted; the next file again.
    archived("yeastW_06");
    archived("yeastW_00");
    steps();
    std::filesystem::remove(dir + "/yeastW_03");
    steps();
    write(7);
    ASSERT_TRUE(WaitUntil([this] { return RowsOf("yeastW_07").first == 1; }, 120000));
    Settle();
    expected.push_back("yeastW_07");
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(FilesIn(pictures, ".PNG"), expected.size());
    EXPECT_EQ(FilesIn(trln, ".Trln"), expected.size());
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    // The log's one word: the day before's files, passed over from the start.
    const std::vector<std::string> log = BatchLogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "yeastW_d0 and 9 other files stood in the folder when the watch began, written before yeastW_00: "
                      "not analysed by watch mode (unless written again).");
    // File, Open ends the watch: the message says the same, with the names.
    started = false;
    QTimer::singleShot(0, [] { QMetaObject::invokeMethod(QApplication::activeModalWidget(), "reject"); });
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_FILE_OPEN_BATCH));
    EXPECT_EQ(g_bWatchMode, 0);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("10 files that stood in the folder when the watch began, written before yeastW_00, were "
                                "not analysed: yeastW_d0, yeastW_d1, yeastW_d2, yeastW_d3, yeastW_d4, yeastW_d5, "
                                "yeastW_d6, yeastW_d7 and 2 more."),
              std::string::npos)
        << boxes.last();
    EXPECT_EQ(boxes.last().find("skipped"), std::string::npos) << boxes.last();
    EXPECT_EQ(files(), expected);
}

// The first file of today's run is opened after today's first files were written: those written
// after it stand in the folder and belong to the run (analysed first, in the order written), the
// day before's are not analysed; the log says both when the watch begins, the end message at its
// end, each with names.
TEST_F(WatchingWithOutputs, FilesStandingInTheFolderAtTheStartAreSaidWhatBecomesOfThem) {
    const std::time_t now = std::time(nullptr);
    const auto standing = [this](const std::string& name, std::time_t when) {
        std::filesystem::copy_file(kData + "dna/A01-A02", dir + "/" + name);
        utimbuf t{};
        t.actime = t.modtime = when;
        ASSERT_EQ(::utime((dir + "/" + name).c_str(), &t), 0);
    };
    standing("yeastW_d0", now - 86400);
    standing("yeastW_d1", now - 86300);
    // Written after the first file (a minute ago), the later one with the earlier name.
    standing("yeastW_a2", now - 20);
    standing("yeastW_b1", now - 40);
    ASSERT_NO_FATAL_FAILURE(StartWatchingWithOutputs());
    ASSERT_TRUE(RowsReach(3));
    Settle();
    std::vector<std::string> rows;
    for (const StatsRow& r : ReadStatsRows(stats)) rows.push_back(r.file);
    EXPECT_EQ(rows, (std::vector<std::string>{"yeastW_00", "yeastW_b1", "yeastW_a2"}));
    EXPECT_TRUE(Logged("yeastW_d0 and 1 other file stood in the folder when the watch began, written before yeastW_00: "
                       "not analysed by watch mode (unless written again)."));
    EXPECT_TRUE(Logged("yeastW_b1 and 1 other file stood in the folder when the watch began, written after yeastW_00: "
                       "analysed with the run, in the order written."));
    started = false;
    QTimer::singleShot(0, [] { QMetaObject::invokeMethod(QApplication::activeModalWidget(), "reject"); });
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_FILE_OPEN_BATCH));
    EXPECT_EQ(g_bWatchMode, 0);
    ASSERT_EQ(boxes.count(), 1u);
    const std::string said = boxes.last();
    EXPECT_NE(said.find("2 files that stood in the folder when the watch began, written before yeastW_00, were not "
                        "analysed: yeastW_d0, yeastW_d1."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("2 files that stood in the folder when the watch began, written after yeastW_00, were taken "
                        "with the run: yeastW_b1, yeastW_a2."),
              std::string::npos)
        << said;
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(FilesIn(pictures, ".PNG"), 3u);
}

// The arrivals a lab's writers make: a file written by a writer that appends and closes with
// pauses (read at its first part, refused, read again as it grows until whole), a taken file
// rewritten in place with the same size and time (read again), a waiting file replaced by a link
// to a file out of reach and one left empty (each said, and named at the end with why it was not
// analysed).
TEST_F(WatchingWithOutputs, AppendedRewrittenUnreachableAndEmptyFilesAreReadAgainOrSaid) {
    TarlonApp().m_Watch.SetIncompleteNoteAfter(std::chrono::seconds(2));
    const testsupport::OwnerPermissionsApply asAUser;
    ASSERT_NO_FATAL_FAILURE(StartWatchingWithOutputs());
    // test seam: a minute incomplete is two seconds here.
    TarlonApp().m_Watch.SetIncompleteNoteAfter(std::chrono::seconds(2));
    const std::string good = testsupport::ReadFileBytes(kData + "dna/A01-A02");

    // A writer that appends and closes: its first part (no FCS header yet) is read and refused;
    // the rest, once there, is read again.
    testsupport::WriteFileBytes(dir + "/yeastW_01", good.substr(0, 2));
    ASSERT_TRUE(WaitUntil([this] { return RowsOf("yeastW_01").second >= 1; }, 60000)) << boxes.last();
    {
        std::ofstream rest(dir + "/yeastW_01", std::ios::binary | std::ios::app);
        rest << good.substr(2);
    }
    EXPECT_TRUE(WaitUntil([this] { return RowsOf("yeastW_01").first - RowsOf("yeastW_01").second == 1; }, 60000))
        << "the file that grew was not read again";

    // Taken, then rewritten in place: the same size and time, other events.
    testsupport::WriteFileBytes(dir + "/yeastW_02", good);
    ASSERT_TRUE(WaitUntil([this] { return RowsOf("yeastW_02").first == 1; }, 60000));
    struct stat before {};
    ASSERT_EQ(::stat((dir + "/yeastW_02").c_str(), &before), 0);
    std::string other = good;
    for (std::size_t i = other.size() - 4000; i < other.size(); i += 7) other[i] = static_cast<char>(other[i] ^ 0x05);
    {
        std::fstream inPlace(dir + "/yeastW_02", std::ios::binary | std::ios::in | std::ios::out);
        inPlace.write(other.data(), static_cast<std::streamsize>(other.size()));
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/yeastW_02").c_str(), times, 0), 0);
    EXPECT_TRUE(WaitUntil([this] { return RowsOf("yeastW_02").first == 2; }, 60000)) << "the rewritten file was not read again";
    // Its second row is said in the log: why it was read again, and that it was analysed.
    Settle();
    EXPECT_TRUE(Logged("yeastW_02: written anew since watch mode analysed it: read again"));
    EXPECT_TRUE(Logged("yeastW_02: analysed"));

    // A waiting file (cut short) replaced by a link to a file the user cannot reach; one left empty.
    const std::string closed = tmp.file("closed");
    std::filesystem::create_directories(closed);
    testsupport::WriteFileBytes(closed + "/secret", good);
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    testsupport::WriteFileBytes(dir + "/yeastW_03", good.substr(0, 5000));
    testsupport::WriteFileBytes(dir + "/yeastW_04", "");
    ASSERT_TRUE(WaitUntil([&] { return Logged("yeastW_03: incomplete 2 s after it arrived: 5000 of " + std::to_string(good.size()) +
                                              " bytes there: watch mode takes it if it completes"); }, 30000));
    std::filesystem::remove(dir + "/yeastW_03");
    std::filesystem::create_symlink(closed + "/secret", dir + "/yeastW_03");
    const std::string unreachable =
        "yeastW_03: cannot be read (Permission denied) 2 s after it arrived: watch mode reads it once it can";
    const std::string empty = "yeastW_04: empty 2 s after it arrived: watch mode takes it once it is written";
    EXPECT_TRUE(WaitUntil([&] { return Logged(unreachable) && Logged(empty); }, 30000));

    // File, Open ends the watch: the message and the log say what became of each.
    started = false;
    QTimer::singleShot(0, [] { QMetaObject::invokeMethod(QApplication::activeModalWidget(), "reject"); });
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_FILE_OPEN_BATCH));
    ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
    EXPECT_EQ(g_bWatchMode, 0);
    const std::string unreachableEnd = "yeastW_03: cannot be read (Permission denied) when watch mode ended: not analysed";
    const std::string emptyEnd = "yeastW_04: empty when watch mode ended: not analysed";
    EXPECT_TRUE(Logged(unreachableEnd));
    EXPECT_TRUE(Logged(emptyEnd));
    EXPECT_TRUE(Logged("yeastW_01: analysed"));
    ASSERT_EQ(boxes.count(), 1u);
    const std::string said = boxes.last();
    EXPECT_NE(said.find("2 files were skipped:\n" + emptyEnd + "\n" + unreachableEnd + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("2 files were analysed once whole or written again: yeastW_01, yeastW_02."), std::string::npos) << said;
    EXPECT_EQ(dialogs, 0);
}

// A picture that cannot be written (its folder went) stops nothing and asks nothing: the batch
// log names it with its file, the file's row and document are written, and the message at the
// watch's end says it once.
TEST_F(WatchingWithOutputs, APictureThatCannotBeWrittenIsLoggedAndSaidAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(StartWatchingWithOutputs());
    std::filesystem::remove_all(pictures);
    std::filesystem::copy_file(kData + "dna/A01-A02", dir + "/yeastW_01");
    ASSERT_TRUE(RowsReach(2));
    Settle();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    const std::string unable = "Unable to locate " + pictures;
    std::size_t logged = 0;
    for (const std::string& l : BatchLogLines()) logged += l.rfind("yeastW_01", 0) == 0 && l.find(unable) != std::string::npos;
    EXPECT_EQ(logged, 1u);
    EXPECT_EQ(FilesIn(trln, ".Trln"), 2u);
    // File, Open ends the watch: its message says it.
    started = false;
    QTimer::singleShot(0, [] { QMetaObject::invokeMethod(QApplication::activeModalWidget(), "reject"); });
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_FILE_OPEN_BATCH));
    EXPECT_EQ(g_bWatchMode, 0);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find(unable), std::string::npos) << boxes.last();
}

// A picture name dialog the user opened on the watch's window (Export, picture of the current
// file) is open when the next file arrives: the watch waits for the answer, the picture is written
// for the window it was asked for, and the file is analysed after.
TEST_F(WatchingWithOutputs, AFileArrivingWhileTheUserAnswersADialogWaitsForTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartWatchingWithOutputs());
    // The name typed; the dialog adds the type's extension.
    const std::string asked = pictures + "/asked.PNG";
    bool sawOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        usersOwn = dialog;
        sawOpen = true;
        std::filesystem::copy_file(kData + "dna/A01-A02", dir + "/yeastW_01");
        QElapsedTimer open;
        open.start();
        while (open.elapsed() < 2500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Still the first file's window, and its file in hand.
        EXPECT_STREQ(g_BatchFileNames[g_BatchIndex], "yeastW_00");
        auto* picture = dynamic_cast<CExportPictureDlg*>(dialog);
        ASSERT_NE(picture, nullptr);
        EXPECT_NE(picture->NameEdit()->text().toStdString().find("yeastW_00"), std::string::npos);
        picture->NameEdit()->setText(QStringLiteral("asked"));
        EXPECT_TRUE(picture->OnOK());
    });
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_EXPORT_PICTURE_CURRENT));
    EXPECT_TRUE(sawOpen);
    EXPECT_TRUE(RowsReach(2));
    EXPECT_EQ(RowsOf("yeastW_01").first, 1);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(std::filesystem::exists(asked)) << asked;
}

// Watch mode turned on without a batch, as a settings file of the older layout turns it on (its
// quick fit kept): one list-mode file opened with no autofit mode pressed, its DNA window chosen,
// OK. Every later file writes the row the user's switches ask for, as a batch's would.
TEST_F(Watching, WatchModeTurnedOnByTheSettingsWritesTheChosenRows) {
    std::string ini = testsupport::ReadFileBytes(tmp.file("user") + "/Tarlon.ini");
    const std::size_t view = ini.find("ViewData=");
    ASSERT_NE(view, std::string::npos);
    ini.insert(view, "RTQuickFitEnable=1\r\nRTQuickPrintEnable=0\r\n");
    const std::size_t data = ini.find("autoexportdata=N");
    ASSERT_NE(data, std::string::npos);
    ini.replace(data, 16, "autoexportdata=Y");
    // Written while the program is closed: its exit writes the settings of its own layout.
    TarlonApp().ExitInstance();
    Settle();
    testsupport::WriteFileBytes(tmp.file("user") + "/Tarlon.ini", ini);
    cFreeDynamic_Ydat();
    ResetEngineGlobals();
    StartProgram();
    ASSERT_EQ(g_bRTQuickFitEnable, 1);
    const std::string rowsFile = TarlonApp().StatisticsFilePath();

    const std::string dir = tmp.file("watched");
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(kData + "dna/A01-A01", dir + "/yeastW_01");
    Open(dir + "/yeastW_01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    EXPECT_EQ(TarlonApp().m_nBatchMode, 0);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    ASSERT_EQ(g_bWatchMode, 1);

    std::filesystem::copy_file(kData + "dna/A01-A02", dir + "/yeastW_02");
    QElapsedTimer clock;
    clock.start();
    const auto rowOf = [&rowsFile](const std::string& file) {
        for (const StatsRow& r : ReadStatsRows(rowsFile))
            if (r.file == file) return true;
        return false;
    };
    while (!rowOf("yeastW_02") && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(rowOf("yeastW_02")) << "the later file of the watch wrote no row";
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(TextView(Active()->m_pDataFileInfo->DataFileTitle), "yeastW_02");
    EXPECT_EQ(Active()->m_pStates->states, 8001);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    // File, Open ends the watch and its run: a file opened by hand afterwards is fitted by hand
    // and writes nothing.
    const std::size_t rows = ReadStatsRows(rowsFile).size();
    g_bRTQuickFitEnable = 0;
    ProceedWhenAsked();
    Open(kData + "dna/brdu-Data.001");
    EXPECT_EQ(g_bWatchMode, 0);
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FL3-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    ASSERT_NE(Active(), nullptr);
    EXPECT_NE(Active()->m_pStates->states, 8001);
    EXPECT_EQ(ReadStatsRows(rowsFile).size(), rows);
}

// The automatic analysis a settings file keeps (Fitmode=1, Autolevel=7): a histogram pasted from
// the host's clipboard is fitted and writes the row the switches ask for.
TEST_F(Batch, ALevelSevenKeptInTheSettingsWritesTheChosenRowOfAPastedHistogram) {
    std::string ini = testsupport::ReadFileBytes(tmp.file("user") + "/Tarlon.ini");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"Autolevel=0", "Autolevel=7"}, {"Fitmode=0", "Fitmode=1"}, {"autoexportdata=N", "autoexportdata=Y"}}) {
        const std::size_t at = ini.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        ini.replace(at, from.size(), to);
    }
    TarlonApp().ExitInstance();
    Settle();
    testsupport::WriteFileBytes(tmp.file("user") + "/Tarlon.ini", ini);
    cFreeDynamic_Ydat();
    ResetEngineGlobals();
    StartProgram();
    ASSERT_EQ(cModelSelect_Saved.iDrawnSlot, 7);
    const std::string rowsFile = TarlonApp().StatisticsFilePath();

    std::ostringstream text;
    text << "pasted01\r\nPaste";
    for (int i = 0; i < 256; ++i) {
        const double g1 = 4000.0 * std::exp(-0.5 * std::pow((i - 60) / 2.5, 2.0));
        const double g2 = 700.0 * std::exp(-0.5 * std::pow((i - 120) / 4.0, 2.0));
        const double sPhase = (i > 60 && i < 120) ? 60.0 : 0.0;
        text << "\r\n" << static_cast<long long>(g1 + g2 + sPhase + 2.0);
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text.str()));
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_EDIT_PASTE));
    Settle();
    ASSERT_NE(Active(), nullptr) << boxes.last();
    EXPECT_TRUE(ShowsItsFit(*Active()));
    EXPECT_EQ(ReadStatsRows(rowsFile).size(), 1u) << "the automatic analysis wrote no row";
}

// The batch options cancelled ("Cancel will result in Manual Fits."): the first file opens for a
// fit by hand and Next (F1) holds the others. File, Open stays at hand meanwhile, and its new
// selection takes the place of the files left. While Parameter Selection is open, Ctrl+O says
// why nothing opens.
TEST_F(Batch, AfterManualFitsFileOpenTakesANewSelectionAndCtrlOSaysWhyItWaits) {
    const std::string dir = tmp.file("brdu");
    const std::vector<std::string> names = BrduHistogramCopies(dir, 4);
    g_bCloseAllPrevAsked = 1;
    boxes.Answer(kAnswerOk);
    OpenWithAutofitMode(dir, {names[0], names[1], names[2]}, 'U', [](CBATCHDLG& dlg) { dlg.ClickButton(platform::IDCANCEL); });
    Settle();
    ASSERT_NE(Active(), nullptr) << boxes.last();
    EXPECT_EQ(TextView(Active()->m_pDataFileInfo->DataFileTitle), names[0]);
    ASSERT_EQ(g_BatchLast, 2);
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.Action(cmd::ID_FILE_OPEN_BATCH)->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::ID_FILE_NEXT)->isEnabled());

    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Open(dir + "/" + names[3]));
    ASSERT_NE(Active(), nullptr) << boxes.last();
    EXPECT_EQ(TextView(Active()->m_pDataFileInfo->DataFileTitle), names[3]);
    EXPECT_EQ(g_BatchLast, 0);
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.Action(cmd::ID_FILE_NEXT)->isEnabled()) << "Next still holds the earlier selection";

    // A list-mode file waits in Parameter Selection.
    ASSERT_NO_FATAL_FAILURE(Open(kData + "dna/brdu-Data.001"));
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    boxes.clear();
    frame.UpdateCommandUI();
    ASSERT_FALSE(frame.Action(cmd::ID_FILE_OPEN_BATCH)->isEnabled());
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(frame.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("Parameter Selection is open"), std::string::npos) << boxes.last();
}

// SIGTERM (a logout, `kill`) during a batch of 40 histogram files, sent to this process once three
// rows are written: the batch stops after the file in hand, as its progress window's Cancel stops
// it, says so in the batch log and asks nothing; the program is asked to end.
TEST_F(Batch, ASignalEndsTheBatchAfterTheFileInHand) {
    ASSERT_TRUE(EndProgramOnSignals());
    const std::string dir = tmp.file("brdu");
    const std::vector<std::string> names = BrduHistogramCopies(dir, 40);
    bool sent = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [this, &sent] {
        if (sent || ReadStatsRows(stats).size() < 3) return;
        sent = true;
        ::kill(::getpid(), SIGTERM);
    });
    watch.start(10);
    OpenWithAutofitMode(dir, names, 'U', AutoFitRowsTo(stats, false));
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(sent);
    EXPECT_TRUE(ProgramEndRequested());
    const std::size_t rows = ReadStatsRows(stats).size();
    EXPECT_GE(rows, 3u);
    EXPECT_LE(rows, 5u) << "the batch went on after the signal";
    const std::vector<std::string> log = BatchLogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("Ended by the system (SIGTERM or SIGINT) after h00", 0), 0u) << log.back();
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    // The program's event loop would end now. Run and ended here, it lets this process's next
    // tests run their dialogs and wait for file locks again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    ResumeWaitingForLocks();
}

// Stamping the modified flag of every document, from the menu and from the close-previous-windows
// question: meanwhile the views do not draw, the note shows, and the program answers (a timer
// due during the walk runs within it).
TEST_F(Batch, StampingAllDocumentsSuspendsDrawingShowsItsNoteAndAnswers) {
    Open(SharedHistograms(1).front());
    ASSERT_NE(Active(), nullptr) << boxes.last();
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    struct Seen {
        bool ran = false, suspended = false, note = false;
    };
    const auto watchWalk = [](Seen& seen) {
        QTimer::singleShot(0, [&seen] {
            seen.ran = true;
            seen.suspended = TheRenderHooks().modifyingAllDocs && TheRenderHooks().modifyingAllDocs();
            for (QWidget* w : QApplication::topLevelWidgets())
                seen.note = seen.note || (w->isVisible() && w->windowTitle() == "Tarlon Stamping File Modified Flag in Progress");
        });
    };
    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "Suppress File Save Prompt" : "Close All Previous Windows question");
        const int before = g_bSuppressSavePrompt;
        Seen seen;
        if (fromMenu) {
            watchWalk(seen);
            frame.UpdateCommandUI();
            ASSERT_TRUE(frame.RunCommand(cmd::ID_SUPPRESS_SAVE_PROMPT));
        } else {
            // The question is answered with "Close All Previous Windows" and the prompt box turned.
            QTimer::singleShot(0, [&] {
                auto* dlg = dynamic_cast<CCloseAllPrevWindows*>(QApplication::activeModalWidget());
                ASSERT_NE(dlg, nullptr);
                if (!dlg->IsDlgButtonChecked(CCloseAllPrevWindows::IDC_CLOSE_ALL)) dlg->ClickButton(CCloseAllPrevWindows::IDC_CLOSE_ALL);
                dlg->ClickButton(CCloseAllPrevWindows::IDC_SUPPRESS_PROMPT);
                watchWalk(seen);
                dlg->ClickButton(platform::IDOK);
            });
            TarlonApp().AskCloseAllPrevWindows();
        }
        EXPECT_NE(g_bSuppressSavePrompt, before);
        EXPECT_EQ(Active()->IsModified(), g_bSuppressSavePrompt == 0);
        EXPECT_TRUE(seen.ran);
        EXPECT_TRUE(seen.suspended);
        EXPECT_TRUE(seen.note);
        // Afterwards the views draw again and the note is gone.
        EXPECT_FALSE(TheRenderHooks().modifyingAllDocs());
    }
}

// ---------------------------------------------------------------------------------------------
// Every file of a batch its row, its window and its fit
// ---------------------------------------------------------------------------------------------

// Copies of one histogram file opened with "User's batch Autofit" and a current-model row per
// file: every file keeps its window, each showing its own fit, and gets its row, in order.
TEST_F(Batch, EveryFileOfAHistogramBatchKeepsItsRowAndItsFittedWindow) {
    for (const int count : {3, 100}) {
        SCOPED_TRACE(std::to_string(count) + " files");
        const std::string dir = tmp.file("brdu" + std::to_string(count));
        const std::vector<std::string> names = BrduHistogramCopies(dir, count);
        const std::string rowsFile = tmp.file("rows" + std::to_string(count) + ".xls");
        // Only the statistics are chosen; every other option as the dialog shows it.
        OpenWithAutofitMode(dir, names, 'U', [rowsFile](CBATCHDLG& dlg) {
            if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_EXCEL_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
            if (TarlonApp().m_bAutoExport[kAutoExportData]) dlg.ClickButton(CBATCHDLG::IDC_CURRENT_MODEL);
            AnswerFileDialog(rowsFile);
            dlg.ClickButton(CBATCHDLG::IDC_CURRENT_MODEL);
            dlg.ClickButton(platform::IDOK);
        });
        ASSERT_TRUE(RunToEnd(600));

        const std::vector<StatsRow> rows = ReadStatsRows(rowsFile);
        ASSERT_EQ(rows.size(), names.size()) << boxes.last();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].file, names[i]) << i;
            // The same histogram: the same fit in every row.
            EXPECT_NEAR(rows[i].g1, rows[0].g1, 1e-3) << names[i];
        }
        // The user looks at each window in turn: each gains the focus.
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        QApplication::setActiveWindow(&frame);
        for (platform::CChildFrame* child : frame.Children()) {
            frame.MdiArea()->setActiveSubWindow(child);
            if (auto* view = dynamic_cast<QWidget*>(child->GetActiveView())) view->setFocus();
            QCoreApplication::processEvents();
        }
        const std::map<std::string, std::vector<CTarlonDoc*>> windows = AnalysisWindowsByFile();
        EXPECT_EQ(windows.size(), names.size());
        for (const std::string& name : names) {
            const auto it = windows.find(name);
            ASSERT_NE(it, windows.end()) << name << " has no window";
            ASSERT_EQ(it->second.size(), 1u) << name;
            EXPECT_TRUE(ShowsItsFit(*it->second.front())) << name << " shows no fit";
        }
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        TarlonApp().OnCloseAllWindows();
        Settle();
    }
}

// The first file of the instrument gated and AutoFitted by hand (F7), then a batch of two of its
// files with "User's batch Autofit": the replayed gating's OK fits both files' windows.
TEST_F(Batch, AfterAnInteractiveAutoFitAListModeBatchFitsEveryFile) {
    Open(kData + "dna/A01-A02");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kXParam + 0, Slot("FSC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ChooseListItem(psel::kYParam + 0, Slot("SSC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kGate2P + 0));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    ASSERT_NE(Active(), nullptr) << boxes.last();
    ASSERT_EQ(Active()->m_nMode, kModeDnaHistogram);
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_AUTOFIT));
    ASSERT_TRUE(ShowsItsFit(*Active()));

    OpenWithAutofitMode(kData + "dna", {"A01-A01", "A01-A02"}, 'U', [](CBATCHDLG& dlg) { dlg.ClickButton(platform::IDOK); });
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());
    const std::map<std::string, std::vector<CTarlonDoc*>> windows = AnalysisWindowsByFile();
    for (const std::string name : {"A01-A01", "A01-A02"}) {
        const auto it = windows.find(name);
        ASSERT_NE(it, windows.end()) << name << " has no window";
        for (const CTarlonDoc* doc : it->second) EXPECT_TRUE(ShowsItsFit(*doc)) << name << " shows no fit";
    }
    // The batch's A01-A02 beside the one fitted by hand.
    EXPECT_EQ(windows.at("A01-A02").size(), 2u);
}

// Three batches of two list-mode files, Close All Windows, then a batch with "Reset Protocol":
// its Parameter Selection window is there to choose the new gating, and once it is chosen the
// batch runs to its end and File, Open is back. Run several times over, as a day repeats it.
TEST_F(Batch, AResetProtocolBatchAfterEarlierBatchesShowsItsParameterSelection) {
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    const auto batch = [this](bool reset) {
        OpenWithAutofitMode(kData + "dna", {"A01-A01", "A01-A02"}, 'U',
                            [](CBATCHDLG& dlg) { dlg.ClickButton(platform::IDOK); }, reset);
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        EXPECT_TRUE(g_pParamSelDlg->isVisible()) << "the gating to choose is not shown";
        const int fitc = psel::kToDna + Slot("FITC-A");
        if (!g_pParamSelDlg->IsDlgButtonChecked(fitc)) {
            ASSERT_TRUE(g_pParamSelDlg->ClickButton(fitc));
        }
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        ASSERT_TRUE(RunToEnd());
    };
    for (int day = 0; day < 3; ++day) {
        SCOPED_TRACE(day);
        for (int b = 0; b < 3; ++b) ASSERT_NO_FATAL_FAILURE(batch(false));
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_CLOSE_ALL_WINDOWS));
        Settle();
        ASSERT_NO_FATAL_FAILURE(batch(true));
        const std::map<std::string, std::vector<CTarlonDoc*>> windows = AnalysisWindowsByFile();
        EXPECT_EQ(windows.count("A01-A01"), 1u);
        EXPECT_EQ(windows.count("A01-A02"), 1u);
        frame.UpdateCommandUI();
        EXPECT_TRUE(frame.QueryCommandState(cmd::ID_FILE_OPEN_BATCH).enabled);
        EXPECT_TRUE(frame.QueryCommandState(cmd::ID_OPEN_EXISTING_DOCUMENT).enabled);
        EXPECT_EQ(g_pParamSelDlg, nullptr);
    }
}

// A batch's modes end with it: a histogram file opened afterwards with no autofit mode is
// neither fitted nor exported; and the batch options' Cancel ("Cancel will result in Manual
// Fits.") leaves the file it opens unfitted.
TEST_F(Batch, TheBatchsAutoFitAndExportEndWithTheBatchAndCancelMeansManualFits) {
    const std::string dir = tmp.file("brdu");
    const std::vector<std::string> names = BrduHistogramCopies(dir, 3);
    OpenWithAutofitMode(dir, {names[0], names[1]}, 'U', AutoFitRowsTo(stats, false));
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ReadStatsRows(stats).size(), 2u);
    TarlonApp().OnCloseAllWindows();
    Settle();

    // The mode button turned off in the open dialog (the close-previous-windows question was
    // answered once this run).
    g_bCloseAllPrevAsked = 1;
    QTimer::singleShot(0, [dir, name = names[2]] {
        auto* dialog = dynamic_cast<CSpecialFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(dir));
        dialog->selectNameFilter(QStringLiteral("FCS (*)"));
        dialog->selectFile(QString::fromStdString(name));
        if (dialog->Panel()->UserButton()->isChecked()) dialog->Panel()->UserButton()->click();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    boxes.clear();
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_OPEN_BATCH));
    Settle();
    ASSERT_NE(Active(), nullptr) << boxes.last();
    EXPECT_FALSE(ShowsItsFit(*Active()));
    EXPECT_EQ(ReadStatsRows(stats).size(), 2u);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(cModelSelect_Saved.iDrawnSlot, 0);
    TarlonApp().OnCloseAllWindows();
    Settle();

    // "User's batch Autofit", then Cancel on the batch options and OK on its question.
    boxes.clear();
    boxes.Answer(kAnswerOk);
    OpenWithAutofitMode(dir, {names[2]}, 'U', [](CBATCHDLG& dlg) { dlg.ClickButton(platform::IDCANCEL); });
    Settle();
    EXPECT_TRUE(SaidAbout(boxes, "Cancel will result in Manual Fits.", ""));
    ASSERT_NE(Active(), nullptr) << boxes.last();
    EXPECT_FALSE(ShowsItsFit(*Active()));
    EXPECT_EQ(ReadStatsRows(stats).size(), 2u);
    EXPECT_EQ(TarlonApp().m_nBatchMode, 0);
}

// Cancels every modal dialog but the open dialog that shows while it lives (a statistics file's
// name asked for a single file, the batch options), counting them.
class CancelSaveDialogs {
public:
    CancelSaveDialogs() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal == nullptr || dynamic_cast<CSpecialFileDialog*>(modal) != nullptr) return;
            ++shown;
            if (auto* table = dynamic_cast<platform::CTableDialog*>(modal)) table->ClickButton(platform::IDCANCEL);
            else modal->reject();
        });
        timer_.start(20);
    }
    int shown = 0;

private:
    QTimer timer_;
};

// A batch's AutoFit and outputs end with it on the road a user takes: the batch's windows stay
// and the user looks at them, then File, Open again. The open dialog shows no autofit mode
// pressed (a mode still shown pressed is clicked once to release it, as a user would), and the
// histogram file opened is neither fitted nor given a row in the batch's statistics file; the
// settings written at exit keep the fits manual and no output on. After a histogram batch and
// after a list-mode batch.
TEST_F(Batch, AfterABatchWithItsWindowsKeptTheNextFileIsFittedByHandAndWritesNoRow) {
    const std::string dir = tmp.file("brdu");
    const std::vector<std::string> names = BrduHistogramCopies(dir, 4);
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    const auto histogramBatch = [&] {
        OpenWithAutofitMode(dir, {names[0], names[1], names[2]}, 'U', AutoFitRowsTo(stats, false));
        ASSERT_TRUE(RunToEnd());
    };
    const auto listModeBatch = [&] {
        OpenWithAutofitMode(kData + "dna", {"A01-A01", "A01-A02"}, 'U', AutoFitRowsTo(stats, false));
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        const int fitc = psel::kToDna + Slot("FITC-A");
        if (!g_pParamSelDlg->IsDlgButtonChecked(fitc)) {
            ASSERT_TRUE(g_pParamSelDlg->ClickButton(fitc));
        }
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        ASSERT_TRUE(RunToEnd());
    };
    const std::vector<std::pair<const char*, std::function<void()>>> roads = {{"histogram batch", histogramBatch},
                                                                             {"list-mode batch", listModeBatch}};
    for (const auto& [road, batch] : roads) {
        SCOPED_TRACE(road);
        std::filesystem::remove(stats);
        ASSERT_NO_FATAL_FAILURE(batch());
        const std::size_t rows = ReadStatsRows(stats).size();
        ASSERT_GE(rows, 2u) << boxes.last();
        // The user looks at the batch's windows: each gains the focus in turn.
        QApplication::setActiveWindow(&frame);
        for (platform::CChildFrame* child : frame.Children()) {
            frame.MdiArea()->setActiveSubWindow(child);
            if (auto* view = dynamic_cast<QWidget*>(child->GetActiveView())) view->setFocus();
            QCoreApplication::processEvents();
        }

        // File, Open of one histogram file, the previous windows kept.
        g_bCloseAllPrevAsked = 1;
        g_bCloseAllPrevWindows = 0;
        bool shownPressed = false;
        QTimer::singleShot(0, [&dir, name = names[3], &shownPressed] {
            auto* dialog = dynamic_cast<CSpecialFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shownPressed = dialog->Panel()->UserButton()->isChecked() || dialog->Panel()->FutureButton()->isChecked();
            if (dialog->Panel()->UserButton()->isChecked()) dialog->Panel()->UserButton()->click();
            dialog->setDirectory(QString::fromStdString(dir));
            dialog->selectNameFilter(QStringLiteral("FCS (*)"));
            dialog->selectFile(QString::fromStdString(name));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        boxes.clear();
        CancelSaveDialogs asked;
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_OPEN_BATCH));
        Settle();
        EXPECT_FALSE(shownPressed) << "an autofit mode is shown pressed after the batch";
        ASSERT_NE(Active(), nullptr) << boxes.last();
        EXPECT_EQ(TextView(Active()->m_pDataFileInfo->DataFileTitle), names[3]);
        EXPECT_FALSE(ShowsItsFit(*Active())) << "the file opened after the batch was fitted";
        EXPECT_EQ(asked.shown, 0) << "a statistics file or the batch options were asked for";
        EXPECT_EQ(ReadStatsRows(stats).size(), rows);
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_CLOSE_ALL_WINDOWS));
        Settle();
    }

    // The settings written at exit start the next day with manual fits; the statistics switch
    // stays as the user set it, for the next batch.
    RestartProgram();
    const std::string ini = testsupport::ReadFileBytes(tmp.file("user") + "/Tarlon.ini");
    EXPECT_NE(ini.find("Autolevel=0"), std::string::npos);
    EXPECT_NE(ini.find("Fitmode=0"), std::string::npos);
    EXPECT_NE(ini.find("autoexportdata=Y"), std::string::npos);
}

// The batch options keep the user's outputs. A batch with a current-model row per file and the
// maps' region rows; the next Batch Fitting Options (Analyze, Batch) shows both still ticked, and
// its Cancel ("Cancel will result in Manual Fits.") undoes nothing. A list-mode file opened by hand
// afterwards, its map gated and its DNA window made with OK, is neither fitted nor given a row in
// either file. The next day the settings hold the switches and the options show them again.
TEST_F(Batch, TheBatchOptionsKeepTheUsersOutputsAndAFileOpenedByHandWritesNone) {
    const std::string dir = tmp.file("brdu");
    const std::vector<std::string> names = BrduHistogramCopies(dir, 2);
    const std::string regions = tmp.file("regions2p.xls");
    OpenWithAutofitMode(dir, names, 'U', [this, regions](CBATCHDLG& dlg) {
        if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_EXCEL_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
        AnswerFileDialog(stats);
        dlg.ClickButton(CBATCHDLG::IDC_CURRENT_MODEL);
        AnswerFileDialog(regions);
        dlg.ClickButton(CBATCHDLG::IDC_REGION_2P);
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ReadStatsRows(stats).size(), 2u) << boxes.last();

    // Analyze, Batch: the options as the user left them; Cancel, and OK on its question.
    const auto shownByTheOptions = [&] {
        return OptionsShown({CBATCHDLG::IDC_EXCEL_GROUP, CBATCHDLG::IDC_CURRENT_MODEL, CBATCHDLG::IDC_REGION_2P},
                            "Cancel will result in Manual Fits.");
    };
    EXPECT_EQ(shownByTheOptions(), std::vector<int>({1, 1, 1}));
    EXPECT_EQ(TarlonApp().m_nBatchMode, 0);
    EXPECT_EQ(TarlonApp().m_bAutoExport[kAutoExportData], 1);
    EXPECT_EQ(TarlonApp().m_bAutoExport[kAutoExport2PData], 1);

    // A list-mode file by hand: its FSC-H/SSC-H map quick-gated, FL3-A to DNA, OK.
    g_bCloseAllPrevAsked = 1;
    Open(kData + "dna/brdu-Data.001");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_NE(QuickGatedMap(Slot("FSC-H"), Slot("SSC-H")), nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FL3-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    ASSERT_NE(Active(), nullptr) << boxes.last();
    EXPECT_EQ(Active()->m_nMode, kModeDnaHistogram);
    EXPECT_FALSE(ShowsItsFit(*Active())) << "the file opened by hand was fitted";
    EXPECT_EQ(ReadStatsRows(stats).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(regions)) << "the map of the file opened by hand wrote a region row";
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    // The next day.
    g_bSuppressSavePrompt = 1;
    RestartProgram();
    const std::string ini = testsupport::ReadFileBytes(tmp.file("user") + "/Tarlon.ini");
    for (const char* line : {"Fitmode=0", "Autolevel=0", "autoexportdata=Y", "autoexport2pdata=Y"})
        EXPECT_NE(ini.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
    EXPECT_EQ(shownByTheOptions(), std::vector<int>({1, 1, 1}));
}

// A batch of files the reader refuses, a good one among them, chosen with "User's batch Autofit"
// and a current-model row per file: nothing stops for a click on the way. Each refused file is
// passed over with the reader's own words, in the batch log and in a "Skipped:" row in its place;
// the good file gets its fitted row; one message at the end names the refused files.
TEST_F(Batch, ABatchOfRefusedFilesNeverStopsAndLogsTheReadersOwnWords) {
    const std::string dir = tmp.file("refused");
    const std::vector<std::string> good = BrduHistogramCopies(dir, 1);
    std::vector<std::string> names = {"h000.fcs", good[0], "h002.fcs", "h003.fcs"};
    for (const std::string& n : names)
        if (n != good[0]) WriteUnknownModeFile(dir + "/" + n);
    const auto readersWords = [&dir](const std::string& name) {
        return "Error finding Mode Type in cReadText of " + dir + "/" + name;
    };
    EngineMessagesShown shown;
    OpenWithAutofitMode(dir, names, 'U', AutoFitRowsTo(stats, false));
    ASSERT_TRUE(RunToEnd());

    // One message, at the end, naming every refused file with the reader's words.
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    for (const std::string& n : {names[0], names[2], names[3]}) {
        EXPECT_NE(boxes.last().find(n + ": " + readersWords(n)), std::string::npos) << boxes.last();
    }
    const std::vector<std::string> log = BatchLogLines();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], names[0] + ": " + readersWords(names[0]));
    EXPECT_EQ(log[2], names[2] + ": " + readersWords(names[2]));
    EXPECT_EQ(log[3], names[3] + ": " + readersWords(names[3]));
    // Every file its row, in order: the refused ones say why, with their own file names.
    const std::vector<StatsRow> rows = ReadStatsRows(stats);
    ASSERT_EQ(rows.size(), names.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].file, names[i]);
        EXPECT_EQ(rows[i].shortName, names[i].substr(0, 11));
        if (names[i] == good[0]) {
            EXPECT_EQ(rows[i].model.rfind("Skipped", 0), std::string::npos);
            EXPECT_GT(rows[i].g1, 50.0);
        } else {
            EXPECT_EQ(rows[i].model, "Skipped: " + readersWords(names[i]));
        }
    }
    // The good file's window keeps its own name: the refused file after it made no window.
    const std::map<std::string, std::vector<CTarlonDoc*>> windows = AnalysisWindowsByFile();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_STREQ(windows.begin()->second.front()->m_szShortName, good[0].c_str());
}

// An ordinary statistics file name of 20 characters or more, chosen in the batch options: the
// batch writes its rows there, whole. The settings' 20-character field cannot keep such a name, so
// it keeps the name it had, and that is said once in the run; a second such name is not said again.
TEST_F(Batch, ALongStatisticsFileNameIsWrittenWholeAndOnlyNotRemembered) {
    CTarlonApp& app = TarlonApp();
    const std::string dir = tmp.file("brdu");
    const std::vector<std::string> names = BrduHistogramCopies(dir, 2);
    const std::string before = app.m_szExportFileName;
    const auto batchWithRowsIn = [&](const std::string& file, std::string* shown) {
        OpenWithAutofitMode(dir, names, 'U', [file, shown](CBATCHDLG& dlg) {
            dlg.ClickButton(CBATCHDLG::IDC_AUTO_DETECT);
            if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_EXCEL_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
            // The last run's choice is shown still on: a click takes it off before the new file.
            if (TarlonApp().m_bAutoExport[kAutoExportData]) dlg.ClickButton(CBATCHDLG::IDC_CURRENT_MODEL);
            AnswerFileDialog(file);
            dlg.ClickButton(CBATCHDLG::IDC_CURRENT_MODEL);
            EXPECT_TRUE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_CURRENT_MODEL));
            *shown = dlg.GetDlgItemText(CBATCHDLG::IDC_EXCEL_TEXT).toStdString();
            dlg.ClickButton(platform::IDOK);
        });
        ASSERT_TRUE(RunToEnd());
    };
    const std::string first = tmp.file("2026-05-12 DNA batch.xls");
    std::string shown;
    ASSERT_NO_FATAL_FAILURE(batchWithRowsIn(first, &shown));
    EXPECT_EQ(shown, "Excel Output=" + first);
    const std::vector<StatsRow> rows = ReadStatsRows(first);
    ASSERT_EQ(rows.size(), names.size()) << boxes.last();
    EXPECT_EQ(rows[0].file, names[0]);
    EXPECT_GT(rows[0].g1, 50.0);
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_NE(boxes.last().find("2026-05-12 DNA batch.xls"), std::string::npos) << boxes.last();
    EXPECT_EQ(std::string(app.m_szExportFileName), before);

    // Another long name in the same run: written whole, nothing said again.
    const std::string second = tmp.file("2026-05-13 DNA batch, rack 2.xls");
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(batchWithRowsIn(second, &shown));
    EXPECT_EQ(ReadStatsRows(second).size(), names.size());
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    // A name the field holds is kept for the next run.
    const std::string fits = tmp.file("day.xls");
    ASSERT_NO_FATAL_FAILURE(batchWithRowsIn(fits, &shown));
    EXPECT_EQ(ReadStatsRows(fits).size(), names.size());
    RestartProgram();
    EXPECT_STREQ(TarlonApp().m_szExportFileName, "day.xls");
}

// The result panel of a document, line by line.
std::vector<std::string> PanelOf(const CTarlonDoc& doc) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 66; ++i) lines.emplace_back(TextView(doc.m_pResultBlock->PanelLines(i)));
    return lines;
}

// Analyze, Batch with its options' OK, then the AutoFit model chosen in the menu: a file the
// batch AutoFits and a copy AutoFitted with F7 after it show the same model's same results.
TEST_F(Batch, AutoFitOnTheBatchRoadAndF7GiveTheSameResult) {
    const std::string dir = tmp.file("same");
    const std::vector<std::string> names = BrduHistogramCopies(dir, 2);
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    OnOptions(AutoFitRowsTo(stats, false));
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_BATCH));
    ASSERT_EQ(TarlonApp().m_nBatchMode, 1);
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_AUTOFIT_MODEL_1 + 1));
    Open(dir + "/" + names[0]);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ReadStatsRows(stats).size(), 1u) << boxes.last();
    CTarlonDoc* batched = Active();
    ASSERT_NE(batched, nullptr);
    ASSERT_TRUE(ShowsItsFit(*batched));

    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 0;
    Open(dir + "/" + names[1]);
    ASSERT_NE(Active(), batched);
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_AUTOFIT));
    ASSERT_TRUE(ShowsItsFit(*Active()));
    EXPECT_EQ(PanelOf(*Active()), PanelOf(*batched));
    EXPECT_EQ(Active()->m_pModelSelect->iAutoSlot, 2);
    EXPECT_EQ(batched->m_pModelSelect->iAutoSlot, 2);
}

}  // namespace
