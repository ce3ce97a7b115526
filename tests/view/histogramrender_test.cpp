// The histogram page as drawn into the recording device context: which curves, markers and
// texts a document gets, where, and in which fonts; plus one real render of a fitted histogram
// written as a picture for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/hooks.h"
#include "input/inputblocks.h"
#include "platform/displaytext.h"
#include "platform/messagebox.h"
#include "res/curvenames.h"
#include "res/patterns.h"
#include "support/engineroad.h"
#include "support/synthhist.h"
#include "view/annotation.h"
#include "view/renderhooks.h"
#include "view/tarlonview.h"

using platform::Primitive;

namespace {

constexpr float kPageW = 20000.0f;
constexpr float kPageH = 15000.0f;

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_view";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        g_nNewDocMode = kModeDnaHistogram;
        g_bSuppressSavePrompt = 1;
        CTarlonApp& app = TarlonApp();
        app.ReadSettingsFile((std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini").c_str());
        // Every curve gets a colour of its own, so that a recorded primitive names its curve.
        for (int i = 0; i < kCurves; ++i) app.m_crCurveColor[i] = CurveColor(res::kFirstCurveId + i);
        app.m_nRenderTarget = 0;
        app.m_bPrinting = 0;
        app.m_bPeakMarkerPending[0] = 0;
        CTarlonView::SetScreenPage(kPageW, kPageH);
        view = std::make_unique<CTarlonView>();
        view->resize(1000, 750);
    }

    void TearDown() override {
        view.reset();
        CTarlonView::SetScreenPage(0, 0);
        TheRenderHooks() = RenderHooks{};
    }

    static platform::ColorRef CurveColor(int number) {
        return platform::RGB(number - res::kFirstCurveId + 1, 7, 9);
    }

    // A document holding a histogram fitted with a one-cycle model, as a DNA window after the
    // fit (engine state 8001). With `confidence` the model-slot fits have run as well (AutoFit),
    // so the interpretation and the model comparison are drawn.
    std::unique_ptr<CTarlonDoc> FittedDocument(bool confidence = false) {
        auto doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        testsupport::StartEngineWithDefaultSettings();
        cAnalysisVars.Shadechar = 'A';
        testsupport::HistogramSpec shape;
        shape.populations[0].g1Mean = 60.0;
        shape.populations[0].cv = 4.5;
        shape.populations[0].pctG1 = 58.0;
        shape.populations[0].pctS = 27.0;
        shape.populations[0].pctG2 = 15.0;
        shape.debrisFraction = 0.08;
        shape.aggregateFraction = 0.03;
        shape.totalEvents = 30000.0;
        shape.seed = 11;
        const auto h = testsupport::MakeHistogram(shape);
        EXPECT_EQ(testsupport::HandOverHistogram(h), 639);
        const auto run = confidence ? testsupport::AutoFit() : testsupport::FitModel(1);
        EXPECT_TRUE(run.converged);
        TextCopy(cSampleTexts.SampleDescription, "Generated DNA histogram, one diploid cycle");
        TarlonApp().StoreWorkBlocks();
        doc->StoreCoreState();
        doc->m_nMode = kModeDnaHistogram;
        doc->m_pHistData->NumChannels = 256;
        doc->UpdateScales(true);
        view->AttachDocument(doc.get());
        return doc;
    }

    platform::RecordingBackend Render() {
        platform::RecordingBackend rec(QSize(1000, 750));
        view->DrawOn(rec);
        return rec;
    }

    // The curve numbers drawn (filled polygons by their ink colour, lines by their pen).
    static std::set<int> CurvesDrawn(const platform::RecordingBackend& rec) {
        std::map<platform::ColorRef, int> byColor;
        for (int n = res::kFirstCurveId; n <= res::kLastCurveId; ++n) byColor[CurveColor(n)] = n;
        std::set<int> drawn;
        for (const Primitive& p : rec.primitives) {
            platform::ColorRef c = 0xFFFFFFFF;
            if (p.kind == Primitive::Polygon && p.brush.style == platform::BS_PATTERN) c = p.textColor;
            if (p.kind == Primitive::Polyline) c = p.pen.color;
            const auto it = byColor.find(c);
            if (it != byColor.end()) drawn.insert(it->second);
        }
        return drawn;
    }

    static std::vector<const Primitive*> Texts(const platform::RecordingBackend& rec, const std::string& text) {
        std::vector<const Primitive*> out;
        for (const Primitive& p : rec.primitives)
            if (p.kind == Primitive::Text && p.text == text) out.push_back(&p);
        return out;
    }

    // Vertical marker lines in a pen colour.
    static std::vector<const Primitive*> Markers(const platform::RecordingBackend& rec, platform::ColorRef pen) {
        std::vector<const Primitive*> out;
        for (const Primitive& p : rec.primitives) {
            if (p.kind == Primitive::Line && p.pen.color == pen && p.logical[0].x() == p.logical[1].x() &&
                p.logical[1].y() > p.logical[0].y())
                out.push_back(&p);
        }
        return out;
    }

    std::unique_ptr<CTarlonView> view;
    platform::ScriptedMessageBoxes boxes;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Curves
// ---------------------------------------------------------------------------------------------

TEST_F(RenderTest, FittedPageDrawsTheComponentCurvesOfItsModelKind) {
    auto doc = FittedDocument();
    ASSERT_EQ(doc->m_pStates->states, 8001);
    ASSERT_GT(doc->m_pRegionStats->PanelLineCount, 0);
    using namespace res;
    const std::set<int> common = {kCurveRawData, kCurveTotalFit, kCurveDiploidG1, kCurveDiploidS, kCurveDiploidG2};
    struct Case {
        const char* kind;
        std::set<int> extra;
    };
    const Case cases[] = {
        {"Reg", {}},
        {"Two", {kCurveAneuploid1G1, kCurveAneuploid1S, kCurveAneuploid1G2}},
        {"Thr",
         {kCurveAneuploid1G1, kCurveAneuploid1S, kCurveAneuploid1G2, kCurveAneuploid2G1, kCurveAneuploid2S,
          kCurveAneuploid2G2}},
        {"Add", {kCurveNoisePeak}},
    };
    doc->m_pFitOptions->OptDebris = 'N';  // no background curve in this comparison
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TextCopy(doc->m_pPeakParams->PeakMode, c.kind);
        std::set<int> expected = common;
        expected.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(CurvesDrawn(Render()), expected);
    }
}

TEST_F(RenderTest, ShadingCharacterDecidesWhichComponentsAreFilled) {
    auto doc = FittedDocument();
    auto filled = [&] {
        std::set<int> out;
        const auto rec = Render();
        for (const Primitive* p : rec.OfKind(Primitive::Polygon))
            if (p->brush.style == platform::BS_PATTERN) out.insert(static_cast<int>(platform::GetRValue(p->textColor)) - 1 + res::kFirstCurveId);
        return out;
    };
    doc->m_pAnalysisVars->Shadechar = 'A';
    EXPECT_EQ(filled(), (std::set<int>{res::kCurveDiploidG1, res::kCurveDiploidS, res::kCurveDiploidG2}));
    doc->m_pAnalysisVars->Shadechar = 'S';
    EXPECT_EQ(filled(), (std::set<int>{res::kCurveDiploidS}));
    doc->m_pAnalysisVars->Shadechar = 'N';
    EXPECT_TRUE(filled().empty());
    // A filled curve is a pattern polygon closed down to the X axis, in its own colour.
    doc->m_pAnalysisVars->Shadechar = 'A';
    const auto rec = Render();
    for (const Primitive* p : rec.OfKind(Primitive::Polygon)) {
        if (p->brush.style != platform::BS_PATTERN) continue;
        const auto& pts = p->logical;
        ASSERT_GE(pts.size(), 4u);
        EXPECT_EQ(pts.back(), pts.front());
        EXPECT_EQ(pts[pts.size() - 2].y(), static_cast<int>(view->m_fOriginY));
        EXPECT_EQ(p->rop2, platform::R2_MASKPEN);
        EXPECT_EQ(p->bkMode, platform::TRANSPARENT);
    }
}

TEST_F(RenderTest, BeforeAFitOnlyRawMagnifiedAndBackgroundCurvesAreDrawn) {
    auto doc = FittedDocument();
    doc->m_pStates->states = 4950;  // waiting for the model choice again
    doc->m_pTicFlags->X5_onscreen = 1;
    doc->m_pScaleFlags->X10Copy = 1;
    doc->m_pFitOptions->OptDebris = 'Y';
    doc->m_pPeakParams->unused16 = 1;  // refitted
    TarlonApp().m_bRawDataLine = 0;     // still a line while a choice is awaited
    const auto rec = Render();
    EXPECT_EQ(CurvesDrawn(rec), (std::set<int>{res::kCurveRawData, res::kCurve5X, res::kCurve10X,
                                               res::kCurveBackgroundFit}));
    // No result panel either.
    std::string panelLine;
    for (int i = 1; i <= doc->m_pRegionStats->PanelLineCount && panelLine.empty(); ++i)
        panelLine = std::string(TextView(doc->m_pResultBlock->PanelLines(i)));
    ASSERT_FALSE(panelLine.empty());
    EXPECT_TRUE(Texts(rec, panelLine).empty());

    // The 5X copy stands five times as high as the data, up to the top of the plot.
    doc->m_pTicFlags->X5_onscreen = 0;
    doc->m_pScaleFlags->X10Copy = 0;
    doc->m_pPeakParams->unused16 = 0;  // the background is hidden while no refit was made
    EXPECT_EQ(CurvesDrawn(Render()), (std::set<int>{res::kCurveRawData}));
}

TEST_F(RenderTest, MagnifiedCopyIsScaledAndClippedAtThePlotTop) {
    auto doc = FittedDocument();
    doc->m_pTicFlags->X5_onscreen = 1;
    const auto rec = Render();
    const Primitive* raw = nullptr;
    const Primitive* five = nullptr;
    for (const Primitive& p : rec.primitives) {
        if (p.kind != Primitive::Polyline) continue;
        if (p.pen.color == CurveColor(res::kCurveRawData)) raw = &p;
        if (p.pen.color == CurveColor(res::kCurve5X)) five = &p;
    }
    ASSERT_TRUE(raw && five);
    ASSERT_EQ(raw->logical.size(), five->logical.size());
    const int oy = static_cast<int>(view->m_fOriginY);
    for (std::size_t i = 0; i < raw->logical.size(); ++i) {
        const int hRaw = raw->logical[i].y() - oy;
        const int hFive = five->logical[i].y() - oy;
        EXPECT_LE(hFive, view->m_nPlotHeight);
        EXPECT_NEAR(hFive, std::min(5 * hRaw, view->m_nPlotHeight), 6);
    }
}

TEST_F(RenderTest, UnknownPatternSkipsTheCurveWithOneTraceAndNoMessage) {
    auto doc = FittedDocument();
    std::vector<std::string> traces;
    SetEngineTraceSink([&](const char* t) { traces.emplace_back(t); });
    TarlonApp().m_nCurvePattern[res::kCurveDiploidG1 - res::kFirstCurveId] = 177;
    const auto first = Render();
    Render();
    SetEngineTraceSink(nullptr);
    EXPECT_EQ(CurvesDrawn(first).count(res::kCurveDiploidG1), 0u);
    EXPECT_EQ(CurvesDrawn(first).count(res::kCurveDiploidS), 1u);
    EXPECT_EQ(boxes.count(), 0u);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("177"), std::string::npos);
}

