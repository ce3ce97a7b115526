// Correlated two-parameter histograms as a lab uses them: maps of the DNA/BrdU list-mode file
// written as FCS 2.0 $MODE C files and opened with File, Open; the subtraction picked, aligned,
// saved and reopened; the projection line dragged; regions drawn and their statistics exported;
// the shift dialog's arrows; the windows and toolbars round them.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "gating/shift2pdialog.h"
#include "gating/subtract2pdialog.h"
#include "gatingtest.h"
#include "input/map2p.h"
#include "res/resources.h"
#include "support/dnahistfiles.h"
#include "support/fcswriter.h"
#include "support/pdfprint.h"
#include "view/drawtool.h"
#include "view/rendernumbers.h"
#include "view/tarlonview.h"

namespace {

using gatingtest::FileOpen;
using gatingtest::kData;
using map2p::Cell;
using testsupport::MapOfEvents;

const std::string kBrdu = kData + "dna/brdu-Data.001";
// The BrdU-negative events: FL1-H below 200 of 1024.
constexpr long kLowBrdu = 200;
// The shifts built into the test maps.
constexpr double kBuiltInXScale = 0.95;
constexpr int kBuiltInYShift = 5;

class CorrelatedMaps : public FileOpen {
protected:
    void SetUp() override {
        FileOpen::SetUp();
        g_ptLastClick = QPoint(-1, -1);
        CDrawTool::c_nCurrentShape = kShapeSelect;
        // The maps are opened side by side: the question whether to close the windows open
        // before is answered No once, as the user does.
        g_bCloseAllPrevAsked = 1;
        g_bCloseAllPrevWindows = 0;
    }
    // The dialogs a test answers itself are set again by the next start of the program.
    void TearDown() override {
        CDrawTool::c_nCurrentShape = kShapeSelect;
        FileOpen::TearDown();
    }

    // The map of the file's DNA (FL3-A) against BrdU (FL1-H), written as a correlated histogram
    // file and opened with File, Open: its window.
    CTarlonDoc* OpenMap(const std::string& name, const MapOfEvents& how) {
        const std::string path = tmp.file(name);
        if (!testsupport::WriteCorrelatedMapFile(kBrdu, "FL3-A", "FL1-H", how, path)) {
            ADD_FAILURE() << "no map of " << kBrdu;
            return nullptr;
        }
        return OpenFile(path);
    }
    CTarlonDoc* OpenFile(const std::string& path) {
        Open(path);
        CTarlonDoc* doc = Active();
        EXPECT_NE(doc, nullptr) << boxes.last();
        if (doc == nullptr) return nullptr;
        EXPECT_EQ(doc->m_nMode, kMode2PGate);
        EXPECT_EQ(doc->m_pDataFileInfo->DataMode, 'C');
        return doc;
    }

