// A batch that keeps every file's window, run as a user runs it: File, Open with the files chosen
// and "User's batch Autofit" pressed in the open dialog, then the batch options with AutoFit, a
// statistics row per file and "Close All Windows when  done fitting" cleared, and OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/appglobals.h"
#include "app/batchdialogs.h"
#include "app/mainframe.h"
#include "app/openfilepanel.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "res/commands.h"
#include "support/dnahistfiles.h"
#include "support/fcswriter.h"
#include "support/synthhist.h"
#include "view/tarlonview.h"
#include "gating/paramseldlg.h"
#include "drawntext.h"
#include "batchroad.h"
#include "gatingtest.h"

using gatingtest::AnswerFileDialog;
using gatingtest::AutoFitRowsTo;
using gatingtest::FileOpen;
using gatingtest::OpenWithAutofitMode;
using gatingtest::kData;

namespace {

class KeptWindows : public FileOpen {
protected:
    // `count` copies of the brdu sample's DNA histogram file, k01, k02, ... in `folder`; their
    // names.
    std::vector<std::string> Copies(const std::string& folder, int count) {
        std::filesystem::create_directories(folder);
        const std::string first = folder + "/k01";
        EXPECT_TRUE(testsupport::WriteDnaHistogramFile(kData + "dna/brdu-Data.001", "FL3-A", first));
        std::vector<std::string> names = {"k01"};
        for (int i = 2; i <= count; ++i) {
            const std::string name = (i < 10 ? "k0" : "k") + std::to_string(i);
            std::filesystem::copy_file(first, folder + "/" + name);
            names.push_back(name);
        }
        return names;
    }

    // File, Open of `names` in `folder` with "User's batch Autofit" pressed; in the batch options
    // AutoFit, a current-model row per file in `stats` and every window kept; OK.
    void RunBatch(const std::string& folder, const std::vector<std::string>& names, const std::string& stats) {
        OpenWithAutofitMode(folder, names, 'U', [stats](CBATCHDLG& dlg) {
            dlg.ClickButton(CBATCHDLG::IDC_AUTO_DETECT);
            if (dlg.IsDlgButtonChecked(CBATCHDLG::IDC_CLOSE_ALL)) dlg.ClickButton(CBATCHDLG::IDC_CLOSE_ALL);
            if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_EXCEL_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_EXCEL_GROUP);
            // The statistics file is chosen in the save dialog the choice opens; the last run's
            // choice, shown still on, is taken off first.
            if (TarlonApp().m_bAutoExport[kAutoExportData]) dlg.ClickButton(CBATCHDLG::IDC_CURRENT_MODEL);
            AnswerFileDialog(stats);
            dlg.ClickButton(CBATCHDLG::IDC_CURRENT_MODEL);
            dlg.ClickButton(platform::IDOK);
        });
        ASSERT_TRUE(RunToEnd());
        Settle();
    }

    // `count` files in `folder` holding one histogram of a diploid and an aneuploid cycle (D.I.
    // 1.4), t01, t02, ...; their names.
    std::vector<std::string> TwoCycleFiles(const std::string& folder, int count) {
        std::filesystem::create_directories(folder);
        testsupport::HistogramSpec shape;
        shape.totalEvents = 20000;
        shape.populations = {testsupport::Population{60.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.5},
                             testsupport::Population{84.0, 4.0, -1.0, 2.0, 55.0, 30.0, 15.0, 0.0, 0.5}};
        shape.debrisFraction = 0.12;
        shape.aggregateFraction = 0.05;
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) {
            shape.seed = 10 + i;
            const std::string name = (i < 10 ? "t0" : "t") + std::to_string(i);
            testsupport::WriteFcs(folder + "/" + name, testsupport::CountsHistogramSpec(testsupport::MakeHistogram(shape).counts));
            names.push_back(name);
        }
        return names;
    }

    // The client area a screen leaves the windows of a batch: the main window maximised under a
    // window manager, less its title bar, menu, two tool bars and status line (with openbox 1024 x
    // 630 on a 1024 x 768 screen, and with the same bars 1280 x 886 on a 1280 x 1024 one). The
    // main window is sized so that its area is that.
    static void GiveClientArea(CMainFrame& frame, QSize area) {
        frame.showNormal();
        frame.resize(area);
        Settle();
        const QSize now = frame.MdiArea()->viewport()->size();
        frame.resize(frame.size() + (area - now));
        Settle();
        ASSERT_EQ(frame.MdiArea()->viewport()->size(), area);
    }

    static std::size_t Rows(const std::string& stats) {
        std::ifstream in(stats);
        std::size_t rows = 0;
        for (std::string line; std::getline(in, line);) ++rows;
        return rows >= 2 ? rows - 2 : 0;  // two header lines
    }
};