TEST_F(RenderTest, CurvePointsStartOneElementBeforeTheRangeAndRestoreTheXScale) {
    auto doc = FittedDocument();
    Render();  // lays out the plot
    std::vector<float> v(kChannels);
    for (int k = 0; k < kChannels; ++k) v[k] = static_cast<float>(k);
    doc->m_nYFullScale = 1000;
    view->m_fYScale = static_cast<float>(view->m_nPlotHeight) / 1000.0f;
    const float xScale = view->m_fXScale;
    struct Case {
        int first, last;
        float factor;
        int startElement, points;
    };
    for (const Case& c : {Case{0, 10, 1.0f, 0, 10}, Case{5, 10, 1.0f, 4, 6}, Case{1, 256, 0.5f, 0, 256}}) {
        platform::RecordingBackend rec(QSize(1000, 750));
        platform::DeviceContext dc(rec);
        view->OnPrepareDC(dc);
        ASSERT_TRUE(view->DrawCurve(dc, c.factor, v.data(), c.first, c.last, 0, res::kCurveRawData, 1000, false,
                                    false, true, false));
        EXPECT_EQ(view->m_fXScale, xScale);
        const auto lines = rec.OfKind(Primitive::Polyline);
        ASSERT_EQ(lines.size(), 1u);
        const auto& pts = lines[0]->logical;
        ASSERT_EQ(static_cast<int>(pts.size()), c.points);
        const int oy = static_cast<int>(view->m_fOriginY);
        EXPECT_NEAR(pts[0].y() - oy, c.startElement * view->m_fYScale, 1.0);
        EXPECT_EQ(pts[0].x(), static_cast<int>(view->m_fOriginX));
        EXPECT_NEAR(pts[3].x() - pts[0].x(), 3 * xScale * c.factor, 1.0);
    }
}

TEST_F(RenderTest, ListModeWindowShowsItsEventCount) {
    auto doc = FittedDocument();
    doc->m_nMode = 0;  // a DNA window made from list-mode events
    doc->m_pStates->states = 11;
    doc->m_pHistData->HistTotal = 4000;
    cInputDescriptor_Saved.EventCount = 10000;
    EXPECT_EQ(Texts(Render(), "4000/10000=40.00%").size(), 1u);
    cInputDescriptor_Saved.EventCount = 0;  // total unknown: no line, no division
    EXPECT_TRUE(Texts(Render(), "4000/0= 0.00%").empty());
    cInputDescriptor_Saved.EventCount = 10000;
    doc->m_nMode = kModeDnaHistogram;  // histogram files have no such line
    EXPECT_TRUE(Texts(Render(), "4000/10000=40.00%").empty());
}

// ---------------------------------------------------------------------------------------------
// Markers and heights
// ---------------------------------------------------------------------------------------------

