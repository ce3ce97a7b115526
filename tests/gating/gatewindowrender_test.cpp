// Gate windows over a real list-mode file drawn as the user sees them: the bivariate DNA/BrdU
// map of a two-parameter gate window (recorded, and kept as a picture for a person to look at),
// a one-parameter gate window with the marker line that follows the pointer, and the picture
// commands of both.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gatingtest.h"
#include "view/tarlonview.h"

using gatingtest::FileOpen;
using gatingtest::kData;
using platform::Primitive;

namespace {

class GateWindowRender : public FileOpen {
protected:
    static constexpr const char* kBrdu = "dna/brdu-Data.001";
    void TearDown() override {
        TheViewHooks().choosePictureFile = nullptr;
        FileOpen::TearDown();
    }
    CMDIDialog& Dlg() { return *g_pParamSelDlg; }
    static CTarlonView* ViewOf(platform::CChildFrame* frame) {
        return dynamic_cast<CTarlonView*>(frame->GetActiveView());
    }
    static int CountImagePixels(const QImage& image, QRgb color) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
        return n;
    }
    // F2 in the active window with the picture name dialog answered with `name`; the picture
    // read back.
    QImage ExportF2(const char* folderName) {
        const std::string folder = tmp.file(folderName);
        std::filesystem::create_directories(folder);
        TextCopy(g_Export1PPictureDir, folder);
        TextCopy(g_Export2PPictureDir, folder);
        TheViewHooks().choosePictureFile = [](const std::string& dir, const std::string&, int) {
            return dir + "/window.png";
        };
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        EXPECT_TRUE(frame.QueryCommandState(cmd::ID_EXPORT_PICTURE_CURRENT).enabled);
        EXPECT_TRUE(frame.QueryCommandState(cmd::ID_EXPORT_PICTURE_640).enabled ||
                    frame.QueryCommandState(cmd::ID_EXPORT_PICTURE_1600).enabled);
        EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_PICTURE_CURRENT));
        return QImage(QString::fromStdString(folder + "/window.png"));
    }
};

TEST_F(GateWindowRender, BivariateMapIsDrawnCellByCellWithAxesAndCount) {
    Open(kData + kBrdu);
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    const int dna = Slot("FL3-A"), brdu = Slot("FL1-H");
    ASSERT_GE(dna, 0);
    ASSERT_GE(brdu, 0);
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kXParam + 0, dna));
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kYParam + 0, brdu));
    ASSERT_TRUE(Dlg().ClickButton(psel::kGate2P + 0));
    ASSERT_NE(g_Gate2PFrames[0], nullptr) << boxes.last();
    CTarlonView* view = ViewOf(g_Gate2PFrames[0]);
    ASSERT_NE(view, nullptr);
    CTarlonDoc* doc = view->GetDocument();
    const HistData& hd = *doc->m_pHistData;

    int filled = 0, ones = 0;
    uint16_t peak = 0;
    for (uint16_t c : hd.Histogram2D) {
        filled += c > 0;
        ones += c == 1;
        peak = std::max(peak, c);
    }
    // What a person checked on the picture: the 10000 events of the file spread over a few
    // thousand cells, the G1 cluster's densest cell well below 32767.
    EXPECT_EQ(doc->m_nTotalEvents, 10000);
    EXPECT_GT(filled, 500);
    EXPECT_EQ(static_cast<uint16_t>(hd.Interior2DPeak), peak);

    platform::RecordingBackend rec(QSize(view->width(), view->height()));
    view->DrawOn(rec);
    int cells = 0, top = 0, lowest = 0;
    for (const Primitive* p : rec.OfKind(Primitive::Rectangle)) {
        if (p->brush.color == platform::RGB(255, 255, 255)) continue;
        ++cells;
        top += p->brush.color == view->Gdi(kColorBrush + 15).brush.color;
        lowest += p->brush.color == platform::RGB(0, 0, 255);
    }
    EXPECT_EQ(cells, filled);  // one rectangle for every non-empty cell, none for empty ones
    EXPECT_GE(top, 1);         // the densest cell at the top level
    EXPECT_GE(lowest, ones);   // single events at the lowest
    EXPECT_EQ(g_nPlotMargin, 12);
    bool countLine = false;
    for (const Primitive* p : rec.OfKind(Primitive::Text)) {
        countLine |= p->text == "Total Cells = 10000 " || p->text.find("/   10000=") != std::string::npos;
    }
    EXPECT_TRUE(countLine);
    for (const char* label : {"0", "32", "64", "96", "128"}) {
        bool found = false;
        for (const Primitive* p : rec.OfKind(Primitive::Text)) found |= p->text == label;
        EXPECT_TRUE(found) << label;
    }

    // The picture a person looks at.
    QImage image(view->width(), view->height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        platform::PainterBackend backend(painter);
        view->DrawOn(backend);
    }
    const QString dir = QCoreApplication::applicationDirPath() + "/../test-output";
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(image.save(dir + "/gate2p_brdu_map.png", "PNG"));
    EXPECT_GT(CountImagePixels(image, qRgb(0, 0, 255)), 0);

    // F2 writes the window's picture: in greys while black-and-white output is chosen (the
    // shipped settings), the densest cells black; in colour otherwise.
    TarlonApp().m_bBWPrint = 1;
    const QImage grey = ExportF2("grey");
    ASSERT_FALSE(grey.isNull()) << boxes.last();
    EXPECT_EQ(CountImagePixels(grey, qRgb(0, 0, 255)), 0);
    int greys = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb c = grey.pixel(x, y);
            greys += qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 0 && qRed(c) < 255;
        }
    EXPECT_GT(greys, 1000);
    TarlonApp().m_bBWPrint = 0;
    const QImage colour = ExportF2("colour");
    ASSERT_FALSE(colour.isNull()) << boxes.last();
    EXPECT_GT(CountImagePixels(colour, qRgb(0, 0, 255)), 0);

    // Copy with no region selected puts the window's picture on the clipboard.
    QGuiApplication::clipboard()->clear();
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_EDIT_COPY));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_GT(CountImagePixels(copied, qRgb(0, 0, 255)), 0);
}

