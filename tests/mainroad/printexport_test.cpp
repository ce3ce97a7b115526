// Printing and the exports of all windows, with the program started as main() starts it: pages
// printed to PDF, the statistics rows of several fitted analyses in one file, Save All under
// cleaned names, and the walk over the windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMdiArea>
#include <QMimeData>
#include <QPrinter>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/printsetupdialog.h"
#include "app/tarlonapp.h"
#include "app/windowwalk.h"
#include "c-common/printjob.h"
#include "support/heldlock.h"
#include "support/pdfprint.h"
#include "document/tarlondoc.h"
#include "engine/appendfile.h"
#include "engine/arrays.h"
#include "engine/statfiles.h"
#include "mainroad/startedprogram.h"
#include "modeldialogs/1cycledialog.h"
#include "res/commands.h"
#include "support/synthhist.h"
#include "support/tempdir.h"
#include "view/tarlonview.h"

namespace fs = std::filesystem;

namespace {

class PrintAndExport : public testsupport::StartedProgram {
protected:
    CTarlonDoc* Paste(CMainFrame& frame, const std::string& name, double g2Share) {
        return PasteHistogram(frame, name, g2Share);
    }
    CTarlonDoc* Fitted(CMainFrame& frame, const std::string& name, double g2Share) {
        return FittedHistogram(frame, name, g2Share);
    }

    // Printing goes to PDF files in the test's folder, without a dialog.
    static void PrintToPdf(const std::string& path) { testsupport::PrintToPdf(path); }
    static int PdfPages(const std::string& path) { return testsupport::PdfPages(path); }

