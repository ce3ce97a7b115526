// Two-parameter documents in the headless program: the X projection and its link, the shift
// dialog and the subtraction dialog driven through their controls.
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "gating/shift2pdialog.h"
#include "gating/subtract2pdialog.h"
#include "gatingtest.h"
#include "input/map2p.h"
#include "view/peak2p.h"
#include "view/tarlonview.h"

namespace {

using gatingtest::FileOpen;
using map2p::Cell;

class TwoParam : public FileOpen {
protected:
    // A two-parameter region window holding a map of Gaussian blobs (x, y, sd, height each).
    CTarlonDoc* New2PDoc(const char* name, std::vector<std::array<double, 4>> blobs) {
        CTarlonApp& app = TarlonApp();
        app.NewDocument(name, kMode2PRegion);
        CTarlonDoc* doc = Active();
        EXPECT_NE(doc, nullptr);
        HistData& hd = *doc->m_pHistData;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                double v = 0;
                for (const auto& b : blobs)
                    v += b[3] * std::exp(-((x - b[0]) * (x - b[0]) + (y - b[1]) * (y - b[1])) / (2 * b[2] * b[2]));
                hd.Histogram2D[Cell(x, y)] = static_cast<uint16_t>(std::lround(v));
            }
        hd.Hist2DSize = 128;
        const map2p::MapSummary s = map2p::SummarizeMap(hd.Histogram2D);
        hd.HistTotal = s.total;
        hd.Peak2DX = s.peakX;
        hd.Peak2DY = s.peakY;
        // A one-parameter histogram the 2P block happens to carry: the projection must not keep it.
        for (int i = 1; i <= 513; ++i) hd.InputHistogram(i) = 77.0f;
        doc->m_pDataFileInfo->DataMode = 'C';
        TextCopy(doc->m_pDataFileInfo->DataFileShortName, name);
        doc->m_nDataKind = -2;
        doc->m_f2PPeakX = s.peakX;
        doc->m_f2PPeakY = s.peakY;
        doc->SetModifiedFlag(false);
        return doc;
    }

    static std::vector<uint16_t> MapOf(const CTarlonDoc* doc) {
        return {doc->m_pHistData->Histogram2D, doc->m_pHistData->Histogram2D + map2p::kMapCells};
    }
    static bool Enabled(int id) {
        return TarlonApp().m_pMainWnd->QueryCommandState(id).enabled;
    }
    static platform::CChildFrame* FrameOf(CTarlonDoc* doc) { return doc->m_pChildFrame; }
    static QString Text(platform::CTableDialog& dlg, int id) {
        auto* label = qobject_cast<QLabel*>(dlg.GetDlgItem(id));
        return label ? label->text() : dlg.GetDlgItemText(id);
    }
    // The save dialog of Subtract Y answered with `path` (every start of the program sets the
    // dialog again).
    void SaveResultsAs(const std::string& path) {
        DocumentShell().chooseDocumentFile = [path](CTarlonDoc&, const std::string&, const std::string&) { return path; };
    }
};

}  // namespace