    static CTarlonView* ViewOf(CTarlonDoc* doc) {
        return doc && doc->m_pChildFrame ? dynamic_cast<CTarlonView*>(doc->m_pChildFrame->GetActiveView()) : nullptr;
    }
    static CTarlonView* Activate(CTarlonDoc* doc) {
        CTarlonView* view = ViewOf(doc);
        TarlonApp().m_pMainWnd->MdiArea()->setActiveSubWindow(doc->m_pChildFrame);
        if (view != nullptr) {
            view->OnActivateView(true, view, nullptr);
            view->grab();  // painted once, so the map's geometry is the one on the screen
        }
        return view;
    }
    // The client point of a map channel in the document's window.
    static QPoint At(CTarlonView* view, CTarlonDoc* doc, int cx, int cy) {
        QPoint p(cx, cy);
        view->MeanToDP(p, doc);
        return p;
    }
    static void Click(CTarlonView* view, QPoint p) {
        g_ptLastClick = QPoint(-1, -1);
        view->OnLButtonDown(MK_LBUTTON, p);
        view->OnLButtonUp(0, p);
    }
    static bool Run(int id) {
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        if (!frame.QueryCommandState(id).enabled) return false;
        return frame.RunCommand(id);
    }
    static bool Enabled(int id) {
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        return frame.QueryCommandState(id).enabled;
    }
    static std::vector<uint16_t> MapOf(const CTarlonDoc* doc) {
        return {doc->m_pHistData->Histogram2D, doc->m_pHistData->Histogram2D + map2p::kMapCells};
    }
    // The line of the cell count a map's window draws ("Total Cells = N " or the gated share).
    static std::string CountLine(CTarlonDoc* doc) {
        CTarlonView* view = ViewOf(doc);
        if (view == nullptr) return "no view";
        platform::RecordingBackend rec(view->size());
        view->DrawOn(rec);
        for (const platform::Primitive* p : rec.OfKind(platform::Primitive::Text))
            if (p->text.rfind("Total Cells", 0) == 0 || p->text.find('=') != std::string::npos) return p->text;
        return "no count line";
    }
    static QString Text(platform::CTableDialog& dlg, int id) {
        auto* label = qobject_cast<QLabel*>(dlg.GetDlgItem(id));
        return label ? label->text() : dlg.GetDlgItemText(id);
    }
    // The subtraction dialog's side button, then a click in that side's window.
    static void Pick(CSubstract2P& dlg, int button, CTarlonDoc* doc) {
        ASSERT_TRUE(dlg.ClickButton(button));
        CTarlonView* view = Activate(doc);
        ASSERT_NE(view, nullptr);
        Click(view, QPoint(view->width() / 2, view->height() / 2));
    }
    // Subtract Neg with the negative and positive windows picked.
    CSubstract2P* StartSubtraction(CTarlonDoc* neg, CTarlonDoc* pos) {
        Activate(pos);
        EXPECT_TRUE(Run(cmd::ID_SUBTRACT_NEG));
        CSubstract2P* dlg = TarlonApp().m_pSubtract2P;
        if (dlg == nullptr) return nullptr;
        Pick(*dlg, CSubstract2P::IDC_NEGATIVE, neg);
        Pick(*dlg, CSubstract2P::IDC_POSITIVE, pos);
        EXPECT_EQ(dlg->m_pNegativeDoc, neg);
        EXPECT_EQ(dlg->m_pPositiveDoc, pos);
        return dlg;
    }
    // Add 2P Region and a quadrilateral over the given channels, corner by corner, closed by a
    // double-click.
    void DrawRegion(CTarlonDoc* doc, int x0, int y0, int x1, int y1) {
        CTarlonView* view = Activate(doc);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->OnCmdMsg(cmd::ID_ADD_2P_REGION));
        gatingtest::ClickPolygon(*view, {At(view, doc, x0, y0), At(view, doc, x1, y0), At(view, doc, x1, y1),
                                         At(view, doc, x0, y1)});
    }
};

}  // namespace

// The negative: the BrdU-negative events; the positive: the same events 5 channels up in Y.
// Each picked map shows its own peak row, and Align Y finds the 5 channels.
TEST_F(CorrelatedMaps, SubtractionShowsEachPeakRowAndAlignYFindsTheBuiltInShift) {
    CTarlonDoc* neg = OpenMap("low.fcs", {kLowBrdu, 1.0, 0});
    CTarlonDoc* pos = OpenMap("low-up5.fcs", {kLowBrdu, 1.0, kBuiltInYShift});
    ASSERT_TRUE(neg && pos);
    CSubstract2P* dlg = StartSubtraction(neg, pos);
    ASSERT_NE(dlg, nullptr);

    // The BrdU-negative cells are densest in rows 9 to 12 (FL1-H about 80 of 1024); the
    // positive's 5 rows up. Both are shown.
    EXPECT_NEAR(neg->m_f2PPeakY, 10.5, 2);
    EXPECT_NEAR(pos->m_f2PPeakY - neg->m_f2PPeakY, kBuiltInYShift, 1);
    EXPECT_EQ(Text(*dlg, CSubstract2P::IDC_NEG_YPEAK).toStdString(), render::Cell("Ypeak=%.2f", neg->m_f2PPeakY));
    EXPECT_EQ(Text(*dlg, CSubstract2P::IDC_POS_YPEAK).toStdString(), render::Cell("Ypeak=%.2f", pos->m_f2PPeakY));
    EXPECT_NE(Text(*dlg, CSubstract2P::IDC_NEG_YPEAK), "Ypeak=0.00");

    // Align Y: the positive moves down by the built-in shift.
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_Y));
    EXPECT_NEAR(dlg->m_fYShift, -kBuiltInYShift, 0.5);
    EXPECT_NEAR(pos->m_f2PPeakY, neg->m_f2PPeakY, 1);
    // The halve-peak search lands there too.
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_HALVE_Y));
    EXPECT_NEAR(dlg->m_fYShift, -kBuiltInYShift, 0.5);
    EXPECT_NEAR(pos->m_pHistData->Peak2DY, neg->m_pHistData->Peak2DY, 1);
    // Align X on maps of one X scale: 1.
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_X));
    EXPECT_NEAR(dlg->m_fXScale, 1.0, 0.02);
    // New G0, then a double-click on the negative's G0: the search finds its peak row again.
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_NEW_G0));
    CTarlonView* view = Activate(neg);
    const QPoint g0 = At(view, neg, static_cast<int>(neg->m_fG0XMean), static_cast<int>(neg->m_f2PPeakY) + 2);
    Click(view, g0);
    view->OnLButtonDblClk(MK_LBUTTON, g0);
    EXPECT_NEAR(neg->m_f2PPeakY, 10.5, 2);
    EXPECT_EQ(Text(*dlg, CSubstract2P::IDC_NEG_YPEAK).toStdString(), render::Cell("Ypeak=%.2f", neg->m_f2PPeakY));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    ASSERT_TRUE(dlg->ClickButton(platform::IDCANCEL));
    Settle();
}