// Twelve files, twelve windows. While the batch runs with the main window hidden, no window it
// keeps is laid out again or activated in the area for each new file (both go over every window
// open, so each file cost more than the one before); the progress line counts the files done of
// the batch's files. At its end the windows share the client area in four columns, each showing
// its own fit, the last file's window active, and no window is cut at its right edge. The result
// panel and the X axis's numbers read at a readable size, and none of their texts runs into
// another.
TEST_F(KeptWindows, EachWindowIsPlacedAndActivatedOnceAndShownWhole) {
    constexpr int kFiles = 12;
    const std::string folder = tmp.file("kept");
    const std::vector<std::string> names = Copies(folder, kFiles);
    const std::string stats = tmp.file("kept.xls");
    CTarlonApp& app = TarlonApp();
    CMainFrame& frame = *app.m_pMainWnd;
    frame.showNormal();
    frame.resize(1280, 1024);
    Settle();
    QMdiArea* area = frame.MdiArea();

    // What the area does while the batch runs hidden.
    int activations = 0;
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [&](QMdiSubWindow* w) {
        if (w != nullptr && app.m_nBatchMode >= 1 && !frame.isVisible()) ++activations;
    });
    std::map<const QMdiSubWindow*, QRect> placed;
    int moved = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (app.m_nBatchMode < 1 || frame.isVisible()) return;
        for (QMdiSubWindow* w : area->subWindowList()) {
            const auto [at, fresh] = placed.emplace(w, w->geometry());
            if (!fresh && at->second != w->geometry()) {
                ++moved;
                at->second = w->geometry();
            }
        }
    });
    watch.start(0);
    // The progress line as each file leaves it (refreshed at every file here).
    app.BatchProgress()->m_nRefreshIntervalMs = 0;
    std::vector<std::pair<int, std::string>> progress;
    Shell().runAutoAnalysis = [&progress] {
        TarlonApp().RunAutoAnalysis();
        if (TarlonApp().BatchProgress()->HasWindow())
            progress.emplace_back(g_BatchIndex, TarlonApp().BatchProgress()->TimeText().toStdString());
    };

    RunBatch(folder, names, stats);
    watch.stop();
    EXPECT_EQ(Rows(stats), static_cast<std::size_t>(kFiles)) << boxes.last();
    EXPECT_LE(activations, 1);  // the last file's window, as the main window comes back
    EXPECT_EQ(moved, 0);
    EXPECT_GE(placed.size(), static_cast<std::size_t>(kFiles - 1));
    ASSERT_EQ(progress.size(), static_cast<std::size_t>(kFiles - 1));
    for (const auto& [index, text] : progress) {
        const std::string count = "(" + std::to_string(index) + "/" + std::to_string(kFiles) + " processed)";
        EXPECT_NE(text.find(count), std::string::npos) << text;
    }

    // The main window is back, the windows side by side.
    ASSERT_TRUE(frame.isVisible());
    const std::vector<platform::CChildFrame*> windows = frame.Children();
    ASSERT_EQ(windows.size(), static_cast<std::size_t>(kFiles));
    ASSERT_NE(frame.MDIGetActive(), nullptr);
    EXPECT_EQ(frame.MDIGetActive(), area->activeSubWindow());
    EXPECT_EQ(frame.MDIGetActive()->GetActiveDocument()->GetTitle().rfind(names.back(), 0), 0u)
        << frame.MDIGetActive()->GetActiveDocument()->GetTitle();
    const QRect space = area->viewport()->rect();
    std::set<int> columns;
    for (platform::CChildFrame* w : windows) {
        SCOPED_TRACE(w->GetActiveDocument()->GetTitle());
        const auto* doc = dynamic_cast<CTarlonDoc*>(w->GetActiveDocument());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_pStates->states, 8001);
        columns.insert(w->geometry().left());
        EXPECT_TRUE(space.contains(w->geometry().topLeft()));
        EXPECT_LE(w->geometry().right(), space.right());
        // The view within its window's frame: nothing of it, and nothing of its panel, is cut off
        // at the right.
        auto* view = dynamic_cast<CTarlonView*>(w->GetActiveView());
        ASSERT_NE(view, nullptr);
        EXPECT_LE(view->mapTo(w, QPoint(view->width(), 0)).x(), w->contentsRect().right() + 1);
        // Every text inside the view, the result panel's lines readable as drawn.
        std::set<std::string> panel;
        for (int i = 1; i <= doc->m_pRegionStats->PanelLineCount; ++i) {
            std::string line(TextView(doc->m_pResultBlock->PanelLines(i)));
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) panel.insert(line);
        }
        std::size_t drawn = 0;
        for (const gatingtest::DrawnText& t : gatingtest::DrawPage(*view).texts) {
            EXPECT_LE(t.box.right(), view->width() + 0.5) << t.text;
            if (panel.count(t.text) == 0) continue;
            ++drawn;
            if (gatingtest::HasCapitalOrDigit(t.text)) {
                EXPECT_GE(t.ink, 8) << t.text;
            }
        }
        EXPECT_GE(drawn, panel.size());

        // The X axis's numbers hang below the plot's frame, above its label.
        std::set<std::string> ticks;
        for (int i = 0; i <= 8; ++i) ticks.insert(std::to_string(doc->m_nXStart + i * doc->m_nXStep));
        const std::string xLabel(TextView(doc->m_pSampleTexts->XAxisLabel));
        const gatingtest::DrawnPage page = gatingtest::DrawPage(*view);
        double labelBottom = -1.0;
        for (const gatingtest::DrawnText& t : page.texts)
            if (t.text == xLabel) labelBottom = t.box.bottom();
        ASSERT_GT(labelBottom, page.frame.bottom());
        std::vector<const gatingtest::DrawnText*> checked;
        int xNumbers = 0;
        for (const gatingtest::DrawnText& t : page.texts) {
            const bool xNumber = t.box.top() >= page.frame.bottom() - 1.0 && t.box.top() < labelBottom - 1.0 &&
                                 ticks.count(t.text) != 0;
            if (!xNumber && panel.count(t.text) == 0) continue;
            if (xNumber) {
                ++xNumbers;
                EXPECT_GE(t.ink, 8) << t.text;
            }
            checked.push_back(&t);
        }
        EXPECT_GE(xNumbers, 2);  // the first and the last at least
        // Lines may come as close as their characters allow, so their boxes (a line's height with
        // its leading) may overlap a little; two texts collide when they share a column and
        // more than half a line.
        for (std::size_t a = 0; a < checked.size(); ++a) {
            for (std::size_t b = a + 1; b < checked.size(); ++b) {
                const QRectF overlap = checked[a]->box.intersected(checked[b]->box);
                const double line = std::min(checked[a]->box.height(), checked[b]->box.height());
                EXPECT_TRUE(overlap.width() < 1.0 || overlap.height() <= line / 2)
                    << checked[a]->text << " runs into " << checked[b]->text;
            }
        }
    }
    EXPECT_EQ(columns.size(), 4u);
}