TEST_F(TwoParam, XProjectionIsTheColumnSumsOfTheMapAndLinksBothWindows) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* src = New2PDoc("cells", {{{50, 40, 4, 500}}, {{90, 70, 5, 200}}});
    app.m_pMainWnd->UpdateCommandUI();
    ASSERT_TRUE(Enabled(cmd::ID_X_PROJECTION));
    ASSERT_TRUE(Enabled(cmd::ID_SUBTRACT_NEG));
    ASSERT_TRUE(Enabled(cmd::ID_SHIFTING_2P));
    ASSERT_TRUE(app.m_pMainWnd->RunCommand(cmd::ID_X_PROJECTION));

    // The source is active again; the projection is a cell-cycle document linked to it.
    ASSERT_EQ(Active(), src);
    CTarlonDoc* proj = app.OpenFrameDocument(src->m_pProjectionFrame);
    ASSERT_NE(proj, nullptr);
    ASSERT_NE(proj, src);
    EXPECT_EQ(proj->m_nMode, kModeDnaHistogram);
    EXPECT_EQ(proj->m_pDataFileInfo->DataMode, 'X');
    for (CTarlonDoc* d : {src, proj}) {
        EXPECT_EQ(d->m_nProjectionState, 0);
        EXPECT_EQ(d->m_nProjectionA, 128);
        EXPECT_EQ(d->m_nProjectionB, 0);
        EXPECT_EQ(d->m_pSource2PFrame, FrameOf(src));
        EXPECT_EQ(d->m_pProjectionFrame, FrameOf(proj));
    }
    const HistData& h = *proj->m_pHistData;
    for (int x = 0; x < 128; ++x) {
        float sum = 0;
        for (int y = 0; y < 128; ++y) sum += src->m_pHistData->Histogram2D[Cell(x, y)];
        ASSERT_EQ(h.InputHistogram(x + 1), sum) << x;
    }
    // The channels the projection does not fill are cleared, and the histogram the engine
    // analyses is the projection.
    for (int i = 129; i <= 513; ++i) ASSERT_EQ(h.InputHistogram(i), 0.0f) << i;
    EXPECT_EQ(proj->m_pResultBlock->Curve[kRawHistogram](51), h.InputHistogram(51));
    // One projection per window.
    app.m_pMainWnd->UpdateCommandUI();
    EXPECT_FALSE(Enabled(cmd::ID_X_PROJECTION));

    // A Y projection of the same pair: the row sums.
    app.MakeProjection(src->m_pProjectionFrame, FrameOf(src), 0, 128);
    for (int y = 0; y < 128; ++y) {
        float sum = 0;
        for (int x = 0; x < 128; ++x) sum += src->m_pHistData->Histogram2D[Cell(x, y)];
        ASSERT_EQ(proj->m_pHistData->InputHistogram(y + 1), sum) << y;
    }
    EXPECT_EQ(proj->m_nProjectionA, 0);
    EXPECT_EQ(proj->m_nProjectionB, 128);
    // Along the diagonal: 181 channels, every count kept.
    app.MakeProjection(src->m_pProjectionFrame, FrameOf(src), 128, 128);
    EXPECT_EQ(proj->m_pHistData->NumChannels, 181);
    // The block's map size stays the map's; the analysis still reads every channel.
    EXPECT_EQ(proj->m_pHistData->Hist2DSize, 128);
    EXPECT_EQ(proj->m_pResultBlock->Curve[kRawHistogram](114), proj->m_pHistData->InputHistogram(114));
    double projected = 0;
    for (int i = 1; i <= 513; ++i) projected += proj->m_pHistData->InputHistogram(i);
    EXPECT_EQ(projected, src->m_pHistData->HistTotal);
    // The second population sits at (90 + 70) / sqrt 2 = 113.
    EXPECT_GT(proj->m_pHistData->InputHistogram(114), 10.0f);

    // Closing the projection unlinks the source, which may then project again.
    proj->SetModifiedFlag(false);
    FrameOf(proj)->close();
    Settle();
    EXPECT_EQ(src->m_nProjectionState, -1);
    app.m_pMainWnd->MdiArea()->setActiveSubWindow(FrameOf(src));
    app.m_pMainWnd->UpdateCommandUI();
    EXPECT_TRUE(Enabled(cmd::ID_X_PROJECTION));
}

TEST_F(TwoParam, ClosingTheSourceUnlinksTheProjectionAndNeitherKeepsAWindowThatWent) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* src = New2PDoc("cells", {{{50, 40, 4, 500}}});
    app.OnCreateXProjection();
    CTarlonDoc* proj = app.OpenFrameDocument(src->m_pProjectionFrame);
    ASSERT_NE(proj, nullptr);
    src->SetModifiedFlag(false);
    FrameOf(src)->close();
    Settle();
    EXPECT_EQ(proj->m_nProjectionState, -1);
    // The projection closing later reaches for no window (the sanitizers watch this).
    proj->SetModifiedFlag(false);
    FrameOf(proj)->close();
    Settle();
    EXPECT_TRUE(app.m_pMainWnd->Children().empty());
    // Commands need a two-parameter window.
    app.m_pMainWnd->UpdateCommandUI();
    EXPECT_FALSE(Enabled(cmd::ID_X_PROJECTION));
    EXPECT_FALSE(Enabled(cmd::ID_SUBTRACT_NEG));
}