// A positive map with nothing in its G0 band (all its cells below row 3): Align Y has nothing to
// compare, says so and leaves the data as they are.
TEST_F(CorrelatedMaps, AlignYThatFindsNoBandChangesNothingAndSaysSo) {
    CTarlonDoc* neg = OpenMap("low.fcs", {kLowBrdu, 1.0, 0});
    std::vector<uint16_t> flat(128 * 128, 0);
    for (int x = 20; x < 32; ++x)
        for (int y = 0; y < 3; ++y) flat[static_cast<std::size_t>(y * 128 + x)] = 40;
    const std::string path = tmp.file("flat.fcs");
    testsupport::WriteFcs(path, testsupport::CorrelatedMapSpec("FL3-A", "FL1-H", flat));
    CTarlonDoc* pos = OpenFile(path);
    ASSERT_TRUE(neg && pos);
    CSubstract2P* dlg = StartSubtraction(neg, pos);
    ASSERT_NE(dlg, nullptr);
    const std::vector<uint16_t> before = MapOf(pos);
    const float shift = dlg->m_fYShift;
    boxes.clear();
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_Y));
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("Align Y found no counts"), std::string::npos) << boxes.last();
    EXPECT_EQ(MapOf(pos), before);
    EXPECT_EQ(dlg->m_fYShift, shift);
    ASSERT_TRUE(dlg->ClickButton(platform::IDCANCEL));
    Settle();
}

// Subtract Y asks for the result's file in the save dialog, writes it and opens it: the window
// holds the subtracted map, and the file opened again holds the same counts. A cancelled dialog
// makes nothing.
TEST_F(CorrelatedMaps, SubtractYSavesTheResultAndOpensTheSavedFile) {
    CTarlonDoc* neg = OpenMap("low.fcs", {kLowBrdu, 1.0, 0});
    CTarlonDoc* pos = OpenMap("all.fcs", {});
    ASSERT_TRUE(neg && pos);
    CSubstract2P* dlg = StartSubtraction(neg, pos);
    ASSERT_NE(dlg, nullptr);
    const std::string posTitle = pos->GetTitle();
    std::vector<uint16_t> want(map2p::kMapCells);
    map2p::SubtractMaps(pos->m_pHistData->Histogram2D, 128, neg->m_pHistData->Histogram2D, 128, want.data());
    ASSERT_GT(std::accumulate(want.begin(), want.end(), int64_t{0}), 1000);  // the BrdU-positive cells

    std::string proposed;
    std::string answer;
    DocumentShell().chooseDocumentFile = [&](CTarlonDoc&, const std::string&, const std::string& name) {
        proposed = name;
        return answer;
    };
    // Cancelled: no file, no window, and the saved blocks are the positive's own again.
    const std::size_t windows = Windows();
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_SUBTRACT_Y));
    EXPECT_EQ(proposed, "all.fcs-low.fcs.Trln");
    EXPECT_EQ(Windows(), windows);
    EXPECT_NE(cDataFileInfo_Saved.DataMode, 'S');

    answer = tmp.file("pos minus neg");
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_SUBTRACT_Y));
    const std::string file = answer + ".Trln";
    ASSERT_TRUE(std::filesystem::exists(file)) << boxes.last();
    ASSERT_EQ(Windows(), windows + 1) << boxes.last();
    CTarlonDoc* result = Active();
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, pos);
    EXPECT_EQ(MapOf(result), want);
    // The result shows its cells as the source maps show theirs.
    const int64_t cells = std::accumulate(want.begin(), want.end(), int64_t{0});
    EXPECT_EQ(CountLine(pos).rfind("Total Cells = ", 0), 0u) << CountLine(pos);
    EXPECT_EQ(CountLine(result), "Total Cells = " + std::to_string(cells) + " ");
    EXPECT_TRUE(IsTwoParameterData(result));
    EXPECT_STREQ(result->m_pDataFileInfo->DataFileTitle, "all.fcs-low.fcs");
    // The positive is still itself, and nothing else would be written with the result's map.
    EXPECT_EQ(pos->GetTitle(), posTitle);
    EXPECT_NE(MapOf(pos), want);
    EXPECT_NE(cDataFileInfo_Saved.DataMode, 'S');

    // OK keeps the result; the file opened again holds the same counts.
    ASSERT_TRUE(dlg->ClickButton(platform::IDOK));
    Settle();
    EXPECT_EQ(Windows(), windows + 1);
    TarlonApp().OpenExistingDocuments({file});
    CTarlonDoc* again = Active();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, result);
    EXPECT_EQ(MapOf(again), want);
    EXPECT_EQ(again->m_pHistData->HistTotal, cells);
    EXPECT_EQ(CountLine(again), "Total Cells = " + std::to_string(cells) + " ");
}