TEST_F(GateWindowRender, OneParameterGateWindowOfAFileOpenedByNameDrawsItsHistogramAndExports) {
    // Opened by name (the framework's open, as for a file given on the command line): the
    // windows of the list-mode file paint once it has reached the gating window.
    CTarlonApp& app = TarlonApp();
    app.OnFileNew();
    ASSERT_NE(Active(), nullptr);
    ASSERT_TRUE(Active()->OnOpenDocument(kData + kBrdu));
    app.OnIdle(0);
    Settle();
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(Dlg().ClickButton(psel::kGate1P + 0));
    ASSERT_NE(g_Gate1PFrames[0], nullptr) << boxes.last();
    CTarlonView* view = ViewOf(g_Gate1PFrames[0]);
    ASSERT_NE(view, nullptr);
    CTarlonDoc* doc = view->GetDocument();
    platform::RecordingBackend rec(QSize(view->width(), view->height()));
    view->DrawOn(rec);
    const auto lines = rec.OfKind(Primitive::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(static_cast<int>(lines[0]->logical.size()), doc->m_pHistData->NumChannels + 1);
    EXPECT_GT(doc->m_pHistData->NumChannels, 0);
    EXPECT_EQ(view->m_n1PBandHeight, g_nTextHeight);  // no regions yet: one line
    const QImage picture = ExportF2("pictures1p");
    ASSERT_FALSE(picture.isNull()) << boxes.last();
    EXPECT_GT(CountImagePixels(picture, qRgb(0, 0, 0)), 0);
}

// The pointer over a one-parameter gate window: a marker line stands across the plot at the
// pointer's channel (and nowhere else), moves with the pointer, and goes when the pointer leaves.
TEST_F(GateWindowRender, MarkerLineFollowsThePointerAcrossAOneParameterPlot) {
    Open(kData + kBrdu);
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(Dlg().ClickButton(psel::kGate1P + 0));
    ASSERT_NE(g_Gate1PFrames[0], nullptr) << boxes.last();
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.MdiArea()->setActiveSubWindow(g_Gate1PFrames[0]);
    g_Gate1PFrames[0]->showMaximized();
    Settle();
    CTarlonView* view = ViewOf(g_Gate1PFrames[0]);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_bActive);
    const QImage plain = view->grab().toImage();

    // The columns that differ from the window without the marker, and the most pixels one holds.
    const auto changed = [&](const QImage& shown) {
        std::vector<int> columns;
        int most = 0;
        for (int x = 0; x < shown.width(); ++x) {
            int n = 0;
            for (int y = 0; y < shown.height(); ++y) n += shown.pixel(x, y) != plain.pixel(x, y);
            if (n > 0) columns.push_back(x);
            most = std::max(most, n);
        }
        return std::make_pair(columns, most);
    };
    const int y = view->height() / 2;
    for (const int x : {view->width() / 3, view->width() * 2 / 3}) {
        SCOPED_TRACE(x);
        // The window system's move, with no button down.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), view->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QCoreApplication::processEvents();
        const auto [columns, most] = changed(view->grab().toImage());
        ASSERT_FALSE(columns.empty());
        EXPECT_LE(columns.back() - columns.front(), 2) << "one line";
        EXPECT_LE(std::abs(columns.front() - x), 2) << "at the pointer";
        EXPECT_GT(most, view->height() / 3) << "across the plot";
        // The status bar reads out the same channel.
        const int channel = static_cast<int>(view->ClientXToChannel(x, y, view->GetDocument()));
        EXPECT_TRUE(g_pStatusBar->currentMessage().startsWith(QStringLiteral("X=%1,").arg(channel)));
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_TRUE(changed(view->grab().toImage()).first.empty());
}

}  // namespace