TEST_F(TwoParam, ShiftDialogAppliesTheSummedStepsOnceAndCancelRestores) {
    CTarlonDoc* doc = New2PDoc("cells", {{{40, 40, 4, 800}}});
    const std::vector<uint16_t> original = MapOf(doc);
    // Region 1 covers the blob as it is.
    ASSERT_NE(doc->EnsureVertexCopy(1, 4), nullptr);
    for (int y = 30; y <= 50; ++y)
        for (int x = 30; x <= 50; ++x) doc->m_RegionMask[Cell(x, y)] |= 1u << 1;
    doc->m_nRegionMaskBit = 1;
    doc->Get_P2Region_Stats(1);
    const int inside = doc->m_pRegionStats->R2Count[1];
    ASSERT_GT(inside, 0);
    int insideAfterClicks = 0;
    std::vector<uint16_t> afterClicks;
    float scale = 0, shift = 0;
    std::vector<int> zones;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CMouseMoveing2P*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        const int W = g_rc2PShiftClient[2], H = g_rc2PShiftClient[3];
        // The zones, in their order of precedence; 32 pixels from an edge is outside.
        for (QPoint p : {QPoint(W - 31, 5), QPoint(5, 5), QPoint(5, H - 31), QPoint(W - 1, H - 1), QPoint(5, H / 2),
                         QPoint(W - 31, H / 2 + 15), QPoint(W / 2, 31), QPoint(W / 2 + 15, H - 1), QPoint(W - 32, H / 2),
                         QPoint(W / 2, H / 2)})
            zones.push_back(dlg->ZoneAt(p));
        for (int i = 0; i < 3; ++i) dlg->OnLButtonDown(0, QPoint(W - 5, H / 2));  // right middle: X + 0.1
        dlg->OnLButtonDown(0, QPoint(W / 2, 3));                                     // top middle: Y + 0.1
        dlg->OnLButtonDown(0, QPoint(W / 2, 100));                                   // no zone
        scale = g_f2PShiftScaleX;
        shift = g_f2PShiftY;
        afterClicks = MapOf(doc);
        insideAfterClicks = doc->m_pRegionStats->R2Count[1];
        dlg->ClickButton(platform::IDCANCEL);
    });
    doc->OnShifting2P();
    EXPECT_EQ(zones, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0}));
    EXPECT_EQ(scale, static_cast<float>(static_cast<float>(static_cast<float>(1.0 + 0.1) + 0.1) + 0.1));
    EXPECT_FLOAT_EQ(shift, 0.1f);
    // The kept map stretched by the summed scale once, not by 1.1 three times.
    std::vector<uint16_t> once = original;
    map2p::StretchAndShift(once.data(), scale, shift);
    EXPECT_EQ(afterClicks, once);
    std::vector<uint16_t> thrice = original;
    for (int i = 0; i < 3; ++i) map2p::StretchAndShift(thrice.data(), 1.1f, 0.0f);
    EXPECT_NE(afterClicks, thrice);
    // The region's statistics followed the data (the blob moved half out of it) ...
    EXPECT_LT(insideAfterClicks, inside * 3 / 4);
    // ... and Cancel brings back the map and the statistics as they were.
    EXPECT_EQ(MapOf(doc), original);
    EXPECT_EQ(doc->m_pRegionStats->R2Count[1], inside);
}

TEST_F(TwoParam, ShiftDialogOkKeepsTheShiftAndTheXScaleNeverReachesZero) {
    CTarlonDoc* doc = New2PDoc("cells", {{{60, 40, 4, 800}}});
    const int64_t total = doc->m_pHistData->HistTotal;
    float scale = 0;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CMouseMoveing2P*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        for (int i = 0; i < 15; ++i) dlg->OnLButtonDown(0, QPoint(3, g_rc2PShiftClient[3] / 2));  // X - 0.1
        scale = g_f2PShiftScaleX;
        dlg->ClickButton(platform::IDOK);
    });
    doc->OnShifting2P();
    EXPECT_GE(scale, kMinShiftScaleX);
    // Squeezed to a tenth: the blob sits near column 6, every count kept.
    EXPECT_NEAR(doc->m_pHistData->Peak2DX, 6, 1);
    EXPECT_EQ(doc->m_pHistData->HistTotal, total);
    const std::vector<uint16_t> m = MapOf(doc);
    EXPECT_EQ(std::accumulate(m.begin(), m.end(), int64_t{0}), total);
}