    static std::vector<std::string> Split(const std::string& line) {
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', at);
            cells.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        return cells;
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

TEST(PrintLayout, SlotsAndCellsOfThePage) {
    // Portrait, four graphs: the third sits 5.5 inches down at the left.
    const CTarlonApp::PageSlot third = CTarlonApp::PrintPageSlot(1, 4, 3);
    EXPECT_FLOAT_EQ(third.x, 0.0f);
    EXPECT_FLOAT_EQ(third.y, 5.5f);
    EXPECT_NEAR(third.height, 5.02f, 1e-4);
    EXPECT_NEAR(third.width, 3.61f, 1e-4);
    // Landscape, three graphs: 8 by 3 inch slots side by side; a fourth takes the last slot.
    const float xs[] = {0.0f, 3.66f, 7.32f, 7.32f};
    for (int k = 1; k <= 4; ++k) {
        const CTarlonApp::PageSlot s = CTarlonApp::PrintPageSlot(2, 3, k);
        EXPECT_FLOAT_EQ(s.x, xs[k - 1]) << k;
        EXPECT_FLOAT_EQ(s.y, 0.0f) << k;
        EXPECT_FLOAT_EQ(s.height, 8.0f);
        EXPECT_FLOAT_EQ(s.width, 3.0f);
    }
    // The page bitmap: portrait four graphs in two rows of two, landscape six in two rows of three.
    const CTarlonApp::BitmapCell p4 = CTarlonApp::PageBitmapCell(1, 4);
    EXPECT_EQ(std::make_pair(p4.columns, p4.rows), std::make_pair(2, 2));
    const CTarlonApp::BitmapCell l6 = CTarlonApp::PageBitmapCell(2, 6);
    EXPECT_EQ(std::make_pair(l6.columns, l6.rows), std::make_pair(3, 2));
    EXPECT_EQ(std::make_pair(l6.width, l6.height), std::make_pair(1600, 1200));
}

// Print All Windows over three fitted analyses makes one PDF whose pages hold 1, 2 or 3 graphs
// each, by both print methods; the page count is back at 0 afterwards.
TEST_F(PrintAndExport, PrintAllWindowsToPdfHoldsThePagesOfTheGraphsPerPage) {
    CMainFrame& frame = Start();
    for (int i = 0; i < 3; ++i) ASSERT_NE(Fitted(frame, "sample " + std::to_string(i), 10.0 + 5 * i), nullptr);
    struct Case {
        int perPage;
        int alternative;
        int pages;
    };
    int run = 0;
    for (const Case c : {Case{1, 0, 3}, Case{2, 0, 2}, Case{3, 0, 1}, Case{2, 1, 2}, Case{3, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.perPage << " per page, alternative " << c.alternative);
        CTarlonApp& app = TarlonApp();
        const std::string pdf = tmp.file("run" + std::to_string(run++) + ".pdf");
        app.m_pPrintJob.reset();
        PrintToPdf(pdf);
        app.m_nGraphPerPage = c.perPage;
        app.m_bAltPrintMethod = c.alternative;
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.QueryCommandState(cmd::ID_PRINT_ALL_WINDOWS).enabled);
        EXPECT_TRUE(frame.RunCommand(cmd::ID_PRINT_ALL_WINDOWS));
        EXPECT_EQ(app.m_nGraphsOnPage, 0);
        EXPECT_EQ(PdfPages(pdf), c.pages);
        // Left where a person can look at the pages after the run.
        fs::create_directories(TARLON_TEST_OUTPUT_DIR);
        std::error_code ec;
        fs::copy_file(pdf, std::string(TARLON_TEST_OUTPUT_DIR) + "/print-" + std::to_string(c.perPage) + "up" +
                               (c.alternative ? "-alternative" : "") + ".pdf",
                      fs::copy_options::overwrite_existing, ec);
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// F5 places one graph; with two graphs per page the page waits for the second, and Eject prints
// a page that is not full. Without a printer chosen nothing is counted.
TEST_F(PrintAndExport, CurrentWindowFillsThePageAndEjectEndsIt) {
    CMainFrame& frame = Start();
    ASSERT_NE(Fitted(frame, "sample", 15.0), nullptr);
    CTarlonApp& app = TarlonApp();
    app.m_nGraphPerPage = 2;
    app.m_nOrientation = 1;

    app.m_fnChoosePrinter = [](int) { return std::unique_ptr<QPrinter>(); };
    EXPECT_TRUE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
    EXPECT_EQ(app.m_nGraphsOnPage, 0);

    const std::string pdf = tmp.file("f5.pdf");
    PrintToPdf(pdf);
    EXPECT_TRUE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
    EXPECT_EQ(app.m_nGraphsOnPage, 1);
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.QueryCommandState(cmd::ID_FILE_PRINT_SETUP).enabled) << "no set-up while a page is open";
    EXPECT_TRUE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
    EXPECT_EQ(app.m_nGraphsOnPage, 0);
    EXPECT_EQ(PdfPages(pdf), 1);

    // A page with one graph, ejected: a second document, which does not overwrite the first.
    EXPECT_TRUE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EJECT_PRINTOUT));
    EXPECT_EQ(app.m_nGraphsOnPage, 0);
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_EQ(PdfPages(tmp.file("f5.1.pdf")), 1);
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.QueryCommandState(cmd::ID_EJECT_PRINTOUT).enabled) << "nothing left to eject";
}

// Print Setup sets the printer and the page up and prints nothing: its dialog says OK, not
// Print, and asks nothing about the file the pages will go to. Each print that would be written
// over a file that is there asks first, every time: Cancel prints nothing, No prints under the
// next free name, Yes (after the next Print Setup) replaces the file.
TEST_F(PrintAndExport, PrintSetupPrintsNothingAndEveryPrintOverAFileAsks) {
    CMainFrame& frame = Start();
    ASSERT_NE(Fitted(frame, "sample", 15.0), nullptr);
    CTarlonApp& app = TarlonApp();
    app.m_pPrintJob.reset();
    app.m_nGraphPerPage = 1;
    app.m_bAltPrintMethod = 0;
    app.m_nOrientation = 2;
    const std::string desktop = tmp.file("Desktop");
    fs::create_directories(desktop);
    const std::string pdf = desktop + "/Tarlon.pdf";
    const std::string earlier = "yesterday's pages";
    testsupport::WriteFileBytes(pdf, earlier);

    // File > Print Setup: the PDF file on the desktop, portrait, OK.
    const auto printSetup = [&] {
        std::string proposed;
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dlg = dynamic_cast<CPrintSetupDialog*>(modal);
            if (dlg == nullptr) {
                ADD_FAILURE() << "Print Setup opened " << (modal ? modal->windowTitle().toStdString() : "nothing");
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            for (const QPushButton* b : dlg->findChildren<QPushButton*>()) buttons << b->text();
            const auto* printers = qobject_cast<QComboBox*>(dlg->GetDlgItem(CPrintSetupDialog::IDC_PRINTER_NAME));
            ASSERT_NE(printers, nullptr);
            dlg->ChooseListItem(CPrintSetupDialog::IDC_PRINTER_NAME, printers->count() - 1);
            proposed = dlg->GetDlgItemText(CPrintSetupDialog::IDC_PDF_FILE).toStdString();
            dlg->ClickButton(CPrintSetupDialog::IDC_PORTRAIT);
            dlg->ClickButton(platform::IDOK);
        });
        EXPECT_TRUE(frame.RunCommand(cmd::ID_FILE_PRINT_SETUP));
        EXPECT_EQ(proposed, pdf);
        EXPECT_TRUE(buttons.contains(QStringLiteral("OK"))) << buttons.join(' ').toStdString();
        for (const QString& b : buttons) EXPECT_FALSE(b.contains(QStringLiteral("Print"))) << b.toStdString();
    };
    printSetup();
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(testsupport::ReadFileBytes(pdf), earlier);
    EXPECT_EQ(app.m_nOrientation, 1);
    ASSERT_NE(app.m_pPrintJob, nullptr);