TEST_F(RenderTest, PeakMarkersAppearOnlyInsideTheShownRange) {
    auto doc = FittedDocument();
    doc->m_bFitted = 1;
    doc->m_nRegionTool = 0;
    doc->m_nEditedParam = 0;
    const platform::ColorRef red = platform::RGB(255, 0, 0);
    PeakParams& pp = *doc->m_pPeakParams;
    pp.dblDipG1Mean = 60.0;
    pp.dblDipG2Mean = 120.0;
    EXPECT_EQ(Markers(Render(), red).size(), 2u);

    pp.dblDipG2Mean = doc->m_nXEnd + 5.0;  // beyond the shown range
    auto rec = Render();
    ASSERT_EQ(Markers(rec, red).size(), 1u);
    // The marker stands at the G1 channel and reaches the raw count there.
    const Primitive* m = Markers(rec, red)[0];
    EXPECT_EQ(m->logical[0].x(), static_cast<int>(view->m_fOriginX + (60.0 - doc->m_nXStart) * view->m_fXScale));
    const float count = doc->m_pResultBlock->Curve[kRawHistogram].v[60];
    EXPECT_NEAR(m->logical[1].y() - m->logical[0].y(), std::min<double>(count * view->m_fYScale, view->m_nPlotHeight), 1.5);

    pp.dblDipG1Mean = doc->m_nXStart;  // the markers need the G1 mean strictly inside
    EXPECT_TRUE(Markers(Render(), red).empty());

    // Noise-region bounds while the background fit waits: only those inside the range.
    doc->m_pStates->states = 1910;
    NoiseLeftLow(*doc->m_pHistStats) = 5;
    NoiseLeftHigh(*doc->m_pHistStats) = 30;
    NoiseRightLow(*doc->m_pHistStats) = 200;
    NoiseRightHigh(*doc->m_pHistStats) = static_cast<int16_t>(doc->m_nXEnd + 40);
    doc->m_pBkgParams->NoisePeakCh = 0;
    EXPECT_EQ(Markers(Render(), red).size(), 3u);
}

TEST_F(RenderTest, OneLogarithmicRuleForCurvesMarkersAndShading) {
    // Counts stand log10(c) + 1 decades above the axis; empty channels lie on it.
    EXPECT_EQ(CTarlonView::LogDecades(0.0), 0.0);
    EXPECT_EQ(CTarlonView::LogDecades(0.1), 0.0);
    EXPECT_DOUBLE_EQ(CTarlonView::LogDecades(1.0), 1.0);
    EXPECT_DOUBLE_EQ(CTarlonView::LogDecades(1000.0), 4.0);
    EXPECT_EQ(CTarlonView::LogDecades(std::nan("")), 0.0);

    auto doc = FittedDocument();
    LogYScale(*doc->m_pFitWeights) = 1;
    doc->UpdateScales(true);
    doc->m_pAnalysisVars->Shadechar = 'A';
    doc->m_bFitted = 1;
    doc->m_pPeakParams->dblDipG1Mean = 60.0;
    doc->m_pPeakParams->dblDipG2Mean = 1000.0;
    doc->m_pResultBlock->Curve[kRawHistogram].v[60] = 100.0f;
    doc->m_nExcludeCount = 1;
    doc->m_nExcludeFrom[0] = 60;
    doc->m_nExcludeTo[0] = 62;
    doc->m_pExcludeRegions->iUsedChannels = 200;
    const auto rec = Render();
    const double decade = view->m_fYScale;
    ASSERT_GT(decade, 0.0);
    const int oy = static_cast<int>(view->m_fOriginY);
    // The marker at a count of 100 reaches three decades.
    const auto markers = Markers(rec, platform::RGB(255, 0, 0));
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_NEAR(markers[0]->logical[1].y() - oy, 3 * decade, 1.5);
    // The raw line and the exclusion shading put the same count at the same height.
    const Primitive* raw = nullptr;
    const Primitive* shade = nullptr;
    for (const Primitive& p : rec.primitives) {
        if (p.kind == Primitive::Polyline && p.pen.color == CurveColor(res::kCurveRawData)) raw = &p;
        if (p.kind == Primitive::Polygon && p.textColor == CurveColor(res::kCurveExcludeRegion)) shade = &p;
    }
    ASSERT_TRUE(raw && shade);
    const int startElement = std::max(doc->m_nXStart - 1, 0);
    EXPECT_EQ(raw->logical[60 - startElement].y(), shade->logical[0].y());
    EXPECT_NEAR(shade->logical[0].y() - oy, 3 * decade, 1.5);
    // The whole fit, filled or not, never leaves the plot.
    for (const Primitive& p : rec.primitives) {
        if (p.kind != Primitive::Polygon && p.kind != Primitive::Polyline) continue;
        for (const QPoint& q : p.logical) {
            EXPECT_GE(q.y(), oy);
            EXPECT_LE(q.y(), view->m_nPlotTop + 1);
        }
    }
    // The axis reads one decade per tick, from 0.1 to 10000.
    for (const char* n : {"0.1", "1", "10", "100", "1000", "10000"}) EXPECT_GE(Texts(rec, n).size(), 1u) << n;
    EXPECT_TRUE(Texts(rec, "4").empty());  // the full-scale number of the linear axis is not shown
}

// ---------------------------------------------------------------------------------------------
// Texts and layout
// ---------------------------------------------------------------------------------------------

TEST_F(RenderTest, LongTitleWrapsAtTheGraphBoxWidth) {
    auto doc = FittedDocument();
    const char* title =
        "Peripheral blood mononuclear cells, patient 0042, propidium iodide stain, tube 3 of 7, acquired after "
        "RNase treatment, gated on singlets, analysed with the one cycle model";
    TextCopy(doc->m_pSampleTexts->SampleDescription, title);
    const auto rec = Render();
    ASSERT_GT(g_nTitleLines, 1);
    const double boxWidth = (g_NoterrGraphBox[3] - g_NoterrGraphBox[2]) * kPageW;
    std::set<int> lineTops;
    int tokens = 0;
    for (const Primitive& p : rec.primitives) {
        if (p.kind != Primitive::Text || std::strstr(title, p.text.c_str()) == nullptr || p.text.size() < 2) continue;
        if (p.font.lfWeight != 400 || p.logical[0].y() < view->m_nPlotTop) continue;
        ++tokens;
        lineTops.insert(p.logical[0].y());
        platform::RecordingBackend measure(QSize(1000, 750));
        platform::DeviceContext dc(measure);
        view->OnPrepareDC(dc);
        dc.SelectFont(p.font);
        EXPECT_LE(p.logical[0].x() + dc.GetTextExtent(p.text).width(), boxWidth + 1) << p.text;
    }
    EXPECT_GT(tokens, 10);
    EXPECT_EQ(static_cast<int>(lineTops.size()), g_nTitleLines);
    // The plot leaves room for every title line.
    EXPECT_LT(view->m_nPlotTop, *lineTops.begin() - view->m_nTitleHeight / g_nTitleLines + 1);

    TextCopy(doc->m_pSampleTexts->SampleDescription, "Short title");
    const auto again = Render();
    EXPECT_EQ(g_nTitleLines, 1);
    EXPECT_EQ(Texts(again, "Short title").size(), 1u);
}