TEST_F(TwoParam, ReferenceMarksStandOverTheMapsOnlyWhileAShiftOrSubtractionDialogIsOpen) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = New2PDoc("cells", {{{60, 40, 4, 800}}});
    int shownOpen = -1;
    float yOpen = -1, yAfterShift = -1, peakAfterShift = -2;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CMouseMoveing2P*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shownOpen = g_bShow2PReferenceMarks;
        yOpen = g_f2PReferenceY;
        for (int i = 0; i < 10; ++i) dlg->OnLButtonDown(0, QPoint(g_rc2PShiftClient[2] / 2, 3));  // Y + 1 in all
        yAfterShift = g_f2PReferenceY;
        peakAfterShift = doc->m_f2PPeakY;
        dlg->ClickButton(platform::IDCANCEL);
    });
    doc->OnShifting2P();
    EXPECT_EQ(shownOpen, 1);
    EXPECT_FLOAT_EQ(yOpen, doc->m_f2PPeakY);
    // The Y line follows the shifted peak.
    EXPECT_FLOAT_EQ(yAfterShift, peakAfterShift);
    EXPECT_NE(yAfterShift, yOpen);
    EXPECT_EQ(g_bShow2PReferenceMarks, 0);

    CTarlonDoc* other = New2PDoc("other", {{{50, 70, 4, 600}}});
    app.OnSubtractNeg();
    CSubstract2P* dlg = app.m_pSubtract2P;
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(g_bShow2PReferenceMarks, 1);
    g_pNegative2PFrame = FrameOf(doc);
    g_pPositive2PFrame = FrameOf(other);
    ASSERT_EQ(app.SetSubtractNegative(), doc);
    ASSERT_EQ(app.SetSubtractPositive(), other);
    EXPECT_FLOAT_EQ(g_f2PReferenceY, other->m_f2PPeakY);
    ASSERT_TRUE(dlg->ClickButton(platform::IDCANCEL));
    Settle();
    EXPECT_EQ(g_bShow2PReferenceMarks, 0);
}