    const auto f5 = [&](int answer) {
        boxes.Answer(answer);
        EXPECT_TRUE(PressKey(frame, Qt::Key_F5, cmd::ID_PRINT_CURRENT_WINDOW));
        EXPECT_EQ(app.m_nGraphsOnPage, 0);
    };
    f5(kAnswerCancel);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find(pdf + " already exists"), std::string::npos) << boxes.last();
    EXPECT_EQ(testsupport::ReadFileBytes(pdf), earlier);
    EXPECT_FALSE(fs::exists(desktop + "/Tarlon.1.pdf"));

    f5(kAnswerNo);
    ASSERT_EQ(boxes.count(), 2u) << "asked again";
    EXPECT_EQ(testsupport::ReadFileBytes(pdf), earlier);
    EXPECT_EQ(PdfPages(desktop + "/Tarlon.1.pdf"), 1);

    printSetup();
    f5(kAnswerYes);
    ASSERT_EQ(boxes.count(), 3u) << "asked after the set-up too";
    EXPECT_EQ(PdfPages(pdf), 1);
}

// Ctrl+C on a fitted analysis gives a program that pastes pictures the window's picture: a PNG of
// the screen's size and the same as a BMP file, with the result panel's text; every format offered
// carries its data (none is a pixmap handle the window system would hand over empty).
TEST_F(PrintAndExport, CopyGivesOtherProgramsThePictureInEveryFormatItOffers) {
    CMainFrame& frame = Start();
    ASSERT_NE(Fitted(frame, "sample", 15.0), nullptr);
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(PressKey(frame, Qt::Key_C, cmd::ID_EDIT_COPY, Qt::ControlModifier));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QStringList formats = data->formats();
    for (const char* wanted : {"image/png", "image/bmp", "text/plain"})
        EXPECT_TRUE(formats.contains(QString::fromLatin1(wanted))) << wanted << " in " << formats.join(' ').toStdString();
    for (const QString& format : formats) EXPECT_FALSE(data->data(format).isEmpty()) << format.toStdString();
    const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    const QImage bmp = QImage::fromData(data->data(QStringLiteral("image/bmp")), "BMP");
    QSize screen(g_rcScreen[2], g_rcScreen[3]);
    if (screen.isEmpty()) screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(png.size(), screen);
    EXPECT_EQ(bmp.size(), png.size());
    EXPECT_NE(data->text().indexOf(QStringLiteral("Mean G1")), -1) << data->text().left(200).toStdString();
    // The program's own pastes still read the picture.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), png.size());
}