// A batch of two-cycle histograms kept in tiles of 4 x 3 and 3 x 3 windows on a 1280 x 1024 and
// on a 1024 x 768 screen. Each window lies within its tile, none over another, and each text of
// its page within the window. Every text of every window is drawn at a readable size (capitals
// and digits at least 8 pixels in the painted image). A result panel or model table that does
// not fit its tile at that size shows the lines that fit, each population's mean, %S, %G2 and
// D.I. among them, the model the panel shows in the table, and a mark that the rest shows in a
// larger window; the texts stay apart, and none is drawn larger than a tile holds.
TEST_F(KeptWindows, TwoCycleTilesDrawEveryTextReadableAndTheFiguresFirst) {
    CTarlonApp& app = TarlonApp();
    CMainFrame& frame = *app.m_pMainWnd;
    struct Case {
        int files;
        std::size_t columns;
        QSize area;
    };
    for (const Case c : {Case{12, 4, {1280, 886}}, Case{9, 3, {1280, 886}}, Case{12, 4, {1024, 630}},
                         Case{9, 3, {1024, 630}}}) {
        const std::string run = std::to_string(c.files) + "-" + std::to_string(c.area.width());
        SCOPED_TRACE(std::to_string(c.files) + " files in an area of " + std::to_string(c.area.width()) + " x " +
                     std::to_string(c.area.height()));
        GiveClientArea(frame, c.area);
        const std::string folder = tmp.file("two" + run);
        RunBatch(folder, TwoCycleFiles(folder, c.files), tmp.file("two" + run + ".xls"));
        const std::vector<platform::CChildFrame*> windows = frame.Children();
        ASSERT_EQ(windows.size(), static_cast<std::size_t>(c.files));
        // Within the area, and no window over another.
        const QRect area = frame.MdiArea()->viewport()->rect();
        for (std::size_t a = 0; a < windows.size(); ++a) {
            EXPECT_TRUE(area.contains(windows[a]->geometry())) << windows[a]->geometry().width() << " x "
                                                               << windows[a]->geometry().height();
            for (std::size_t b = a + 1; b < windows.size(); ++b)
                EXPECT_FALSE(windows[a]->geometry().intersects(windows[b]->geometry())) << a << " and " << b;
        }
        std::set<int> columns;
        int partPanels = 0;
        for (platform::CChildFrame* w : windows) {
            SCOPED_TRACE(w->GetActiveDocument()->GetTitle());
            columns.insert(w->geometry().left());
            const auto* doc = dynamic_cast<CTarlonDoc*>(w->GetActiveDocument());
            ASSERT_NE(doc, nullptr);
            ASSERT_EQ(doc->m_pStates->states, 8001);
            ASSERT_EQ(std::string(doc->m_pPeakParams->PeakMode, 3), "Two");
            auto* view = dynamic_cast<CTarlonView*>(w->GetActiveView());
            ASSERT_NE(view, nullptr);
            const gatingtest::DrawnPage page = gatingtest::DrawPage(*view);
            std::set<std::string> drawn;
            for (const gatingtest::DrawnText& t : page.texts) {
                drawn.insert(t.text);
                if (gatingtest::HasCapitalOrDigit(t.text)) {
                    EXPECT_GE(t.ink, 8) << '"' << t.text << '"';
                }
                // Nor larger than a tile can hold: a line with brackets and descenders of the
                // readable size is some 13 pixels from top to bottom.
                EXPECT_LE(t.ink, 16) << '"' << t.text << '"';
                EXPECT_LE(t.box.right(), view->width() + 0.5) << t.text;
                EXPECT_LE(t.box.bottom(), view->height() + 0.5) << t.text;
            }
            // The view within its window's frame.
            EXPECT_TRUE(w->contentsRect().contains(QRect(view->mapTo(w, QPoint(0, 0)), view->size())))
                << view->width() << " x " << view->height();
            // The panel: its titles and each population's figures always; a mark for the rest.
            std::size_t panelLines = 0, panelDrawn = 0;
            for (int i = 1; i <= doc->m_pRegionStats->PanelLineCount; ++i) {
                std::string line(TextView(doc->m_pResultBlock->PanelLines(i)));
                while (!line.empty() && line.back() == ' ') line.pop_back();
                if (line.empty()) continue;
                ++panelLines;
                if (drawn.count(line) != 0) ++panelDrawn;
                const std::string label = line.substr(line.find_first_not_of(' '));
                for (const char* first : {"DIPLOID", "ANEUPL.", "Mean G1", "% S", "% G2", "D.I.", "Ave. %S"}) {
                    if (label.rfind(first, 0) == 0) {
                        EXPECT_EQ(drawn.count(line), 1u) << '"' << line << '"';
                    }
                }
            }
            const bool marked = std::any_of(drawn.begin(), drawn.end(), [](const std::string& t) { return t.rfind("(more", 0) == 0; });
            if (panelDrawn < panelLines) {
                ++partPanels;
                EXPECT_TRUE(marked);
            }
            // The model table: its heading and the row of the model the panel shows.
            const int slot = doc->m_pModelSets->iStatsSlot;
            ASSERT_GE(slot, 1);
            for (int row : {0, slot}) {
                std::string cell(TextView(doc->m_pResultBlock->SummaryCell(0, row + 1)));
                cell.erase(0, cell.find_first_not_of(' '));
                while (!cell.empty() && cell.back() == ' ') cell.pop_back();
                EXPECT_EQ(drawn.count(cell), 1u) << '"' << cell << '"';
            }
            // No two texts share a column and more than half a line.
            for (std::size_t a = 0; a < page.texts.size(); ++a) {
                for (std::size_t b = a + 1; b < page.texts.size(); ++b) {
                    const QRectF overlap = page.texts[a].box.intersected(page.texts[b].box);
                    const double line = std::min(page.texts[a].box.height(), page.texts[b].box.height());
                    EXPECT_TRUE(overlap.width() < 1.0 || overlap.height() <= line / 2)
                        << page.texts[a].text << " runs into " << page.texts[b].text;
                }
            }
        }
        EXPECT_EQ(columns.size(), c.columns);
        // The tiles of this screen are too low for a whole two-cycle panel.
        EXPECT_GT(partPanels, 0);
        ASSERT_TRUE(frame.RunCommand(cmd::ID_CLOSE_ALL_WINDOWS));
        Settle();
    }
}