TEST_F(TwoParam, SubtractionAlignsSubtractsAndCancelUndoesEverything) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* neg = New2PDoc("neg", {{{60, 40, 4, 600}}});
    CTarlonDoc* pos = New2PDoc("pos", {{{50, 40, 4, 600}}, {{90, 90, 4, 300}}});
    const std::vector<uint16_t> posOriginal = MapOf(pos);
    // G0 as the view's double click finds it, with the X means set to round figures.
    for (CTarlonDoc* d : {neg, pos}) {
        d->m_fG0XPeak = d->m_f2PPeakX;
        d->m_fG0YPeak = d->m_f2PPeakY;
        Locate2PPeak(d);
    }
    neg->m_fG0XMean = 60;
    pos->m_fG0XMean = 50;

    ASSERT_TRUE(app.m_pMainWnd->RunCommand(cmd::ID_SUBTRACT_NEG));
    CSubstract2P* dlg = app.m_pSubtract2P;
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->HasWindow());
    EXPECT_FALSE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_X));  // nothing to align yet

    // The view's picks: the buttons arm them, the chosen windows arrive through the application.
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_NEGATIVE));
    EXPECT_EQ(g_bChooseNegative, 1);
    // A press in the negative window chooses it.
    app.m_pMainWnd->MdiArea()->setActiveSubWindow(FrameOf(neg));
    auto* view = dynamic_cast<CTarlonView*>(FrameOf(neg)->GetActiveView());
    ASSERT_NE(view, nullptr);
    // The press in the map's window activates the main window.
    app.m_pMainWnd->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_FALSE(dlg->isActiveWindow());
    view->OnLButtonDown(0, QPoint(17, 23));
    QCoreApplication::processEvents();
    // The press activated the map's window; the dialog comes back in front for its next step.
    EXPECT_TRUE(dlg->isActiveWindow());
    EXPECT_EQ(g_bChooseNegative, 0);
    EXPECT_EQ(g_pNegative2PFrame, FrameOf(neg));
    EXPECT_EQ(dlg->m_pNegativeDoc, neg);
    EXPECT_EQ(Text(*dlg, CSubstract2P::IDC_NEGATIVE_NAME), "neg");
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_POSITIVE));
    g_pPositive2PFrame = FrameOf(pos);
    TextCopy(g_szPositiveName, "pos");
    EXPECT_EQ(app.SetSubtractPositive(), pos);
    EXPECT_EQ(Text(*dlg, CSubstract2P::IDC_NEG_XMEAN), "XMean=60.00");
    EXPECT_EQ(Text(*dlg, CSubstract2P::IDC_POS_XMEAN), "XMean=50.00");
    EXPECT_EQ(Text(*dlg, CSubstract2P::IDC_POSITIVE_NAME), "pos");
    EXPECT_EQ(pos->m_bSubtractSelected, 1);

    // Align X: 60 / 50.
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_X));
    EXPECT_FLOAT_EQ(dlg->m_fXScale, 1.2f);
    EXPECT_EQ(Text(*dlg, CSubstract2P::IDC_X_SHIFT), "1.2000");
    EXPECT_NEAR(pos->m_pHistData->Peak2DX, 60, 1);
    // Manual steps: 0.005 in X, one channel in Y.
    ASSERT_TRUE(dlg->Scroll(CSubstract2P::IDC_X_SCROLL, platform::SB_LINERIGHT));
    EXPECT_FLOAT_EQ(dlg->m_fXScale, 1.205f);
    ASSERT_TRUE(dlg->Scroll(CSubstract2P::IDC_Y_SCROLL, platform::SB_LINEUP));
    EXPECT_FLOAT_EQ(dlg->m_fYShift, 1.0f);
    ASSERT_TRUE(dlg->Scroll(CSubstract2P::IDC_Y_SCROLL, platform::SB_LINEDOWN));
    EXPECT_FLOAT_EQ(dlg->m_fYShift, 0.0f);
    // Align Y finds no shift between two maps whose peaks share a row.
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_Y));
    EXPECT_NEAR(dlg->m_fYShift, 0.0f, 0.11f);
    EXPECT_FALSE(dlg->XCurve(pos, 100, 100).empty());

    // Subtract Y: a new document, positive minus the negative scaled column by column, saved
    // under the name given in the save dialog and opened from there.
    const std::vector<uint16_t> aligned = MapOf(pos);
    const std::size_t windows = Windows();
    SaveResultsAs(tmp.file("pos-neg"));
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_SUBTRACT_Y));
    ASSERT_EQ(Windows(), windows + 1);
    CTarlonDoc* result = Active();
    ASSERT_NE(result, pos);
    EXPECT_STREQ(result->m_pDataFileInfo->DataFileTitle, "pos-neg");
    std::vector<uint16_t> want(map2p::kMapCells);
    map2p::SubtractMaps(aligned.data(), 128, neg->m_pHistData->Histogram2D, 128, want.data());
    EXPECT_EQ(MapOf(result), want);
    EXPECT_EQ(result->m_pHistData->HistTotal, std::accumulate(want.begin(), want.end(), int64_t{0}));
    // The second population, absent from the negative, is what remains.
    EXPECT_GT(result->m_pHistData->Histogram2D[Cell(108, 90)], 100);

    // Cancel: the result goes, the positive data are those of the moment it was chosen, and no
    // later pick reaches the dialog.
    ASSERT_TRUE(dlg->ClickButton(platform::IDCANCEL));
    Settle();
    EXPECT_EQ(Windows(), windows);
    EXPECT_EQ(MapOf(pos), posOriginal);
    EXPECT_EQ(app.m_pSubtract2P, nullptr);
    EXPECT_EQ(g_pPositive2PFrame, nullptr);
    EXPECT_EQ(g_pNegative2PFrame, nullptr);
    EXPECT_EQ(g_bChoosePositive + g_bChooseNegative + g_bNewG0Armed, 0);
    EXPECT_EQ(pos->m_bSubtractSelected, 0);
    g_pPositive2PFrame = FrameOf(pos);
    EXPECT_EQ(app.SetSubtractPositive(), nullptr);
    g_pPositive2PFrame = nullptr;
}

TEST_F(TwoParam, SubtractionOfAMapFromItselfIsEmptyAndOkKeepsTheResult) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* a = New2PDoc("a", {{{50, 40, 4, 600}}});
    CTarlonDoc* b = New2PDoc("b", {{{50, 40, 4, 600}}});
    app.OnSubtractNeg();
    CSubstract2P* dlg = app.m_pSubtract2P;
    ASSERT_NE(dlg, nullptr);
    g_pNegative2PFrame = FrameOf(a);
    g_pPositive2PFrame = FrameOf(b);
    ASSERT_EQ(app.SetSubtractNegative(), a);
    ASSERT_EQ(app.SetSubtractPositive(), b);
    // Neither had a G0: both start from the peak of their map.
    EXPECT_NEAR(b->m_fG0XMean, 51.0f, 0.5f);
    SaveResultsAs(tmp.file("b-a"));
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_SUBTRACT_Y));
    CTarlonDoc* result = Active();
    const std::vector<uint16_t> m = MapOf(result);
    EXPECT_EQ(std::accumulate(m.begin(), m.end(), int64_t{0}), 0);
    EXPECT_EQ(result->m_pHistData->HistTotal, 0);
    const std::size_t windows = Windows();
    ASSERT_TRUE(dlg->ClickButton(platform::IDOK));
    Settle();
    EXPECT_EQ(Windows(), windows);
    EXPECT_EQ(result->m_pDataFileInfo->DataMode, 'C');
    EXPECT_EQ(app.m_pSubtract2P, nullptr);
}