// Export Cell Cycle Stats of All Files (current model) over three fitted analyses asks for the
// file once and writes the header once and one row per analysis, each with its own values.
TEST_F(PrintAndExport, StatisticsOfAllFilesWriteOneHeaderAndARowPerAnalysis) {
    CMainFrame& frame = Start();
    std::vector<CTarlonDoc*> docs;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(Fitted(frame, "sample " + std::to_string(i), 8.0 + 10 * i));
        ASSERT_NE(docs.back(), nullptr);
    }
    const std::string file = tmp.file("all.xls");
    int asked = 0;
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) {
        ++asked;
        return file;
    };
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_ALL_CURRENT_MODEL));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g_nExportDataChoice, 1);

    const std::vector<std::string> lines = Lines(testsupport::ReadFileBytes(file));
    const std::vector<std::string> header = Lines(CycleStatsHeader());
    ASSERT_EQ(lines.size(), header.size() + 3);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), lines.begin()));
    // Column 5 is % G1 under the header's second line.
    ASSERT_EQ(Split(header[1])[5], "%G1");
    std::multiset<long> written, fitted;
    std::set<std::string> titles;
    for (std::size_t i = header.size(); i < lines.size(); ++i) {
        const std::vector<std::string> cells = Split(lines[i]);
        ASSERT_GT(cells.size(), 5u);
        written.insert(std::lround(std::stod(cells[5]) * 10));
        titles.insert(cells[1]);
    }
    for (CTarlonDoc* doc : docs) fitted.insert(std::lround(doc->m_pCycleStats->Row(2) * 10));
    EXPECT_EQ(written, fitted);
    EXPECT_EQ(fitted.size(), 3u);
    EXPECT_EQ(std::set<long>(fitted.begin(), fitted.end()).size(), 3u) << "the three analyses differ";
    EXPECT_EQ(titles, (std::set<std::string>{"sample 0", "sample 1", "sample 2"}));

    // A cancelled dialog writes nothing.
    TheViewHooks().chooseStatsFile = [](StatsFileKind) { return std::string(); };
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_ALL_CURRENT_MODEL));
    EXPECT_EQ(Lines(testsupport::ReadFileBytes(file)).size(), header.size() + 3);
}

// SIGTERM (a logout, `kill`) while F3 waits for the statistics file's lock, which another program
// holds: the wait ends at once, the row is refused, and the program is asked to end as it is by
// a signal anywhere else.
TEST_F(PrintAndExport, ASignalEndsTheWaitForALockedStatisticsFileAndTheProgram) {
    ResumeWaitingForLocks();
    ASSERT_TRUE(EndProgramOnSignals());
    CMainFrame& frame = Start();
    ASSERT_NE(Fitted(frame, "signalled", 15.0), nullptr);
    const std::string file = tmp.file("locked.xls");
    testsupport::WriteFileBytes(file, ToCrLf(CycleStatsHeader()));
    const std::string kept = testsupport::ReadFileBytes(file);
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) { return file; };
    g_nExportDataChoice = 1;
    testsupport::HeldLock lock(file, std::chrono::seconds(60));
    ASSERT_TRUE(lock.held());
    std::thread logout([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(::getpid(), SIGTERM);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_CYCLE_STAT_CURRENT));
    const qint64 took = clock.elapsed();
    logout.join();
    EXPECT_LT(took, 2000) << "the wait went on after the signal";
    EXPECT_EQ(testsupport::ReadFileBytes(file), kept);
    ASSERT_GE(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find(file + ": the statistics row could not be written: the file is locked by another program"),
              std::string::npos)
        << boxes.last();
    QApplication::processEvents();
    EXPECT_TRUE(ProgramEndRequested());
    // The program's event loop would end now. Run and ended here, it lets this process's next
    // tests run their dialogs and wait for locks again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    ResumeWaitingForLocks();
}