// A batch that keeps its windows saves a picture of each file as it is fitted, the main window
// hidden. The last file's picture is drawn at the size the others are, not at the size of its
// tile once the windows are laid out side by side: the pictures of copies of one file are the
// same pixels but for the title, whatever the screen's tiles. (The first file's window is made
// before the main window is hidden.)
TEST_F(KeptWindows, TheLastFilesPictureIsDrawnAsTheOthersAre) {
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    GiveClientArea(frame, {1024, 630});
    const std::string folder = tmp.file("pictured");
    const std::vector<std::string> names = Copies(folder, 3);
    const std::string pictures = tmp.file("pictures");
    std::filesystem::create_directories(pictures);
    OpenWithAutofitMode(folder, names, 'U', [&](CBATCHDLG& dlg) {
        dlg.ClickButton(CBATCHDLG::IDC_AUTO_DETECT);
        if (dlg.IsDlgButtonChecked(CBATCHDLG::IDC_CLOSE_ALL)) dlg.ClickButton(CBATCHDLG::IDC_CLOSE_ALL);
        if (!dlg.IsDlgButtonChecked(CBATCHDLG::IDC_PICTURE_GROUP)) dlg.ClickButton(CBATCHDLG::IDC_PICTURE_GROUP);
        AnswerFileDialog(pictures + "/To be generated by computer..png");
        dlg.ClickButton(CBATCHDLG::IDC_PICTURE_1X);
        dlg.ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(RunToEnd());
    Settle();
    ASSERT_EQ(frame.Children().size(), names.size());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char ch) { return std::tolower(ch); });
        if (extension == ".png") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), names.size());
    // The pictures of the second and the last copy, each without its title (the file's name).
    const auto untitled = [](const std::string& file) {
        QImage picture(QString::fromStdString(file));
        QPainter blank(&picture);
        blank.fillRect(QRect(0, 0, picture.width(), picture.height() / 20), Qt::white);
        return picture;
    };
    const QImage middle = untitled(files[1]);
    const QImage last = untitled(files[2]);
    ASSERT_FALSE(middle.isNull()) << files[1];
    EXPECT_EQ(last.size(), middle.size());
    EXPECT_TRUE(last == middle) << files[2] << " differs from " << files[1];
}