TEST_F(TwoParam, ADocumentClosingUnderTheSubtractionIsLetGo) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* a = New2PDoc("a", {{{50, 40, 4, 600}}});
    CTarlonDoc* b = New2PDoc("b", {{{55, 40, 4, 600}}});
    app.OnSubtractNeg();
    CSubstract2P* dlg = app.m_pSubtract2P;
    g_pNegative2PFrame = FrameOf(a);
    g_pPositive2PFrame = FrameOf(b);
    app.SetSubtractNegative();
    app.SetSubtractPositive();
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_X));
    a->SetModifiedFlag(false);
    FrameOf(a)->close();
    Settle();
    EXPECT_EQ(dlg->m_pNegativeDoc, nullptr);
    EXPECT_EQ(g_pNegative2PFrame, nullptr);
    EXPECT_FALSE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_X));
    EXPECT_FALSE(dlg->ClickButton(CSubstract2P::IDC_SUBTRACT_Y));
    // A New G0 double-click in the window left asks the dialog to open its alignments: with one
    // side they stay off.
    dlg->EnableAlignment();
    EXPECT_FALSE(dlg->ClickButton(CSubstract2P::IDC_ALIGN_X));
    EXPECT_FALSE(dlg->ClickButton(CSubstract2P::IDC_HALVE_Y));
    // The window's close box is Cancel.
    dlg->close();
    Settle();
    EXPECT_EQ(app.m_pSubtract2P, nullptr);
}

TEST_F(TwoParam, APolygonOfNoSlotIsNeverTakenForTheGate) {
    CTarlonDoc* doc = New2PDoc("cells", {{{50, 40, 4, 500}}});
    QPoint* gate = doc->EnsureVertexCopy(0, 4);
    ASSERT_NE(gate, nullptr);
    gate[0] = QPoint(100, 200);
    doc->m_pRegionStats->R2Count[0] = 10;
    QPoint* region = doc->EnsureVertexCopy(3, 4);
    region[0] = QPoint(300, 400);
    doc->m_pRegionStats->R2Count[3] = 5;
    int used = 0;
    const QPoint known[] = {QPoint(300, 400), QPoint(310, 410)};
    EXPECT_EQ(FindOutWhichPolyRegion(known, 2, doc, used), 3);
    EXPECT_EQ(used, 2);
    // An unknown polygon gets no slot (-1, which a region record's reader refuses), not slot 0:
    // read back as the gate it would replace the window's real gate.
    const QPoint unknown[] = {QPoint(5, 5), QPoint(6, 6)};
    EXPECT_EQ(FindOutWhichPolyRegion(unknown, 2, doc, used), -1);
    EXPECT_EQ(boxes.last(), "Fail to find polygon number. FindOutWhichPolyRegion returns -1");
}

TEST_F(TwoParam, HalvePeakSearchesFindTheScaleAndTheShift) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* neg = New2PDoc("neg", {{{60, 44, 4, 600}}});
    CTarlonDoc* pos = New2PDoc("pos", {{{50, 40, 4, 600}}});
    app.OnSubtractNeg();
    CSubstract2P* dlg = app.m_pSubtract2P;
    g_pNegative2PFrame = FrameOf(neg);
    g_pPositive2PFrame = FrameOf(pos);
    ASSERT_EQ(app.SetSubtractNegative(), neg);
    ASSERT_EQ(app.SetSubtractPositive(), pos);
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_HALVE_X));
    EXPECT_NEAR(dlg->m_fXScale, 1.2f, 0.03f);
    EXPECT_EQ(dlg->m_nFitMode, 3);
    EXPECT_NEAR(pos->m_pHistData->Peak2DX, 60, 1);
    // The scroll bar after a halve-peak alignment stays with it.
    ASSERT_TRUE(dlg->Scroll(CSubstract2P::IDC_X_SCROLL, platform::SB_LINELEFT));
    EXPECT_EQ(dlg->m_nFitMode, 3);
    ASSERT_TRUE(dlg->ClickButton(CSubstract2P::IDC_HALVE_Y));
    EXPECT_NEAR(dlg->m_fYShift, 4.0f, 0.01f);
    EXPECT_NEAR(pos->m_pHistData->Peak2DY, 44, 1);
    ASSERT_TRUE(dlg->ClickButton(platform::IDCANCEL));
    Settle();
}