// With the all-models choice F3 writes six rows, confidence models 1 to 6, and the window shows
// the model it showed before.
TEST_F(PrintAndExport, AllModelsChoiceWritesSixRowsAndKeepsTheShownModel) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = Fitted(frame, "six", 15.0);
    ASSERT_NE(doc, nullptr);
    const std::string file = tmp.file("six.xls");
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) { return file; };
    const int code = doc->CurrentModelCode();
    const double pctG1 = doc->m_pCycleStats->Row(2);
    g_nExportDataChoice = 2;
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_CYCLE_STAT_CURRENT));
    const std::vector<std::string> lines = Lines(testsupport::ReadFileBytes(file));
    const std::size_t header = Lines(CycleStatsHeader()).size();
    ASSERT_EQ(lines.size(), header + 6);
    std::set<std::string> models;
    for (std::size_t i = header; i < lines.size(); ++i) models.insert(Split(lines[i])[3]);
    EXPECT_EQ(models.size(), 6u) << "each row names its own model";
    EXPECT_EQ(doc->CurrentModelCode(), code);
    EXPECT_DOUBLE_EQ(doc->m_pCycleStats->Row(2), pctG1);
}

// The current model with its curves (no dialog) goes to a file named after the analysis in the
// all-files output folder; a second and third export of the same analysis are numbered 0 and 1.
TEST_F(PrintAndExport, CurrentModelAndCurvesGetNumberedNamesInTheOutputFolder) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = Fitted(frame, "curves", 15.0);
    ASSERT_NE(doc, nullptr);
    const fs::path folder = tmp.path() / "all";
    fs::create_directories(folder);
    TextCopy(g_ExportAllDir, folder.string());
    for (int i = 0; i < 3; ++i) TarlonApp().ExportAllFiles('a');
    // The analysis's name (here the pasted histogram's) with ".Trln" taken off.
    std::string base = fs::path(doc->m_strDocFileName).filename().string();
    if (base.empty()) base = doc->GetTitle();
    base = base.substr(0, base.find(".Trln"));
    EXPECT_EQ(base, "curves");
    for (const std::string& name : {base + ".All.XLS", base + ".0.All.XLS", base + ".1.All.XLS"}) {
        const std::string text = testsupport::ReadFileBytes((folder / name).string());
        EXPECT_EQ(Lines(text).size() > Lines(CycleStatsHeader()).size() + 1, true) << name;
        EXPECT_EQ(text.rfind(CycleStatsHeader().substr(0, 20), 0), 0u) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Export Pictures of All Files at 640*480 asks for the folder once and writes one picture of
// that size per analysis window; gate windows are left out.
TEST_F(PrintAndExport, PicturesOfAllFilesHaveTheChosenSize) {
    CMainFrame& frame = Start();
    for (int i = 0; i < 2; ++i) ASSERT_NE(Fitted(frame, "picture " + std::to_string(i), 15.0), nullptr);
    TarlonApp().NewDocument("gate window", kMode1PGate);
    const fs::path folder = tmp.path() / "pictures";
    fs::create_directories(folder);
    std::snprintf(TarlonApp().m_szPictureExt, sizeof TarlonApp().m_szPictureExt, "%s", "PNG");
    int asked = 0;
    TheViewHooks().choosePictureFile = [&](const std::string&, const std::string& proposed, int) {
        ++asked;
        return (folder / proposed).string();
    };
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.QueryCommandState(cmd::ID_PICTURES_640).enabled) << "a gate window is active";
    TarlonApp().ExportAllFiles('6');
    EXPECT_EQ(asked, 1);
    std::vector<QSize> sizes;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".PNG") sizes.push_back(QImage(QString::fromStdString(e.path().string())).size());
    EXPECT_EQ(sizes, (std::vector<QSize>{QSize(640, 480), QSize(640, 480)}));
}