// Cancel closes the results the subtraction opened (their files stay).
TEST_F(CorrelatedMaps, CancelClosesTheResultWindowsAndKeepsTheirFiles) {
    CTarlonDoc* neg = OpenMap("low.fcs", {kLowBrdu, 1.0, 0});
    CTarlonDoc* pos = OpenMap("all.fcs", {});
    ASSERT_TRUE(neg && pos);
    const std::vector<uint16_t> posMap = MapOf(pos);
    CSubstract2P* dlg = StartSubtraction(neg, pos);
    ASSERT_NE(dlg, nullptr);
    const std::string answer = tmp.file("result");
    DocumentShell().chooseDocumentFile = [&](CTarlonDoc&, const std::string&, const std::string&) { return answer; };
    const std::size_t windows = Windows();
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_Y));
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_SUBTRACT_Y));
    ASSERT_EQ(Windows(), windows + 1);
    ASSERT_TRUE(dlg->ClickButton(platform::IDCANCEL));
    Settle();
    EXPECT_EQ(Windows(), windows);
    EXPECT_TRUE(std::filesystem::exists(answer + ".Trln"));
    EXPECT_EQ(MapOf(pos), posMap);
}

// One window cannot be both sides: the second pick of it is refused with a word, and the pick
// stays armed for the other window.
TEST_F(CorrelatedMaps, OneWindowIsNeverBothSides) {
    CTarlonDoc* neg = OpenMap("low.fcs", {kLowBrdu, 1.0, 0});
    CTarlonDoc* pos = OpenMap("all.fcs", {});
    ASSERT_TRUE(neg && pos);
    Activate(neg);
    ASSERT_TRUE(Run(cmd::ID_SUBTRACT_NEG));
    CSubstract2P* dlg = TarlonApp().m_pSubtract2P;
    ASSERT_NE(dlg, nullptr);
    // The dialog is a window of the main window's: a click in a map never sends it behind.
    EXPECT_EQ(dlg->parentWidget(), TarlonApp().m_pMainWnd);
    EXPECT_TRUE(dlg->isWindow());
    Pick(*dlg, CSubstract2P::IDC_NEGATIVE, neg);
    boxes.clear();
    Pick(*dlg, CSubstract2P::IDC_POSITIVE, neg);
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("already the negative side"), std::string::npos) << boxes.last();
    EXPECT_EQ(dlg->m_pPositiveDoc, nullptr);
    EXPECT_EQ(g_bChoosePositive, 1);
    EXPECT_FALSE(dlg->ClickButton(CSubstract2P::IDC_SUBTRACT_Y));
    // The other window then is the positive side.
    CTarlonView* view = Activate(pos);
    Click(view, QPoint(view->width() / 3, view->height() / 3));
    EXPECT_EQ(dlg->m_pPositiveDoc, pos);
    EXPECT_EQ(boxes.count(), 1u);

    // The G0 values show whole, none over another.
    const int ids[] = {CSubstract2P::IDC_NEG_XMEAN, CSubstract2P::IDC_NEG_XSTD, CSubstract2P::IDC_NEG_YPEAK,
                       CSubstract2P::IDC_POS_XMEAN, CSubstract2P::IDC_POS_XSTD, CSubstract2P::IDC_POS_YPEAK};
    for (int id : ids) {
        auto* label = qobject_cast<QLabel*>(dlg->GetDlgItem(id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_GT(label->text().size(), 6) << id;
        // The widest figure a 128-channel map gives.
        QString widest = label->text();
        widest.replace(QRegularExpression(QStringLiteral("=.*")), QStringLiteral("=127.99"));
        EXPECT_LE(label->fontMetrics().horizontalAdvance(widest), label->width()) << widest.toStdString();
        for (int other : ids)
            if (other != id) {
                EXPECT_FALSE(label->geometry().intersects(dlg->GetDlgItem(other)->geometry())) << id << " " << other;
            }
    }
    ASSERT_TRUE(dlg->ClickButton(platform::IDCANCEL));
    Settle();
}

// The projection of a correlated map follows its line: the release of a drag of the line's end
// projects along the new line (all 181 channels of the diagonal, the map's size staying 128) and
// refits a fitted projection; after that no other click touches it.
TEST_F(CorrelatedMaps, ProjectionFollowsTheDraggedLineAndNoOtherClick) {
    CTarlonDoc* map = OpenMap("all.fcs", {});
    ASSERT_NE(map, nullptr);
    Activate(map);
    ASSERT_TRUE(Run(cmd::ID_X_PROJECTION));
    CTarlonDoc* proj = TarlonApp().OpenFrameDocument(map->m_pProjectionFrame);
    ASSERT_NE(proj, nullptr);
    ASSERT_EQ(proj->m_nProjectionA, 128);
    ASSERT_EQ(proj->m_nProjectionB, 0);
    // The projection fitted by the user.
    Activate(proj);
    ASSERT_TRUE(Run(cmd::ID_AUTOFIT));
    ASSERT_EQ(proj->m_pStates->states, 8001) << boxes.last();
    const double g1Along = proj->m_pPeakParams->dblDipG1Mean;

    // The end of the line dragged from (128, 0) to the diagonal.
    CTarlonView* view = Activate(map);
    ASSERT_NE(view, nullptr);
    const QPoint end = At(view, map, 128, 0);
    const QPoint diagonal = At(view, map, 100, 100);
    g_ptLastClick = QPoint(-1, -1);
    view->OnLButtonDown(MK_LBUTTON, end);
    ASSERT_EQ(g_bProjectionDrag, 1);
    view->OnMouseMove(MK_LBUTTON, diagonal);
    // The end follows the pointer to the map's edge, near the corner.
    EXPECT_EQ(std::max(map->m_nProjectionA, map->m_nProjectionB), 128);
    EXPECT_NEAR(std::min(map->m_nProjectionA, map->m_nProjectionB), 128, 3);
    view->OnLButtonUp(0, diagonal);
    EXPECT_EQ(g_bProjectionDrag, 0);
    const int a = map->m_nProjectionA, b = map->m_nProjectionB;
    EXPECT_EQ(proj->m_nProjectionA, a);
    EXPECT_EQ(proj->m_nProjectionB, b);
    const int channels = static_cast<int>(std::sqrt(a * a + b * b));
    EXPECT_GT(channels, 128);
    EXPECT_EQ(proj->m_pHistData->NumChannels, channels);
    EXPECT_EQ(proj->m_pHistData->Hist2DSize, 128);
    // The analysis sees every channel of the diagonal and every event.
    double seen = 0;
    for (int i = 1; i <= channels; ++i) seen += proj->m_pResultBlock->Curve[kRawHistogram](i);
    EXPECT_EQ(seen, map->m_pHistData->HistTotal);
    // Refitted: a finished fit on the new projection, its G1 further out along the diagonal.
    EXPECT_EQ(proj->m_pStates->states, 8001);
    EXPECT_NE(proj->m_pPeakParams->dblDipG1Mean, g1Along);
    const std::vector<float> projected(&proj->m_pHistData->InputHistogram(1), &proj->m_pHistData->InputHistogram(1) + 513);

    // A region drawn in the map and a click elsewhere leave the projection as it is.
    DrawRegion(map, 10, 10, 40, 40);
    Click(view, At(view, map, 60, 90));
    EXPECT_EQ(proj->m_nProjectionA, a);
    EXPECT_EQ(proj->m_nProjectionB, b);
    EXPECT_EQ(std::vector<float>(&proj->m_pHistData->InputHistogram(1), &proj->m_pHistData->InputHistogram(1) + 513),
              projected);
    EXPECT_EQ(proj->m_pStates->states, 8001);
}

// Add 2P Region in a correlated map: three corners and a double-click make a region that counts
// its cells, and its statistics go to the file named in the export dialog, from the window (E2)
// and from all windows (A2); without a region both exports are off.
TEST_F(CorrelatedMaps, RegionsAreDrawnInAMapAndTheirStatisticsGoToTheChosenFile) {
    CTarlonDoc* map = OpenMap("all.fcs", {});
    ASSERT_NE(map, nullptr);
    Activate(map);
    EXPECT_FALSE(Enabled(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT));
    EXPECT_FALSE(Enabled(cmd::ID_EXPORT_2P_REGION_STATS_ALL));

    // Three corners and a double-click, the pointer moving from corner to corner.
    CTarlonView* view = Activate(map);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_ADD_2P_REGION));
    gatingtest::ClickPolygon(*view, {At(view, map, 15, 30), At(view, map, 70, 30), At(view, map, 70, 120)});
    ASSERT_NE(map->m_pP2Regions[1], nullptr) << boxes.last();
    EXPECT_EQ(map->m_vtxP2Regions[1].K_Vtxs, 4);  // three corners, closed
    const int count = map->m_pRegionStats->R2Count[1];
    EXPECT_GT(count, 100);  // the BrdU-positive S-phase cells
    int inside = 0;
    for (int c = 0; c < 128 * 128; ++c)
        if (map->m_RegionMask[c] & (1u << 1)) inside += map->m_pHistData->Histogram2D[c];
    EXPECT_EQ(count, inside);

    // E2: the file named in the dialog gets the header and the region's row.
    const std::string file = tmp.file("r2p.xls");
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) { return file; };
    Activate(map);
    ASSERT_TRUE(Run(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT));
    std::string text = testsupport::ReadFileBytes(file);
    EXPECT_EQ(text.find(" FILE\t Title\t PatInfo\tRegion\tCount"), 0u) << text;
    const std::string row = "\t1\t" + std::to_string(count) + "\t";
    EXPECT_NE(text.find(row), std::string::npos) << text;
    // A2: the same file, one more row.
    ASSERT_TRUE(Run(cmd::ID_EXPORT_2P_REGION_STATS_ALL));
    text = testsupport::ReadFileBytes(file);
    EXPECT_NE(text.find(row, text.find(row) + 1), std::string::npos) << text;
    // A cancelled dialog writes nothing.
    TheViewHooks().chooseStatsFile = [](StatsFileKind) { return std::string(); };
    ASSERT_TRUE(Run(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT));
    EXPECT_EQ(testsupport::ReadFileBytes(file), text);
}