// What a window manager does to the main window around a batch, as seen on X with openbox: the
// main window hidden while the batch runs reads 640 x 480 (so the batch's windows are opened in
// that area), and the window manager gives it its maximised size back only after it is shown
// again, a moment later, once the program's waiting messages have run. Offscreen a hidden window
// is not laid out again, so the stand-in gives the window its small size before the batch.
class WindowManagerStandIn : public QObject {
public:
    static constexpr int kAnswerMs = 100;
    WindowManagerStandIn(QWidget& window, QSize shown) : window_(window), shown_(shown) {
        window.resize(640, 480);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show)
            QTimer::singleShot(kAnswerMs, this, [this] { window_.resize(shown_); });
        return false;
    }

private:
    QWidget& window_;
    QSize shown_;
};

// Eight list-mode files in a batch that keeps its DNA windows, on a screen whose window manager
// sizes the main window as it comes back after the batch. The kept windows were laid out in
// the area the hidden window had, a corner of about 630 x 350 of the 1280 x 886 the user sees;
// they fill the area in their tiles now, and still follow it while nobody has moved them.
TEST_F(KeptWindows, AListModeBatchsWindowsFillTheAreaTheMainWindowComesBackTo) {
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    GiveClientArea(frame, {1280, 886});
    const QSize area = frame.MdiArea()->viewport()->size();
    WindowManagerStandIn manager(frame, frame.size());
    Settle();
    const std::string folder = tmp.file("listmode");
    std::filesystem::create_directories(folder);
    std::vector<std::string> names;
    for (int i = 1; i <= 8; ++i) {
        names.push_back("l0" + std::to_string(i));
        std::filesystem::copy_file(kData + "dna/A01-A01", folder + "/" + names.back());
    }
    OpenWithAutofitMode(folder, names, 'U', AutoFitRowsTo(tmp.file("rows.xls"), true));
    ASSERT_NE(g_pParamSelDlg, nullptr);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FITC-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3 * WindowManagerStandIn::kAnswerMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Settle();
    }

    ASSERT_EQ(frame.MdiArea()->viewport()->size(), area);
    const std::vector<platform::CChildFrame*> kept = frame.Children();
    ASSERT_EQ(kept.size(), names.size());
    // Three columns of two or three windows, edge to edge over the whole area.
    QRect covered;
    for (platform::CChildFrame* w : kept) {
        EXPECT_FALSE(w->isMaximized());
        EXPECT_GE(w->width(), area.width() / 3 - 1);
        EXPECT_GE(w->height(), area.height() / 3 - 1);
        covered |= w->geometry();
    }
    EXPECT_EQ(covered, QRect(QPoint(0, 0), area));

    // A window the user moves is the user's layout: a later size of the area leaves it be.
    kept.front()->move(40, 40);
    const QRect moved = kept.front()->geometry();
    frame.resize(frame.size() - QSize(200, 100));
    Settle();
    EXPECT_EQ(kept.front()->geometry(), moved);
}

}  // namespace