TEST_F(RenderTest, PlotFontsKeepTheirMinimumHeight) {
    auto doc = FittedDocument(true);
    CTarlonApp& app = TarlonApp();
    const platform::LogFont stored = app.m_pFont[4];
    EXPECT_EQ(view->ScaledFont(stored, doc.get(), 400).lfHeight, 340);  // -17 points
    platform::LogFont tiny = stored;
    tiny.lfHeight = -5;
    EXPECT_EQ(view->ScaledFont(tiny, doc.get(), 400).lfHeight, 180);
    tiny.lfHeight = 40;  // a positive height always ends at the minimum
    EXPECT_EQ(view->ScaledFont(tiny, doc.get(), 400).lfHeight, 180);
    EXPECT_EQ(view->ScaledFont(tiny, doc.get(), 700).lfWeight, 700);
    doc->m_fDrawScale = 2.0f;
    EXPECT_EQ(view->ScaledFont(stored, doc.get(), 400).lfHeight, 680);
    doc->m_fDrawScale = 1.0f;

    // Drawn: every text of the page is at least 180 units high, and the result panel uses the
    // data font.
    app.m_pFont[11].lfHeight = -4;
    app.m_pFont[4].lfHeight = -4;
    auto rec = Render();
    int texts = 0;
    for (const Primitive* p : rec.OfKind(Primitive::Text)) {
        if (p->font.lfFaceName == std::string("Times New Roman")) continue;
        ++texts;
        EXPECT_GE(p->font.lfHeight, 180) << p->text;
    }
    EXPECT_GT(texts, 20);
    // The model comparison on the printer may be smaller.
    const std::string badLine(TextView(doc->m_pResultBlock->BadSummaryLine));
    ASSERT_FALSE(badLine.empty());
    platform::RecordingBackend printer(QSize(1000, 750));
    platform::DeviceContext dc(printer);
    view->OnPrepareDC(dc);
    app.m_nRenderTarget = 2;
    app.m_fGraphColumns = 1.0f;
    view->DrawSummaryBox(dc, doc.get(), 400);
    ASSERT_EQ(Texts(printer, badLine).size(), 1u);
    EXPECT_EQ(Texts(printer, badLine)[0]->font.lfHeight, 80);
    app.m_nRenderTarget = 0;
}

TEST_F(RenderTest, ResultPanelLinesTakeTheColoursOfTheirCodes) {
    auto doc = FittedDocument();
    const int n = doc->m_pRegionStats->PanelLineCount;
    ASSERT_GE(n, 4);
    for (int i = 1; i <= 4; ++i) doc->m_pPanelColors->PanelLineColour(i) = static_cast<int16_t>(i);
    doc->m_pPanelColors->PanelLineColour(5) = 9;
    const auto rec = Render();
    const platform::ColorRef expected[] = {platform::RGB(0, 128, 86), platform::RGB(150, 150, 0),
                                           platform::RGB(255, 128, 0), platform::RGB(255, 0, 0), 0};
    const double top = (1.0 - g_NoterrDataBox[0]) * kPageH;  // confidence fits still due: the noterr box
    const double step = (g_NoterrDataBox[1] - g_NoterrDataBox[0]) * kPageH / n - 1.0;
    int checked = 0;
    for (int i = 0; i < 5 && i < n; ++i) {
        const std::string line(TextView(doc->m_pResultBlock->PanelLines(i + 1)));
        if (line.empty()) continue;
        const auto found = Texts(rec, line);
        ASSERT_FALSE(found.empty()) << line;
        EXPECT_EQ(found[0]->textColor, expected[i]) << line;
        EXPECT_EQ(found[0]->logical[0].x(), static_cast<int>(g_NoterrDataBox[2] * kPageW));
        EXPECT_EQ(found[0]->logical[0].y(), static_cast<int>(top - i * step));
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST_F(RenderTest, InterpretationAndSummaryOnlyAfterTheConfidenceFits) {
    auto doc = FittedDocument(true);
    ASSERT_EQ(doc->m_pModelSets->lgConfidenceDue, 0);
    ASSERT_GT(doc->m_pResultBlock->InterpLineCount, 0);
    cAnalysisVars_Saved.interpchar = 'Y';
    TarlonApp().m_bSummaryErr = 1;
    const std::string interp(TextView(doc->m_pResultBlock->InterpLines(1)));
    const std::string bad(TextView(doc->m_pResultBlock->BadSummaryLine));
    auto rec = Render();
    EXPECT_EQ(Texts(rec, interp).size(), 1u);
    EXPECT_EQ(Texts(rec, bad).size(), 1u);
    // The graph is the normal box: it ends above the summary box.
    EXPECT_GT(view->m_fOriginY, (1.0 - g_SummaryBox[0]) * kPageH);

    doc->m_pModelSets->lgConfidenceDue = 1;
    rec = Render();
    EXPECT_TRUE(Texts(rec, interp).empty());
    EXPECT_TRUE(Texts(rec, bad).empty());
    EXPECT_LT(view->m_fOriginY, (1.0 - g_SummaryBox[0]) * kPageH);  // full-height graph
}

// The interpretation is laid out once per paint, however many parts of the page keep clear of
// it (the plot's height, the date, the model's name, the gate text) besides the box that draws it:
// a paint measures its lines as often as one layout of it does, in a full window and in a tile
// where the lines keep a readable size and break over more lines.
TEST_F(RenderTest, ThePageLaysTheInterpretationOutOncePerPaint) {
    // Counts the measures of one text.
    struct CountingBackend : platform::RecordingBackend {
        using RecordingBackend::RecordingBackend;
        std::string counted;
        mutable int measured = 0;
        QSizeF TextSize(const platform::LogFont& font, double pixelHeight, const std::string& text) const override {
            if (text == counted) ++measured;
            return RecordingBackend::TextSize(font, pixelHeight, text);
        }
    };
    auto doc = FittedDocument(true);
    ASSERT_GT(doc->m_pResultBlock->InterpLineCount, 0);
    CTarlonApp& app = TarlonApp();
    cAnalysisVars_Saved.interpchar = 'Y';
    app.m_bShowDate = app.m_bShowModelName = app.m_bShowGate = app.m_bShowData = 1;
    std::string first(TextView(doc->m_pResultBlock->InterpLines(1)));
    while (!first.empty() && first.back() == ' ') first.pop_back();
    for (const QSize size : {QSize(1000, 750), QSize(330, 260)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        view->resize(size);
        CountingBackend painted(size);
        painted.counted = first;
        view->DrawOn(painted);
        // Drawn whole in the full window (broken over more lines in the tile).
        if (size.width() == 1000) {
            ASSERT_EQ(Texts(painted, first).size(), 1u);
        }

        CountingBackend once(size);
        once.counted = first;
        platform::DeviceContext dc(once);
        view->OnPrepareDC(dc);
        CTarlonView::TextLines lines;
        ASSERT_TRUE(view->InterpretationLayout(dc, doc.get(), 400, lines));
        ASSERT_GT(once.measured, 0);
        EXPECT_EQ(painted.measured, once.measured);
    }
}

// A text measured again on a device is not laid out again: the measure kept is the one a fresh
// measure on that device gives for the font's face, size, weight and kind of height (cell or
// character), on devices of two resolutions, never another font's.
TEST_F(RenderTest, KeptTextMeasuresAreThoseOfTheDeviceAndFont) {
    QImage screen(64, 64, QImage::Format_RGB32);
    QImage fine(64, 64, QImage::Format_RGB32);
    fine.setDotsPerMeterX(11811);  // 300 dots per inch
    fine.setDotsPerMeterY(11811);
    struct Font {
        int height;
        const char* face;
        int weight;
    };
    const Font fonts[] = {{-200, "Arial", 400}, {-200, "Arial", 700}, {200, "Arial", 400}, {-200, "Times New Roman", 400}};
    const std::string text = "The S Phase confidence is good";
    // The second round finds every measure kept.
    for (int round = 0; round < 2; ++round) {
        for (QImage* image : {&screen, &fine}) {
            QPainter painter(image);
            platform::PainterBackend backend(painter);
            for (const Font& f : fonts) {
                for (const double pixels : {11.0, 11.4, 17.0}) {
                    SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.height) + " " + std::to_string(f.weight) +
                                 " at " + std::to_string(image->logicalDpiY()) + " dpi, " + std::to_string(pixels) + " px");
                    const platform::LogFont font = platform::MakeLogFont(f.height, f.face, f.weight);
                    const QFontMetricsF fresh(platform::FontFromLogFont(font, pixels), image);
                    const QString shown = platform::DisplayText(text);
                    EXPECT_EQ(backend.TextSize(font, pixels, text), QSizeF(fresh.horizontalAdvance(shown), fresh.height()));
                    EXPECT_EQ(backend.InkHeight(font, pixels, "H0"),
                              fresh.tightBoundingRect(platform::DisplayText("H0")).height());
                }
            }
        }
    }
}

TEST_F(RenderTest, LinearAxisNumbersAndTicks) {
    auto doc = FittedDocument();
    doc->m_pTicFlags->Minor_tic_onscreen = 1;
    const auto rec = Render();
    EXPECT_GE(Texts(rec, "0").size(), 1u);
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(static_cast<long>(i * doc->m_fYStep));
        EXPECT_FALSE(Texts(rec, n).empty()) << n;
    }
    for (int i = 0; i <= 8; ++i) {
        const std::string n = std::to_string(doc->m_nXStart + i * doc->m_nXStep);
        EXPECT_FALSE(Texts(rec, n).empty()) << n;
    }
    // Ticks: 7 on Y, 9 on X and 7 minor ones in each of the 8 X intervals.
    int ticks = 0;
    for (const Primitive* p : rec.OfKind(Primitive::Line)) {
        if (p->pen.color == 0 && (p->logical[0].x() == static_cast<int>(view->m_fOriginX) ||
                                  p->logical[0].y() == static_cast<int>(view->m_fOriginY)))
            ++ticks;
    }
    EXPECT_EQ(ticks, 7 + 9 + 8 * 7);
    // The frame encloses the plot.
    const auto rects = rec.OfKind(Primitive::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->logical[1], QPoint(view->m_nPlotRight, view->m_nPlotTop));
}