// A region's share in a correlated map is of the events the map holds, the total its window shows
// ("Total Cells = 10000"), as in a list-mode map: a region drawn over the whole plot and one over
// part of it each give their count of that total (before, a share of the map's inner cells only:
// the whole plot read 99.8 % of its 10000 events); the exported row carries the same share.
TEST_F(CorrelatedMaps, RegionSharesAreOfTheTotalTheMapShows) {
    CTarlonDoc* map = OpenMap("all.fcs", {});
    ASSERT_NE(map, nullptr);
    const int total = map->m_nTotalEvents;
    ASSERT_EQ(total, 10000);
    ASSERT_EQ(std::string(TextView(map->m_szGateString)), "");  // the window reads "Total Cells = 10000"

    DrawRegion(map, 0, 0, 127, 127);
    DrawRegion(map, 20, 3, 70, 60);
    const RegionStats& st = *map->m_pRegionStats;
    const int whole = st.R2Count[1];
    ASSERT_GT(whole, total / 2) << boxes.last();
    ASSERT_LE(whole, total);
    EXPECT_NEAR(st.R2PctTot[1], 100.0 * whole / total, 1e-3);
    const int part = st.R2Count[2];
    ASSERT_GT(part, 100);
    ASSERT_LT(part, total);
    EXPECT_NEAR(st.R2PctTot[2], 100.0 * part / total, 1e-3);

    const std::string file = tmp.file("shares.xls");
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) { return file; };
    Activate(map);
    ASSERT_TRUE(Run(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT));
    char row[64];
    std::snprintf(row, sizeof row, "\t2\t%d\t%7.3f\t", part, static_cast<double>(static_cast<float>(100.0 * part / total)));
    const std::string text = testsupport::ReadFileBytes(file);
    EXPECT_NE(text.find(row), std::string::npos) << text << " wants " << row;
}