// Save All writes every analysis into the saved-analysis folder under its cleaned name, even
// when the names hold path separators or dots.
TEST_F(PrintAndExport, SaveAllWritesCleanedNamesInsideTheFolderOnly) {
    CMainFrame& frame = Start();
    const fs::path folder = tmp.path() / "saved" / "inner";
    fs::create_directories(folder);
    TextCopy(g_TrlnDir, folder.string());
    for (const char* name : {"../escape", "a/b", "..\\up", "plain"}) ASSERT_NE(Fitted(frame, name, 15.0), nullptr);
    boxes.Answer(kAnswerOk);
    EXPECT_TRUE(frame.RunCommand(cmd::ID_SAVE_ALL_DOCUMENTS));
    ASSERT_GE(boxes.count(), 1u);
    EXPECT_NE(boxes.messages().front().text.find(folder.string()), std::string::npos);

    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path())) {
        if (!e.is_regular_file() || e.path().extension() != ".Trln") continue;
        EXPECT_EQ(e.path().parent_path(), folder) << e.path();
        names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"..divescape.Trln", "adivb.Trln", ".._up.Trln", "plain.Trln"}));

    // Cancel on the note saves nothing more.
    boxes.Answer(kAnswerCancel);
    EXPECT_TRUE(frame.RunCommand(cmd::ID_SAVE_ALL_DOCUMENTS));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

// The walk goes over the windows open when it starts: a window closed on the way is skipped, and
// one opened on the way is not visited, so the walk ends; the first window is active again.
TEST_F(PrintAndExport, WalkSkipsWindowsClosedOnTheWayAndEnds) {
    CMainFrame& frame = Start();
    std::vector<CTarlonDoc*> docs;
    for (int i = 0; i < 4; ++i) docs.push_back(Paste(frame, "w" + std::to_string(i), 15.0));
    platform::CChildFrame* first = frame.MDIGetActive();
    std::vector<CTarlonDoc*> visited;
    const int done = WalkWindows(
        &frame, [](const CTarlonDoc&) { return true; },
        [&](CTarlonView&, CTarlonDoc& doc, bool isFirst) {
            visited.push_back(&doc);
            if (isFirst) {
                // Close the next window in order and open a new one.
                docs[0]->SetModifiedFlag(false);
                for (platform::CChildFrame* child : frame.Children())
                    if (child->GetActiveDocument() == docs[0]) child->close();
                QApplication::processEvents();
                TarlonApp().NewDocument("opened meanwhile", 1);
                frame.MdiArea()->setActiveSubWindow(first);
            }
            return true;
        });
    EXPECT_EQ(done, 3);
    EXPECT_EQ(visited, (std::vector<CTarlonDoc*>{docs[3], docs[1], docs[2]}));
    EXPECT_EQ(frame.MDIGetActive(), first);
}

// "Suppress File Save Prompt" marks every open analysis as not modified, and turning it off
// marks every one modified; the close-previous toggle flips its flag.
TEST_F(PrintAndExport, SavePromptToggleStampsEveryDocument) {
    CMainFrame& frame = Start();
    std::vector<CTarlonDoc*> docs;
    for (int i = 0; i < 3; ++i) docs.push_back(Paste(frame, "t" + std::to_string(i), 15.0));
    g_bSuppressSavePrompt = 1;
    EXPECT_TRUE(frame.RunCommand(cmd::ID_SUPPRESS_SAVE_PROMPT));
    EXPECT_EQ(g_bSuppressSavePrompt, 0);
    for (CTarlonDoc* d : docs) EXPECT_TRUE(d->IsModified());
    EXPECT_TRUE(frame.RunCommand(cmd::ID_SUPPRESS_SAVE_PROMPT));
    for (CTarlonDoc* d : docs) EXPECT_FALSE(d->IsModified());
    const int before = g_bCloseAllPrevWindows;
    EXPECT_TRUE(frame.RunCommand(cmd::ID_CLOSE_ALL_PREV_WINDOWS));
    EXPECT_NE(g_bCloseAllPrevWindows, before);
}

}  // namespace