TEST_F(RenderTest, ZeroOrMissingScalesDrawAnEmptyFrame) {
    {
        // No settings boxes, no scales, no data: only the empty frame and labels, nothing divides.
        auto doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        CTarlonView empty;
        empty.resize(1000, 750);
        empty.AttachDocument(doc.get());
        float saved[4][4];
        float* boxes[4] = {g_GraphBox, g_NoterrGraphBox, g_DataBox, g_NoterrDataBox};
        for (int b = 0; b < 4; ++b) {
            std::copy(boxes[b], boxes[b] + 4, saved[b]);
            std::fill(boxes[b], boxes[b] + 4, 0.0f);
        }
        platform::RecordingBackend rec(QSize(1000, 750));
        empty.DrawOn(rec);
        EXPECT_EQ(rec.OfKind(Primitive::Rectangle).size(), 1u);
        EXPECT_TRUE(rec.OfKind(Primitive::Polygon).empty());
        EXPECT_TRUE(rec.OfKind(Primitive::Polyline).empty());
        EXPECT_EQ(empty.m_fXScale, 0.0f);
        EXPECT_EQ(empty.m_fYScale, 0.0f);
        for (int b = 0; b < 4; ++b) std::copy(saved[b], saved[b] + 4, boxes[b]);
    }

    // Data but a zero Y scale or an empty X range: no curves leave the origin.
    auto fitted = FittedDocument();
    fitted->m_nYFullScale = 0;
    auto rec = Render();
    EXPECT_TRUE(CurvesDrawn(rec).empty());
    fitted->UpdateScales(true);
    fitted->m_nXFullScale = fitted->m_nXStart;
    rec = Render();
    EXPECT_EQ(view->m_fXScale, 0.0f);
    for (const Primitive* p : rec.OfKind(Primitive::Polyline))
        for (const QPoint& q : p->logical) EXPECT_EQ(q.x(), static_cast<int>(view->m_fOriginX));
}

TEST_F(RenderTest, ConversionsBetweenClientLogicalAndChannels) {
    EXPECT_EQ(view->ClientXToChannel(100, 0, nullptr), 1.0f);
    EXPECT_EQ(view->LogicalYToScaleFraction(100, nullptr), 1.0f);
    EXPECT_EQ(view->CountToLogicalY(10.0f), 1);  // no document

    auto doc = FittedDocument();
    Render();
    // A client x on the plot's origin is the first shown channel; one plot width further, the
    // last channel of the axis.
    const double pixelsPerUnit = 1000.0 / kPageW;
    const int originPixel = static_cast<int>(std::lround(view->m_fOriginX * pixelsPerUnit));
    EXPECT_NEAR(view->ClientXToChannel(originPixel, 0, doc.get()), doc->m_nXStart, 0.5);
    const int rightPixel = static_cast<int>(std::lround((view->m_fOriginX + view->m_nPlotWidth) * pixelsPerUnit));
    EXPECT_NEAR(view->ClientXToChannel(rightPixel, 0, doc.get()), doc->m_nXFullScale, 0.5);
    EXPECT_EQ(view->LogicalYToScaleFraction(100, doc.get()), 1.0f);  // not a region window
    EXPECT_EQ(view->CountToLogicalY(10.0f), 1);

    // One-parameter region window: margins of a tenth, a band below the plot.
    doc->m_n1PGateIndex = 0;
    doc->m_nMode = kMode1PRegion;
    doc->m_nXFullScale = 256;
    doc->m_nYFullScale = 1000;
    view->m_f1PXMargin = 25.6f;
    view->m_f1PYMargin = 100.0f;
    view->m_n1PBandHeight = 1200;
    const double s = (kPageH - 1200.0) / (1000 + 200.0);
    EXPECT_EQ(view->CountToLogicalY(500.0f), static_cast<int>(500 * s + s * 100 + 1200));
    EXPECT_NEAR(view->LogicalYToScaleFraction(view->CountToLogicalY(500.0f), doc.get()), 0.5, 0.001);
    const double xs = kPageW / (2 * 25.6 + 256);
    EXPECT_NEAR(view->ClientXToChannel(500, 0, doc.get()), 500 * kPageW / 1000.0 / xs - 25.6, 0.01);
    // A degenerate region window answers without dividing by zero.
    doc->m_nYFullScale = 0;
    view->m_f1PYMargin = 0.0f;
    EXPECT_EQ(view->LogicalYToScaleFraction(100, doc.get()), 0.0f);
}

TEST_F(RenderTest, PaintIsSuppressedDuringThePassOverAllDocuments) {
    auto doc = FittedDocument();
    bool passing = true;
    TheRenderHooks().modifyingAllDocs = [&] { return passing; };
    EXPECT_TRUE(Render().primitives.empty());
    passing = false;
    int advised = 0;
    TheRenderHooks().postDdeAdvise = [&] { ++advised; };
    EXPECT_FALSE(Render().primitives.empty());
    EXPECT_EQ(advised, 1);  // every repaint of a fitted page tells the host
}

// ---------------------------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------------------------