// Shifting 2P's eight arrows are drawn, each inside the band a click on it is taken in, and no
// text of the dialog is shown in the wrong characters.
TEST_F(CorrelatedMaps, ShiftDialogArrowsAreWhereTheyAreClicked) {
    CTarlonDoc* map = OpenMap("all.fcs", {});
    ASSERT_NE(map, nullptr);
    Activate(map);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CMouseMoveing2P*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        const QImage picture = dlg->grab().toImage();
        const QRgb background = picture.pixel(dlg->width() / 4, dlg->height() / 4);
        for (int zone = 1; zone <= 8; ++zone) {
            const QRect box = dlg->ArrowRect(zone);
            ASSERT_FALSE(box.isEmpty()) << zone;
            int drawn = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    ASSERT_EQ(dlg->ZoneAt(QPoint(x, y)), zone) << zone << " at " << x << "," << y;
                    drawn += picture.pixel(x, y) != background;
                }
            EXPECT_GT(drawn, 20) << zone;
        }
        for (QLabel* label : dlg->findChildren<QLabel*>())
            for (QChar c : label->text()) EXPECT_LT(c.unicode(), 0x80) << label->text().toStdString();
        checked = true;
        dlg->ClickButton(platform::IDCANCEL);
    });
    ASSERT_TRUE(Run(cmd::ID_SHIFTING_2P));
    EXPECT_TRUE(checked);
}