TEST(PatternResources, SixteenDistinctPatternsForScreenAndPrinter) {
    std::set<res::PatternRows> screen, print;
    for (int id = res::kFirstPatternId; id <= res::kLastPatternId; ++id) {
        const res::PatternRows* s = res::LoadPatternBitmap(id);
        const res::PatternRows* p = res::LoadPatternBitmap(id + res::kPrintPatternOffset);
        ASSERT_TRUE(s && p) << id;
        screen.insert(*s);
        print.insert(*p);
        ASSERT_NE(res::PatternName(id), nullptr);
    }
    EXPECT_EQ(screen.size(), 16u);
    EXPECT_EQ(print.size(), 16u);
    EXPECT_EQ(*res::LoadPatternBitmap(100), res::PatternRows({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(*res::LoadPatternBitmap(101), res::PatternRows{});
    EXPECT_EQ(res::LoadPatternBitmap(99), nullptr);
    EXPECT_EQ(res::LoadPatternBitmap(116), nullptr);
    EXPECT_EQ(res::LoadPatternBitmap(1099), nullptr);
    EXPECT_STREQ(res::PatternName(109), "Houndstooth");
    // The printer's diagonal is the coarse one of the program's resources.
    EXPECT_EQ(*res::LoadPatternBitmap(104), res::PatternRows({0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC}));
    EXPECT_EQ(*res::LoadPatternBitmap(1104), res::PatternRows({0x3C, 0x78, 0xF1, 0xE3, 0xC7, 0x8F, 0x1E, 0x3C}));

    EXPECT_STREQ(res::CurveName(20200), "Raw Data");
    EXPECT_STREQ(res::CurveName(20211), "Exclude Region");
    EXPECT_STREQ(res::CurveName(20215), "Noise Peak");
    EXPECT_EQ(res::CurveName(20216), nullptr);
}

// ---------------------------------------------------------------------------------------------
// A real render for a person to look at
// ---------------------------------------------------------------------------------------------

TEST_F(RenderTest, FittedHistogramPictureIsWritten) {
    auto doc = FittedDocument(true);
    // The settings' own curve colours for the picture.
    TarlonApp().ReadSettingsFile((std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini").c_str());
    doc->m_bFitted = 1;
    cAnalysisVars_Saved.interpchar = 'Y';
    QImage image(1000, 750, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        platform::PainterBackend backend(painter);
        view->DrawOn(backend);
    }
    const QString dir = QCoreApplication::applicationDirPath() + "/../test-output";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/fitted_histogram.png";
    ASSERT_TRUE(image.save(path, "PNG"));
    // The same page on the logarithmic count axis.
    LogYScale(*doc->m_pFitWeights) = 1;
    doc->UpdateScales(true);
    QImage logImage(1000, 750, QImage::Format_RGB32);
    logImage.fill(Qt::white);
    {
        QPainter painter(&logImage);
        platform::PainterBackend backend(painter);
        view->DrawOn(backend);
    }
    ASSERT_TRUE(logImage.save(dir + "/fitted_histogram_log.png", "PNG"));
    // Something was drawn in colour inside the plot.
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QColor c = image.pixelColor(x, y);
            if (c.saturation() > 80) ++coloured;
        }
    EXPECT_GT(coloured, 500);
}

namespace {

// A text's box on the device (rotated texts are left out: only the Y-axis label is one).
struct TextBox {
    std::string text;
    QRectF box;
};

std::vector<TextBox> TextBoxes(const platform::RecordingBackend& rec) {
    std::vector<TextBox> out;
    for (const Primitive& p : rec.primitives) {
        if (p.kind != Primitive::Text || p.font.lfEscapement != 0) continue;
        std::string trimmed = p.text;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        if (trimmed.empty()) continue;
        const QSizeF s = rec.TextSize(p.font, p.deviceFontPixels, trimmed);
        QPointF topLeft = p.device[0];
        if ((p.textAlign & platform::TA_HMASK) == platform::TA_RIGHT) topLeft.rx() -= s.width();
        if ((p.textAlign & platform::TA_HMASK) == platform::TA_CENTER) topLeft.rx() -= s.width() / 2;
        out.push_back({trimmed, QRectF(topLeft, s)});
    }
    return out;
}

}  // namespace

// The fitted page at every window size a view allows, from the smallest to a wide and a tall
// one, with the default scale and with the peaks pushed up by a Y scale: no two texts overlap,
// no text leaves the page, and no point of the data runs through an interpretation line. In the
// lowest windows allowed the interpretation, broken over more lines, would leave the plot less
// than half its height below it: there it is drawn over the data, and only its place is checked.
TEST_F(RenderTest, TextsStayApartAtEveryWindowSize) {
    auto doc = FittedDocument(true);
    ASSERT_GT(doc->m_pResultBlock->InterpLineCount, 0);
    cAnalysisVars_Saved.interpchar = 'Y';
    TarlonApp().m_bSummaryErr = 1;
    TarlonApp().m_bShowData = 1;
    const QSize smallest(CTarlonView::kMinPageWidth, CTarlonView::kMinPageHeight);
    const QSize sizes[] = {smallest,
                           {CTarlonView::kMinPageWidth, 400},
                           {400, CTarlonView::kMinPageHeight},
                           {610, 580},
                           {1000, 750},
                           {1280, 1024},
                           {1600, 500},
                           {500, 1000}};
    const std::set<std::string> interp = [&] {
        std::set<std::string> lines;
        for (int i = 1; i <= doc->m_pResultBlock->InterpLineCount; ++i) {
            std::string line(TextView(doc->m_pResultBlock->InterpLines(i)));
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.insert(line);
        }
        return lines;
    }();
    for (double yScale : {1.0, 4.0}) {
        YScaleFactor(*doc->m_pPeakParams) = 1.0 / yScale;
        doc->UpdateScales(true);
        for (const QSize& size : sizes) {
            SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()) + ", Y scale " +
                         std::to_string(yScale));
            view->resize(size);
            platform::RecordingBackend rec(size);
            view->DrawOn(rec);
            const std::vector<TextBox> texts = TextBoxes(rec);
            ASSERT_GT(texts.size(), 40u);
            const QRectF page(0, 0, size.width(), size.height());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // Half a pixel of the glyph cells' rounding is allowed.
                const QRectF a = texts[i].box.adjusted(0.5, 0.5, -0.5, -0.5);
                EXPECT_TRUE(page.contains(a)) << texts[i].text;
                for (std::size_t j = i + 1; j < texts.size(); ++j) {
                    EXPECT_FALSE(a.intersects(texts[j].box.adjusted(0.5, 0.5, -0.5, -0.5)))
                        << '"' << texts[i].text << "\" and \"" << texts[j].text << '"';
                }
            }
            // The raw data (its own curve colour) under the interpretation, where the window is
            // not of the lowest height allowed.
            if (size.height() == CTarlonView::kMinPageHeight) continue;
            const platform::ColorRef raw = CurveColor(res::kCurveRawData);
            for (const Primitive& p : rec.primitives) {
                if (p.kind != Primitive::Polyline && p.kind != Primitive::Polygon) continue;
                if (p.pen.color != raw && !(p.kind == Primitive::Polygon && p.textColor == raw)) continue;
                for (const TextBox& t : texts) {
                    if (interp.count(t.text) == 0) continue;
                    for (const QPointF& point : p.device) {
                        ASSERT_FALSE(t.box.contains(point)) << "data at " << point.x() << "," << point.y()
                                                            << " in \"" << t.text << '"';
                    }
                }
            }
        }
    }
}

// A failed fit's reason is the panel's longest line. In a window a third of a 1280-pixel screen
// wide, and in the narrowest a view allows (400 pixels high; lower windows draw the whole page
// smaller), the panel's lines keep a font of at least 8 pixels and stay whole on the page: the
// panel takes the room it needs from the plot, clear of its texts.
TEST_F(RenderTest, ALongPanelLineKeepsAReadableFontInANarrowWindow) {
    auto doc = FittedDocument();
    TarlonApp().m_bShowData = 1;
    TextCopy(doc->m_pResultBlock->PanelLines(2), "peak narrower than a channel");
    std::set<std::string> panel;
    for (int i = 1; i <= doc->m_pRegionStats->PanelLineCount; ++i) {
        std::string line(TextView(doc->m_pResultBlock->PanelLines(i)));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) panel.insert(line);
    }
    ASSERT_EQ(panel.count("peak narrower than a channel"), 1u);
    for (const QSize size : {QSize(421, 900), QSize(CTarlonView::kMinPageWidth, 400)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        view->resize(size);
        platform::RecordingBackend rec(size);
        view->DrawOn(rec);
        const std::vector<TextBox> texts = TextBoxes(rec);
        std::size_t drawn = 0;
        for (const Primitive& p : rec.primitives) {
            std::string text = p.text;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (p.kind == Primitive::Text && panel.count(text) != 0) {
                EXPECT_GE(p.deviceFontPixels, 8.0) << text;
            }
        }
        for (const TextBox& t : texts) {
            if (panel.count(t.text) == 0) continue;
            ++drawn;
            const QRectF a = t.box.adjusted(0.5, 0.5, -0.5, -0.5);
            EXPECT_TRUE(QRectF(0, 0, size.width(), size.height()).contains(a)) << t.text;
            for (const TextBox& other : texts) {
                if (panel.count(other.text) != 0) continue;
                EXPECT_FALSE(a.intersects(other.box.adjusted(0.5, 0.5, -0.5, -0.5)))
                    << '"' << t.text << "\" and \"" << other.text << '"';
            }
        }
        EXPECT_GE(drawn, panel.size());
        // The plot's frame ends before the panel.
        const Primitive* frame = nullptr;
        for (const Primitive& p : rec.primitives)
            if (p.kind == Primitive::Rectangle && frame == nullptr) frame = &p;
        ASSERT_NE(frame, nullptr);
        const double plotRight = std::max(frame->device[0].x(), frame->device[1].x());
        for (const TextBox& t : texts) {
            if (panel.count(t.text) != 0) {
                EXPECT_GE(t.box.left(), plotRight) << t.text;
            }
        }
    }
}

// A panel of more lines than the smallest window holds at a readable size shows the lines that
// fit, in a readable font, each on the page and none over another, and a last line marking that
// the rest shows in a larger window. A picture of the same window keeps every line.
TEST_F(RenderTest, APanelTooLongForAReadableSizeShowsTheLinesThatFitAndAMarkInTheSmallestWindow) {
    auto doc = FittedDocument();
    TarlonApp().m_bShowData = 1;
    constexpr int kLines = 48;
    std::vector<std::string> panel;
    for (int i = 1; i <= kLines; ++i) {
        const std::string line = "Line " + std::to_string(i) + " = 12.345";
        TextCopy(doc->m_pResultBlock->PanelLines(i), line);
        panel.push_back(line);
    }
    doc->m_pRegionStats->PanelLineCount = kLines;
    const QSize size(CTarlonView::kMinPageWidth, CTarlonView::kMinPageHeight);
    view->resize(size);
    platform::RecordingBackend rec(size);
    view->DrawOn(rec);
    std::vector<QRectF> boxes;
    std::vector<std::string> shown;
    QRectF mark;
    for (const TextBox& t : TextBoxes(rec)) {
        const bool isMark = t.text.rfind("(more", 0) == 0;
        if (!isMark && std::find(panel.begin(), panel.end(), t.text) == panel.end()) continue;
        const QRectF a = t.box.adjusted(0.5, 0.5, -0.5, -0.5);
        EXPECT_TRUE(QRectF(0, 0, size.width(), size.height()).contains(a)) << t.text;
        for (const QRectF& b : boxes) EXPECT_FALSE(a.intersects(b)) << t.text;
        boxes.push_back(a);
        if (isMark) mark = a;
        else shown.push_back(t.text);
    }
    for (const Primitive& p : rec.primitives) {
        if (p.kind == Primitive::Text && (p.text.rfind("Line ", 0) == 0 || p.text.rfind("(more", 0) == 0)) {
            EXPECT_GE(p.deviceFontPixels, 8.0) << p.text;
        }
    }
    // The first lines, in their order, and the mark under them.
    ASSERT_GE(shown.size(), 5u);
    ASSERT_LT(shown.size(), panel.size());
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), panel.begin()));
    ASSERT_FALSE(mark.isNull());
    for (const QRectF& b : boxes) EXPECT_LE(b.top(), mark.top());

    platform::RecordingBackend picture(QSize(640, 480));
    view->DrawPicture(picture, 640, 480);
    std::set<std::string> inPicture;
    for (const TextBox& t : TextBoxes(picture)) {
        inPicture.insert(t.text);
        EXPECT_NE(t.text.rfind("(more", 0), 0u) << t.text;
    }
    for (const std::string& line : panel) EXPECT_EQ(inPicture.count(line), 1u) << line;
}