// On a 1280-pixel screen every toolbar button is on a toolbar row of its own (none behind the
// overflow button), and the windows start below the rows.
TEST_F(CorrelatedMaps, EveryToolbarButtonShowsAt1280PixelsAboveTheWindows) {
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.showNormal();
    frame.resize(1280, 1000);
    QApplication::processEvents();
    int buttons = 0;
    for (QToolBar* row : {frame.ToolBar(), frame.RegionToolBar()}) {
        ASSERT_NE(row, nullptr);
        for (QAction* a : row->actions()) {
            if (a->isSeparator()) continue;
            QWidget* button = row->widgetForAction(a);
            ASSERT_NE(button, nullptr) << a->text().toStdString();
            EXPECT_TRUE(button->isVisible()) << a->text().toStdString();
            EXPECT_TRUE(row->rect().contains(button->geometry())) << a->text().toStdString();
            ++buttons;
        }
        EXPECT_LE(row->geometry().bottom(), frame.MdiArea()->geometry().top());
    }
    int inTable = 0;
    for (const res::ToolbarButton& b : res::Toolbar(res::IDR_MAINFRAME)) inTable += b.id != 0 ? 1 : 0;
    EXPECT_EQ(buttons, inTable);
    EXPECT_TRUE(frame.RegionToolBar()->actions().contains(frame.Action(cmd::ID_SUBTRACT_NEG)));
}