// A two-cycle panel (its lines as a fit writes them) in the smallest window a view allows, which is
// smaller than a tile of four columns and three rows on a 1024 x 768 screen: the titles, each
// population's %S and the D.I. (and the averaged %S) are shown first, then each population's mean
// and %G2, each line whole on the page, readable and clear of every other text, in the panel's
// order, and a mark says that the rest shows in a larger window.
TEST_F(RenderTest, ATwoCyclePanelInTheSmallestWindowShowsTheFiguresFirst) {
    auto doc = FittedDocument();
    TarlonApp().m_bShowData = 1;
    const std::vector<std::string> lines = {
        "",
        "DIPLOID  CYCLE", "", "Mean G1=  59.998", "CV G1 =  3.988", "% G1 = 61.087", "", "Mean G2=120.775",
        "CV G2 =  3.988", "% G2 = 13.347", "( 12.219- 14.476)", "( 13.347- 14.904)", "", "% S  = 25.565",
        "( 21.789- 29.342)", "( 22.612- 25.565)", "", "G2/G1 =  2.013", "% Tot = 49.942", "",
        "ANEUPL. CYCLE", "", "Mean G1=  84.081", "CV G1 =  3.917", "% G1 = 54.965", "", "Mean G2=169.252",
        "CV G2 =  3.917", "% G2 = 14.196", "( 13.493- 14.899)", "( 14.196- 16.044)", "", "% S  = 30.839",
        "( 27.180- 34.498)", "( 30.839- 33.233)", "", "G2/G1 =  2.012", "% Tot = 50.058", "D.I.   =  1.401",
        "", "", "Ave. %S= 28.205", "%B.A.D.=  4.182", "% Agg. =  4.640", "Chi Sq.=  1.410", "Cell No.=19739",
        "% Debris=  8.144"};
    for (std::size_t i = 0; i < lines.size(); ++i) TextCopy(doc->m_pResultBlock->PanelLines(static_cast<int>(i) + 1), lines[i]);
    doc->m_pRegionStats->PanelLineCount = static_cast<int16_t>(lines.size());
    const QSize size(CTarlonView::kMinPageWidth, CTarlonView::kMinPageHeight);
    view->resize(size);
    platform::RecordingBackend rec(size);
    view->DrawOn(rec);
    const std::vector<TextBox> texts = TextBoxes(rec);
    std::vector<std::string> shown;
    bool marked = false;
    for (const TextBox& t : texts) {
        const bool isMark = t.text.rfind("(more", 0) == 0 && t.box.left() > size.width() / 2;
        if (!isMark && std::find(lines.begin(), lines.end(), t.text) == lines.end()) continue;
        marked = marked || isMark;
        if (!isMark) shown.push_back(t.text);
        const QRectF a = t.box.adjusted(0.5, 0.5, -0.5, -0.5);
        EXPECT_TRUE(QRectF(0, 0, size.width(), size.height()).contains(a)) << t.text;
        for (const TextBox& other : texts) {
            if (&other == &t) continue;
            EXPECT_FALSE(a.intersects(other.box.adjusted(0.5, 0.5, -0.5, -0.5)))
                << '"' << t.text << "\" and \"" << other.text << '"';
        }
    }
    for (const Primitive& p : rec.primitives) {
        if (p.kind != Primitive::Text) continue;
        if (std::find(lines.begin(), lines.end(), p.text) != lines.end()) {
            EXPECT_GE(p.deviceFontPixels, 8.0) << p.text;
        }
    }
    for (const char* first : {"DIPLOID  CYCLE", "Mean G1=  59.998", "% G2 = 13.347", "% S  = 25.565", "ANEUPL. CYCLE",
                              "Mean G1=  84.081", "% G2 = 14.196", "% S  = 30.839", "D.I.   =  1.401",
                              "Ave. %S= 28.205"}) {
        EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string(first)), 1) << first;
    }
    EXPECT_LT(shown.size(), 30u);
    EXPECT_TRUE(marked);
    // In the panel's order.
    std::vector<std::size_t> at;
    for (const std::string& line : shown) at.push_back(static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin()));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
}

// A text's box on the device, turned as it is drawn (a text's top-left corner is its point).
static QRectF TurnedTextBox(const platform::RecordingBackend& rec, const Primitive& p) {
    const QSizeF s = rec.TextSize(p.font, p.deviceFontPixels, p.text);
    QTransform turn;
    turn.translate(p.device[0].x(), p.device[0].y());
    turn.rotate(-p.font.lfEscapement / 10.0);
    return turn.mapRect(QRectF(QPointF(0, 0), s));
}

// The count axis's title stands upright beside the tick numbers: on the screen at several window
// sizes, and in 640 x 480 pictures (exported files and the report) of windows of other shapes,
// whose pages are wider or taller in their units than the picture's pixels, its box stays clear
// of every number and text.
TEST_F(RenderTest, CountAxisTitleStaysClearOfTheTickNumbersOnScreenAndInPictures) {
    auto doc = FittedDocument(true);
    TarlonApp().m_bShowData = 1;
    const platform::CRect keepPicture = g_rcExportPicture;
    struct Case {
        QSize window;
        QSize picture;  // empty: the window itself
    };
    const Case cases[] = {{{1280, 1024}, {}},         {{610, 580}, {}},          {{1600, 500}, {}},
                          {{610, 580}, {640, 480}},    {{500, 1000}, {640, 480}}, {{1280, 1024}, {640, 480}},
                          {{1600, 500}, {640, 480}}};
    for (const Case& c : cases) {
        for (int logarithmic : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.window.width()) + " x " + std::to_string(c.window.height()) + " picture " +
                         std::to_string(c.picture.width()) + (logarithmic ? " log" : " linear"));
            LogYScale(*doc->m_pFitWeights) = static_cast<int16_t>(logarithmic);
            doc->UpdateScales(true);
            view->resize(c.window);
            const QSize device = c.picture.isEmpty() ? c.window : c.picture;
            platform::RecordingBackend rec(device);
            if (c.picture.isEmpty()) {
                view->DrawOn(rec);
            } else {
                g_rcExportPicture = platform::CRect(0, 0, c.picture.width(), c.picture.height());
                view->DrawPicture(rec, c.picture.width(), c.picture.height());
            }
            const Primitive* title = nullptr;
            for (const Primitive& p : rec.primitives)
                if (p.kind == Primitive::Text && p.text == "Cell Number") title = &p;
            ASSERT_NE(title, nullptr);
            ASSERT_NE(title->font.lfEscapement, 0);
            const QRectF titleBox = TurnedTextBox(rec, *title).adjusted(0.5, 0.5, -0.5, -0.5);
            EXPECT_TRUE(QRectF(QPointF(0, 0), device).contains(titleBox));
            int numbers = 0;
            for (const TextBox& t : TextBoxes(rec)) {
                if (!t.text.empty() && std::isdigit(static_cast<unsigned char>(t.text[0])) && t.box.left() < titleBox.right() + 80) ++numbers;
                EXPECT_FALSE(titleBox.intersects(t.box.adjusted(0.5, 0.5, -0.5, -0.5))) << '"' << t.text << '"';
            }
            EXPECT_GE(numbers, 6);  // the tick numbers beside it were drawn and looked at
        }
    }
    g_rcExportPicture = keepPicture;
}

// A new annotation in its default font, waiting in the middle of the plot as Add New Annotation
// leaves it: it stays on the page and off the result panel and the other texts.
TEST_F(RenderTest, NewAnnotationInTheDefaultFontKeepsOffThePanelAndInsideTheWindow) {
    auto doc = FittedDocument(true);
    TarlonApp().m_bShowData = 1;
    for (const QSize& size : {QSize(1280, 1024), QSize(1000, 750), QSize(610, 580)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        view->resize(size);
        std::strcpy(doc->m_szLabelText[0], "Apoptotic cells of sample 12 (day 3)");
        doc->m_lfLabel[0] = DefaultAnnotationFont();
        doc->m_fLabelChannel[0] = (doc->m_nXStart + doc->m_nXFullScale) / 2.0f;
        doc->m_fLabelHeight[0] = doc->m_nYFullScale / 2.0f;
        doc->m_nLastLabel = 0;
        platform::RecordingBackend rec(size);
        view->DrawOn(rec);
        const std::vector<TextBox> texts = TextBoxes(rec);
        const auto label = std::find_if(texts.begin(), texts.end(), [](const TextBox& t) { return t.text == "Apoptotic cells of sample 12 (day 3)"; });
        ASSERT_NE(label, texts.end());
        const QRectF a = label->box.adjusted(0.5, 0.5, -0.5, -0.5);
        EXPECT_TRUE(QRectF(0, 0, size.width(), size.height()).contains(a));
        for (const TextBox& t : texts) {
            if (&t == &*label) continue;
            EXPECT_FALSE(a.intersects(t.box.adjusted(0.5, 0.5, -0.5, -0.5))) << '"' << t.text << '"';
        }
        // The result panel: the column of lines under its heading, gaps between lines included.
        const auto heading = std::find_if(texts.begin(), texts.end(), [](const TextBox& t) { return t.text == " CELL  CYCLE"; });
        ASSERT_NE(heading, texts.end());
        QRectF panel;
        for (const TextBox& t : texts)
            if (std::abs(t.box.left() - heading->box.left()) < 1.0) panel = panel.united(t.box);
        EXPECT_FALSE(a.intersects(panel));
    }
}