namespace {

// The fill colours a PDF's pages set, in order: each "r g b" before a fill-colour operator of the
// inflated page content, as 0..255 values.
std::vector<QRgb> PdfFillColours(const std::string& pdf) {
    std::vector<QRgb> colours;
    const QRegularExpression fill(QStringLiteral("([0-9.]+) ([0-9.]+) ([0-9.]+) (?:rg|scn)\\b"));
    std::size_t at = 0;
    while ((at = pdf.find("stream", at)) != std::string::npos) {
        std::size_t begin = at + 6;
        if (pdf.compare(at > 3 ? at - 3 : 0, 3, "end") == 0) {
            at = begin;
            continue;
        }
        if (pdf[begin] == '\r') ++begin;
        if (pdf[begin] == '\n') ++begin;
        const std::size_t end = pdf.find("endstream", begin);
        if (end == std::string::npos) break;
        QByteArray packed(4, '\0');
        packed[2] = 0x10;  // a first guess of the size; the inflater grows it as it needs
        packed.append(pdf.data() + begin, static_cast<qsizetype>(end - begin));
        const QByteArray content = qUncompress(packed);
        const QString text = QString::fromLatin1(content.isEmpty() ? QByteArray(pdf.data() + begin, static_cast<qsizetype>(end - begin)) : content);
        for (const QRegularExpressionMatch& m : fill.globalMatch(text)) {
            auto channel = [&](int i) { return std::clamp(static_cast<int>(std::lround(m.captured(i).toDouble() * 255)), 0, 255); };
            colours.push_back(qRgb(channel(1), channel(2), channel(3)));
        }
        at = end + 9;
    }
    return colours;
}

}  // namespace

// F5 on a map window with a filled region prints the cells under the region's pale fill as the
// screen shows them: on the printer's page the fill goes down first and the cells over it.
TEST_F(CorrelatedMaps, PrintedMapShowsTheCellsInsideItsRegions) {
    CTarlonDoc* map = OpenMap("all.fcs", {});
    ASSERT_NE(map, nullptr);
    DrawRegion(map, 15, 30, 70, 120);
    ASSERT_NE(map->m_pP2Regions[1], nullptr) << boxes.last();
    ASSERT_EQ(map->m_bFillRegions, 1);
    TarlonApp().m_bBWPrint = 0;  // colour, so the region's fill is told from the cells
    TarlonApp().m_bAltPrintMethod = 0;
    const std::string pdf = tmp.file("printed.pdf");
    testsupport::PrintToPdf(pdf);
    CTarlonView* view = Activate(map);
    ASSERT_TRUE(Run(cmd::ID_PRINT_CURRENT_WINDOW));
    TarlonApp().EndPrintJob();
    ASSERT_TRUE(std::filesystem::exists(pdf)) << boxes.last();
    const std::vector<QRgb> fills = PdfFillColours(testsupport::ReadFileBytes(pdf));
    const auto rgb = [](platform::ColorRef c) {
        return qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)) & 0xFFFFFF;
    };
    const QRgb pale = rgb(view->Gdi(kPaleBrush + 1).brush.color);
    std::vector<QRgb> cells;
    for (int level = 0; level < 16; ++level) cells.push_back(rgb(view->Gdi(kColorBrush + level).brush.color));
    std::ptrdiff_t lastPale = -1, firstCell = -1;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const QRgb c = fills[i] & 0xFFFFFF;
        if (c == pale) lastPale = static_cast<std::ptrdiff_t>(i);
        if (firstCell < 0 && std::find(cells.begin(), cells.end(), c) != cells.end()) firstCell = static_cast<std::ptrdiff_t>(i);
    }
    ASSERT_GE(lastPale, 0) << "no region fill printed";
    ASSERT_GE(firstCell, 0) << "no cell printed";
    EXPECT_LT(lastPale, firstCell);
}

// Three maps tiled side by side in a 1280-pixel window (negative, positive and result of a
// subtraction) each show whole: no view is wider than its window.
TEST_F(CorrelatedMaps, ThreeTiledMapsShowWholeAt1280Pixels) {
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.showNormal();
    frame.resize(1280, 1000);
    QApplication::processEvents();
    std::vector<CTarlonDoc*> maps = {OpenMap("low.fcs", {kLowBrdu, 1.0, 0}), OpenMap("all.fcs", {}),
                                     OpenMap("low-up5.fcs", {kLowBrdu, 1.0, kBuiltInYShift})};
    TarlonApp().OnWindowTileVert();
    QApplication::processEvents();
    for (CTarlonDoc* doc : maps) {
        ASSERT_NE(doc, nullptr);
        CTarlonView* view = ViewOf(doc);
        ASSERT_NE(view, nullptr);
        QWidget* window = doc->m_pChildFrame;
        EXPECT_LT(window->width(), 480);  // narrower than a histogram window's smallest page
        const QRect shown(view->mapTo(window, QPoint(0, 0)), view->size());
        EXPECT_TRUE(window->rect().contains(shown)) << shown.width() << " in " << window->width();
    }
}
