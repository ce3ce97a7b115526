// The histogram page of a DNA document: the logical page, the layout boxes, the plot fonts, the
// axis labels, the word-wrapped title, the frame with its ticks and numbers, the information
// texts, the event-count line of list-mode windows, the result panel, the interpretation and the
// model comparison, and the conversions between client, logical and channel coordinates.
//
// Everything is computed in floating point on the logical page (origin bottom left, y upwards)
// and truncated toward zero where an integer coordinate is passed on. A layout whose sizes are
// zero (no settings read, an empty histogram, a zero scale) draws an empty frame: every divisor
// below is checked first.
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "input/inputblocks.h"
#include "view/rendernumbers.h"
#include "view/renderhooks.h"
#include "view/tarlonview.h"

using platform::CRect;
using platform::DeviceContext;
using platform::LogFont;

int g_nTitleLines = 1;

RenderHooks& TheRenderHooks() {
    static RenderHooks hooks;
    return hooks;
}

namespace {

QSizeF g_screenPageOverride;  // logical units; empty = the primary screen's

using render::Trunc;

template <std::size_t N>
std::string Field(const char (&field)[N]) {
    return std::string(TextView(field));
}

// The colour of a result-panel or interpretation line code.
platform::ColorRef PanelCodeColor(int code) {
    switch (code) {
        case 1: return platform::RGB(0, 128, 86);
        case 2: return platform::RGB(150, 150, 0);
        case 3: return platform::RGB(255, 128, 0);
        case 4: return platform::RGB(255, 0, 0);
        case CTarlonView::kMoreMarkColour: return platform::RGB(80, 80, 80);
        default: return platform::RGB(0, 0, 0);
    }
}

// The separators at which the title is wrapped.
std::vector<std::string> TitleTokens(const std::string& title) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : title) {
        if (c == ' ' || c == '\t' || c == '\n' || c == ',' || c == '\r') {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

// The numbers of the logarithmic count axis at its six ticks (one decade apart).
const char* const kLogAxisNumbers[6] = {"0.1", "1", "10", "100", "1000", "10000"};

bool ConfidenceDue(const CTarlonDoc* doc) { return doc && doc->m_pModelSets && doc->m_pModelSets->lgConfidenceDue != 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The logical page and the paint
// ---------------------------------------------------------------------------------------------

// test seam: a fixed page size, so drawings do not depend on the screen
void CTarlonView::SetScreenPage(float width, float height) {
    g_screenPageOverride = (width > 0 && height > 0) ? QSizeF(width, height) : QSizeF();
}

QSizeF CTarlonView::ScreenPage(const DeviceContext& dc) {
    if (!g_screenPageOverride.isEmpty()) return g_screenPageOverride;
    if (QGuiApplication::instance()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSizeF mm = screen->physicalSize();
            if (mm.width() >= 1.0 && mm.height() >= 1.0) return mm * (1440.0 / 25.42);
        }
    }
    return QSizeF(dc.GetDeviceCaps(platform::HORZSIZE) * 1440.0 / 25.42,
                  dc.GetDeviceCaps(platform::VERTSIZE) * 1440.0 / 25.42);
}

void CTarlonView::OnPrepareDC(DeviceContext& dc) {
    // The logical page is the device's size in millimetres x 1440 / 25.42: the printer's paper
    // when printing, else the screen's (pictures and bitmaps draw the screen's page too). It is
    // mapped onto the whole client area with its origin at the bottom left and y upwards, so the
    // page fills the window whatever its shape.
    QSizeF page = dc.IsPrinting() ? QSizeF(dc.GetDeviceCaps(platform::HORZSIZE) * 1440.0 / 25.42,
                                           dc.GetDeviceCaps(platform::VERTSIZE) * 1440.0 / 25.42)
                                  : ScreenPage(dc);
    if (!(page.width() >= 1.0)) page.setWidth(1440.0);
    if (!(page.height() >= 1.0)) page.setHeight(1440.0);
    g_fPageWidth = static_cast<float>(page.width());
    g_fPageHeight = static_cast<float>(page.height());

    const QSize device = dc.Backend().DeviceSize();
    const int cx = std::max(1, device.width());
    const int cy = std::max(1, device.height());
    m_rcClient = CRect(0, 0, cx, cy);
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(Trunc(g_fPageWidth), Trunc(g_fPageHeight));
    dc.SetViewportOrg(0, cy);
    dc.SetViewportExt(cx, -cy);
}

void CTarlonView::OnDraw(DeviceContext& dc) {
    // The blocks the renderers read may belong to another analysis while the application walks
    // all documents and while a list-mode file opened by name waits for gating.
    const RenderHooks& hooks = TheRenderHooks();
    if (hooks.modifyingAllDocs && hooks.modifyingAllDocs()) return;
    if (g_bOpenedByName && cDataFileInfo_Saved.DataMode == 'L') return;

    // The paint already goes to an off-screen image of the window (CView's paint), which is
    // copied to the screen in one transfer; here the page is drawn on white paper.
    CTarlonDoc* doc = GetDocument();
    const int w = Trunc(g_fPageWidth);
    const int h = Trunc(g_fPageHeight);
    dc.FillSolidRect(CRect(0, h, w, 0).ToQRect(), platform::RGB(255, 255, 255));
    if (!doc) return;

    const int saved = dc.SaveDC();
    DrawGraph(dc, doc);
    dc.RestoreDC(saved);

    // The region objects over the page, and the net of a net selection.
    doc->Draw(dc, this);
    if (const CRect* net = NetRectShown()) {
        CRect r = *net;
        ClientToLogicalRect(r);
        const platform::Pen old = dc.SelectPen(platform::Pen{platform::PS_DOT, 0, 0});
        const platform::Brush oldBrush = dc.SelectBrush(platform::NullBrush());
        dc.Rectangle(r.left, r.top, r.right, r.bottom);
        dc.SelectPen(old);
        dc.SelectBrush(oldBrush);
    }
    if (m_bSearchMarkerShown) DrawSearchMarkers(dc, doc);
}

void CTarlonView::DrawGraph(DeviceContext& dc, CTarlonDoc* doc) {
    if (!doc) return;
    if (IsTwoParameterData(doc)) {
        Draw2PPlot(dc, doc);
    } else if (doc->m_n1PGateIndex < 0) {
        DrawHistogram(dc, doc);
    } else {
        Draw1PRegionPlot(dc, doc);
    }
}

// ---------------------------------------------------------------------------------------------
// Layout boxes and fonts
// ---------------------------------------------------------------------------------------------

const float* CTarlonView::GraphBox(const CTarlonDoc* doc) const {
    return ConfidenceDue(doc) ? g_NoterrGraphBox : g_GraphBox;
}

const float* CTarlonView::DataBox(const CTarlonDoc* doc) const {
    return ConfidenceDue(doc) ? g_NoterrDataBox : g_DataBox;
}

LogFont CTarlonView::ScaledFont(const LogFont& stored, const CTarlonDoc* doc, int weight, bool minimum) const {
    const CTarlonApp& app = TarlonApp();
    double columns = app.m_fGraphColumns;
    if (!(columns > 0.0) || !std::isfinite(columns)) columns = 1.0;
    double scale = doc ? doc->m_fDrawScale : 1.0;
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    // Stored heights are negative point sizes: -17 becomes 340 logical units (twips).
    int height = Trunc(stored.lfHeight * -20.0 / columns * scale);
    if (minimum && height < 180) height = 180;
    if (height < 1) height = 1;
    LogFont f = stored;
    f.lfHeight = height;
    f.lfWeight = weight;
    return f;
}

void CTarlonView::SelectElementFont(DeviceContext& dc, const CTarlonDoc* doc, int element, int weight, bool minimum,
                                    bool perDisplay) {
    const CTarlonApp& app = TarlonApp();
    const int e = std::clamp(element, 0, kFontElements - 1);
    const int d = std::clamp(g_nDisplayIndex, 0, kDisplaySets - 1);
    const LogFont& stored = perDisplay ? app.m_pDisplayFont[e * kDisplaySets + d] : app.m_pFont[e];
    LogFont f = ScaledFont(stored, doc, weight, minimum);
    f.lfEscapement = 0;
    dc.SelectFont(f);
    dc.SetTextColor(app.m_pFontColor[e]);
    // A tile of a batch would draw the plot's texts too small to read; pictures and prints keep
    // their own sizes.
    if (app.m_nRenderTarget == 0) ReadableFont(dc, f);
}

QSize CTarlonView::MeasureScaledText(DeviceContext& dc, LogFont font, const std::string& text, int weight) {
    LogFont f = ScaledFont(font, GetDocument(), weight);
    f.lfEscapement = 0;
    const LogFont old = dc.SelectFont(f);
    // Measured as it is drawn: on the screen at least at the readable size.
    if (TarlonApp().m_nRenderTarget == 0) ReadableFont(dc, f);
    const QSize size = dc.GetTextExtent(text);
    dc.SelectFont(old);
    return size;
}

// ---------------------------------------------------------------------------------------------
// The histogram pipeline
// ---------------------------------------------------------------------------------------------

void CTarlonView::DrawHistogram(DeviceContext& dc, CTarlonDoc* doc) {
    CTarlonApp& app = TarlonApp();
    if (!doc) {
        app.m_nRenderTarget = 0;
        return;
    }
    int weight = 400;
    switch (app.m_nRenderTarget) {
        case 0:
            app.m_fGraphColumns = 1.0f;
            break;
        case 1:
        case 3:
            app.m_fGraphColumns = PictureTextColumns();
            break;
        case 2:
            if (app.m_bAltPrintMethod && app.m_nGraphPerPage > 1) weight = 700;
            break;
        default:
            app.m_fGraphColumns = 1.0f;
            break;
    }
    if (!(app.m_fGraphColumns > 0.0f) || !std::isfinite(app.m_fGraphColumns)) app.m_fGraphColumns = 1.0f;

    // Lines and fills combine with what lies under them by AND: on white they show their own
    // colour, where components overlap their colours mix.
    dc.SetROP2(platform::R2_MASKPEN);
    m_bDrawingHistogram = true;
    m_panelOfDrawing.laidOut = false;
    m_interpOfDrawing.laidOut = false;

    ComputeHistogramTextMetrics(dc, doc, weight);
    DrawXAxisLabel(dc, doc, weight);
    DrawYAxisLabel(dc, doc, weight);
    DrawTitle(dc, doc, weight);
    DrawAxesAndTicks(dc, doc, weight);

    // A picked annotation waits in the plot's middle, then its outline follows the pointer.
    if (g_bAnnotationGhostStart) {
        DrawAnnotationAtPosition(dc, platform::R2_COPYPEN, doc, static_cast<float>(doc->m_nXFullScale / 2),
                                 static_cast<float>(doc->m_nYFullScale / 2));
    } else if (g_bAnnotationGhostMoving) {
        DrawAnnotationAtPosition(dc, platform::R2_NOT, doc, g_fAnnotationGhostX, g_fAnnotationGhostY);
    }
    DrawAnnotations(dc, doc, weight);

    if (doc->m_pHistData->NumChannels > 0 && doc->m_nYFullScale > 0) {
        DrawCurves(dc, doc, weight);
        DrawInfoTexts(dc, doc, weight);
        if (doc->m_bFitted && doc->m_nRegionTool == 0) DrawPeakMarkers(dc, doc);
        doc->m_nDisplayNumber = app.m_nCurrentDisplay;
        if (doc->m_pStates->states == 11) DrawEventCountLine(dc, doc, weight);
    }
    m_bDrawingHistogram = false;
    app.m_nRenderTarget = 0;
}

void CTarlonView::ComputeHistogramTextMetrics(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const CTarlonApp& app = TarlonApp();
    const int d = std::clamp(g_nDisplayIndex, 0, kDisplaySets - 1);
    auto font = [&](int element) { return app.m_pDisplayFont[element * kDisplaySets + d]; };

    QSize s = MeasureScaledText(dc, font(0), Field(doc->m_pSampleTexts->XAxisLabel), weight);
    m_nXLabelHeight = s.height() + 32;
    m_nXLabelWidth = s.width();

    // The count label stands upright: its height runs across the page and its length up it. The
    // page's units across and up are not the same size on every device (a 640 x 480 picture of a
    // squarer window), so each extent is taken in the units of the direction it runs in.
    s = MeasureScaledText(dc, font(1), Field(doc->m_pFitWeights->CountAxisLabel), weight);
    const double sx = dc.ScaleX(), sy = dc.ScaleY();
    const double across = sy > 0.0 ? sx / sy : 1.0;
    m_nYLabelHeight = static_cast<int>(std::ceil(s.height() * across));
    m_nYLabelWidth = across > 0.0 ? static_cast<int>(std::ceil(s.width() / across)) : s.width();

    // The tick numbers' column is as wide as the widest number the axis shows.
    char number[32];
    if (LogYScale(*doc->m_pFitWeights) == 1) {
        std::snprintf(number, sizeof number, "%s", kLogAxisNumbers[5]);
    } else {
        // The top tick's number (six steps) can have a digit more than the full scale.
        const double top = 6.0 * static_cast<double>(doc->m_fYStep);
        const long widest = std::max(static_cast<long>(doc->m_nYFullScale),
                                     std::isfinite(top) && std::abs(top) < 1e15 ? static_cast<long>(Trunc(top)) : 0L);
        std::snprintf(number, sizeof number, "%ld", widest);
    }
    s = MeasureScaledText(dc, font(2), number, weight);
    if (app.m_nRenderTarget == 0) {
        // On the screen the numbers are drawn at a readable size: their column and row are
        // measured in that font.
        const LogFont old = dc.CurrentFont();
        SelectTickFont(dc, doc, weight);
        s = s.expandedTo(dc.GetTextExtent(number));
        dc.SelectFont(old);
    }
    m_nTickTextHeight = s.height();
    m_nTickTextWidth = s.width();

    s = MeasureScaledText(dc, font(3), Field(doc->m_pSampleTexts->SampleDescription), weight);
    m_nTitleHeight = s.height();
    m_nTitleWidth = s.width();

    MeasureTitleLines(dc, doc, weight);
    m_nTitleHeight *= g_nTitleLines;
}

void CTarlonView::SelectTickFont(DeviceContext& dc, const CTarlonDoc* doc, int weight) {
    SelectElementFont(dc, doc, 2, weight);
    // A window a third or a quarter of a screen wide would draw the axis's numbers too small to
    // read; pictures and prints keep their own sizes.
    if (TarlonApp().m_nRenderTarget == 0) ReadableFont(dc, dc.CurrentFont());
}

double CTarlonView::TitleWidth(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const float* box = GraphBox(doc);
    const double boxWidth = (box[3] - box[2]) * g_fPageWidth;
    if (TarlonApp().m_nRenderTarget != 0) return boxWidth;
    // On the screen a result panel that took room from the graph stands beside the title too:
    // there the title ends a digit before it.
    const double panelLeft = ResultPanelLeft(dc, doc, weight);
    SelectElementFont(dc, doc, 3, weight);
    return std::max(1.0, std::min(boxWidth, panelLeft - box[2] * g_fPageWidth - dc.GetTextExtent("0").width()));
}

void CTarlonView::MeasureTitleLines(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const float* box = GraphBox(doc);
    const double boxWidth = TitleWidth(dc, doc, weight);
    g_nTitleLines = 1;
    m_bTitleCut = false;
    if (boxWidth >= m_nTitleWidth) return;

    // Wrapped at the separators; the running position starts at the box's left edge and is
    // compared with the box width (so with a box not at the page's left edge the lines end
    // early). A token never wraps before it when it is the first of its line.
    SelectElementFont(dc, doc, 3, weight);
    const int left = Trunc(box[2] * g_fPageWidth);
    const int space = dc.GetTextExtent(" ").width();
    int p = left;
    bool lineEmpty = true;
    for (const std::string& token : TitleTokens(Field(doc->m_pSampleTexts->SampleDescription))) {
        const int w = dc.GetTextExtent(token).width();
        if (!lineEmpty && p + w > boxWidth) {
            p = left;
            ++g_nTitleLines;
        }
        p += w + space;
        lineEmpty = false;
    }
    // On the screen a long title in a small tile keeps to the lines a fifth of the graph's box
    // holds, and above an interpretation; its last line ends with a mark that the rest shows in
    // a larger window.
    if (TarlonApp().m_nRenderTarget != 0) return;
    const double lineHeight = dc.GetTextExtent("Xg").height();
    double room = (box[1] - box[0]) * g_fPageHeight * 0.2;
    const bool interpretation = doc->m_pRegionStats->PanelLineCount > 0 && doc->m_pStates->states == 8001 &&
                                doc->m_pResultBlock->InterpLineCount > 0 && cAnalysisVars_Saved.interpchar == 'Y' &&
                                !ConfidenceDue(doc);
    if (interpretation) room = std::min(room, (g_InterpBox[0] - box[0]) * static_cast<double>(g_fPageHeight));
    const int most = lineHeight > 0.0 ? std::max(1, static_cast<int>(room / lineHeight)) : 1;
    if (g_nTitleLines > most) {
        g_nTitleLines = most;
        m_bTitleCut = true;
    }
}

void CTarlonView::DrawXAxisLabel(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const float* box = GraphBox(doc);
    const double pw = g_fPageWidth, ph = g_fPageHeight;
    const double boxWidth = (box[3] - box[2]) * pw;
    const double a = (boxWidth - m_nYLabelHeight - m_nTickTextWidth - m_nXLabelWidth) * 0.5;
    double x = box[2] * pw + m_nYLabelHeight + m_nLabelGap + m_nTickTextWidth + m_nTickLength + a;
    const double y = (1.0 - box[1]) * ph + m_nXLabelHeight;
    if (TarlonApp().m_nRenderTarget == 0) {
        // A result panel that took room from the graph goes down beside the label: the label
        // ends a digit before it.
        const double panelLeft = ResultPanelLeft(dc, doc, weight);
        SelectElementFont(dc, doc, 0, weight, true, true);
        const double end = panelLeft - dc.GetTextExtent("0").width();
        if (x + m_nXLabelWidth > end) x = std::max(box[2] * pw, end - m_nXLabelWidth);
        // A panel wide enough to leave the label less room than it needs (a long line in a
        // narrow tile) keeps the label to that room, cut with a mark.
        dc.TextOut(Trunc(x), Trunc(y), ScreenLine(dc, Field(doc->m_pSampleTexts->XAxisLabel), end - x));
        return;
    }
    SelectElementFont(dc, doc, 0, weight, true, true);
    dc.TextOut(Trunc(x), Trunc(y), Field(doc->m_pSampleTexts->XAxisLabel));
}

void CTarlonView::DrawYAxisLabel(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const CTarlonApp& app = TarlonApp();
    const float* box = GraphBox(doc);
    const double pw = g_fPageWidth, ph = g_fPageHeight;
    const double height = (box[1] - box[0]) * ph;
    const double b = (height - m_nTitleHeight - m_nYLabelWidth - m_nTickTextHeight - m_nXLabelHeight) * 0.5;
    const double y = (1.0 - box[1]) * ph + m_nXLabelHeight + m_nLabelGap + m_nTickTextHeight + m_nTickLength + b;
    const double x = box[2] * pw;

    LogFont f = ScaledFont(app.m_pFont[1], doc, weight);
    int escapement = app.m_pFont[1].lfEscapement;
    if (app.m_bPrinting && app.m_bInvertPrinterYFont) escapement = 900;
    // The stored escapement is read on the y-up logical page, where 2700 runs the label
    // upwards from its start; the device context turns text counter-clockwise on the device.
    f.lfEscapement = (3600 - escapement % 3600) % 3600;
    dc.SelectFont(f);
    if (app.m_nRenderTarget == 0) ReadableFont(dc, f);
    dc.SetTextColor(app.m_pFontColor[1]);
    dc.TextOut(Trunc(x), Trunc(y), Field(doc->m_pFitWeights->CountAxisLabel));
}

void CTarlonView::DrawTitle(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const float* box = GraphBox(doc);
    const double pw = g_fPageWidth, ph = g_fPageHeight;
    const double boxWidth = TitleWidth(dc, doc, weight);
    const double offset = std::max(0.0, (boxWidth - m_nTitleWidth) * 0.5);
    const int x = Trunc(box[2] * pw + offset);
    const int y = Trunc((1.0 - box[0]) * ph);
    SelectElementFont(dc, doc, 3, weight);
    const std::string title = Field(doc->m_pSampleTexts->SampleDescription);
    if (g_nTitleLines <= 1 && !m_bTitleCut) {
        dc.TextOut(x, y, title);
        return;
    }
    // Token by token with one space after each, a new line where the running position would
    // pass the box width (the same rule as the line count).
    const int space = dc.GetTextExtent(" ").width();
    // A title cut to the lines a small window holds keeps room for its mark on its last line.
    const int dots = m_bTitleCut ? dc.GetTextExtent("...").width() : 0;
    int p = x;
    int line = 0;
    bool lineEmpty = true;
    for (const std::string& token : TitleTokens(title)) {
        const QSize s = dc.GetTextExtent(token);
        if (!lineEmpty && p + s.width() + dots > boxWidth && line + 1 >= g_nTitleLines && m_bTitleCut) {
            dc.TextOut(p, y - s.height() * line, "...");
            break;
        }
        if (!lineEmpty && p + s.width() > boxWidth && line + 1 < g_nTitleLines) {
            p = x;
            ++line;
        }
        dc.TextOut(p, y - s.height() * line, token);
        p += s.width() + space;
        lineEmpty = false;
    }
}

void CTarlonView::DrawAxesAndTicks(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const float* box = GraphBox(doc);
    const double pw = g_fPageWidth, ph = g_fPageHeight;
    const bool logarithmic = LogYScale(*doc->m_pFitWeights) == 1;

    m_fOriginX = static_cast<float>(box[2] * pw + m_nYLabelHeight + m_nLabelGap + m_nTickTextWidth + m_nTickLength);
    m_fOriginY = static_cast<float>((1.0 - box[1]) * ph + m_nXLabelHeight + m_nLabelGap + m_nTickTextHeight * 1.02 +
                                    m_nTickLength);

    SelectTickFont(dc, doc, weight);
    char number[32];
    // The last X number is centred on the frame's right edge: half of it, and a gap of one
    // digit, stay inside the graph box so it never runs into the result panel beside it.
    std::snprintf(number, sizeof number, "%d", doc->m_nXStart + 8 * doc->m_nXStep);
    const int lastXWidth = dc.GetTextExtent(number).width();
    const int digitWidth = dc.GetTextExtent("0").width();

    const int lines = std::max(1, g_nTitleLines);
    m_nPlotWidth = std::max(0, Trunc(box[3] * pw - m_fOriginX - lastXWidth / 2.0 - digitWidth));
    m_nPlotHeight =
        std::max(0, Trunc((1.0 - box[0]) * ph - m_nTitleHeight - m_nTitleHeight * 0.2 / lines - m_fOriginY));
    // A result panel widened to keep its lines whole ends the plot further left.
    TextLines panel;
    if (ResultPanelLayout(dc, doc, weight, panel) && panel.left < box[3] * pw) {
        m_nPlotWidth = std::min(m_nPlotWidth, std::max(0, Trunc(panel.left - m_fOriginX - lastXWidth / 2.0 - digitWidth)));
    }
    KeepPlotBelowInterpretation(dc, doc, weight);
    SelectTickFont(dc, doc, weight);

    const int xSpan = doc->m_nXFullScale - doc->m_nXStart;
    m_fXScale = xSpan > 0 ? static_cast<float>(m_nPlotWidth) / xSpan : 0.0f;
    if (logarithmic) {
        m_fYScale = static_cast<float>(m_nPlotHeight / 5.0);  // one fifth of the height per decade
    } else {
        m_fYScale = doc->m_nYFullScale > 0 ? static_cast<float>(m_nPlotHeight) / doc->m_nYFullScale : 0.0f;
    }
    m_nPlotRight = Trunc(m_nPlotWidth + m_fOriginX);
    m_nPlotTop = Trunc(m_nPlotHeight + m_fOriginY);

    // The frame.
    const platform::Pen framePen = platform::SolidPen(0, weight == 700 ? 30 : 2);
    const platform::Pen oldPen = dc.SelectPen(framePen);
    dc.Rectangle(Trunc(m_fOriginX), Trunc(m_fOriginY), Trunc(m_fOriginX + m_nPlotWidth),
                 Trunc(m_fOriginY + m_nPlotHeight));
    dc.SelectPen(oldPen);

    const int ox = Trunc(m_fOriginX);
    const double oy = m_fOriginY;

    // Y ticks and numbers: the origin and five decades, or the origin and six linear steps.
    const int ticks = logarithmic ? 5 : 6;
    const double step = logarithmic ? m_fYScale : m_nPlotHeight / 6.0;
    for (int i = 0; i <= ticks; ++i) {
        const int y = Trunc(oy + i * step);
        dc.MoveTo(ox, y);
        dc.LineTo(ox - m_nTickLength, y);
    }
    auto numberAt = [&](const std::string& text, int position) {
        const QSize s = dc.GetTextExtent(text);
        int y = 0;
        if (position == 0) {
            y = Trunc(oy + s.height());  // sits on the origin
        } else if (position == ticks) {
            y = Trunc(ticks * step + oy);  // hangs below the top tick
        } else {
            y = Trunc(s.height() / 2.0 + oy + position * step);  // centred on the tick
        }
        dc.TextOut(ox - s.width() - m_nTickLength, y, text);
    };
    // On the screen a plot too low for every number at its readable size (a low tile) numbers
    // every second, third or only the end ticks, the origin and the top always: the origin's
    // number sits on its tick and the top's hangs below it, so each needs a step and a half of
    // room. Pictures and prints keep every number, as their fonts keep their own sizes.
    const double numberHeight = dc.GetTextExtent("0").height();
    const int everyChoices[] = {1, 2, 3, 6};
    int everyY = ticks;
    for (const int e : everyChoices) {
        if (ticks % e == 0 && (TarlonApp().m_nRenderTarget != 0 || e * std::fabs(step) >= 1.5 * numberHeight)) {
            everyY = e;
            break;
        }
    }
    for (int i = 0; i <= ticks; i += everyY) {
        if (logarithmic) {
            numberAt(kLogAxisNumbers[i], i);
        } else if (i == 0) {
            numberAt("0", 0);
        } else {
            std::snprintf(number, sizeof number, "%ld", static_cast<long>(Trunc(i * static_cast<double>(doc->m_fYStep))));
            numberAt(number, i);
        }
    }

    // X ticks, minor ticks and numbers. A plot too narrow for nine numbers side by side (a
    // narrow window whose result panel took room from it) numbers every second or fourth tick,
    // the first and the last always.
    const double dx = m_nPlotWidth / 8.0;
    const bool minor = doc->m_pTicFlags->Minor_tic_onscreen != 0;
    const int oyi = Trunc(oy);
    int widestX = 0;
    for (int i = 0; i <= 8; ++i) {
        std::snprintf(number, sizeof number, "%d", doc->m_nXStart + i * doc->m_nXStep);
        widestX = std::max(widestX, dc.GetTextExtent(number).width());
    }
    int every = 1;
    while (every < 8 && widestX + digitWidth > every * dx) every *= 2;
    for (int i = 0; i <= 8; ++i) {
        const int x = Trunc(ox + i * dx);
        dc.MoveTo(x, oyi);
        dc.LineTo(x, oyi - m_nTickLength);
        if (minor && i < 8) {
            for (int j = 1; j <= 7; ++j) {
                const int mx = Trunc(ox + i * dx + j * dx / 8.0);
                dc.MoveTo(mx, oyi);
                dc.LineTo(mx, oyi - m_nTickLength / 2);
            }
        }
        if (i % every != 0) continue;
        std::snprintf(number, sizeof number, "%d", doc->m_nXStart + i * doc->m_nXStep);
        const QSize s = dc.GetTextExtent(number);
        dc.TextOut(Trunc(ox - s.width() / 2 + i * dx), oyi - m_nTickLength, number);
    }
}

// ---------------------------------------------------------------------------------------------
// Information texts and the event-count line
// ---------------------------------------------------------------------------------------------

void CTarlonView::DrawInfoTexts(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const CTarlonApp& app = TarlonApp();
    const int margin = 36;
    // The date, and the model's name under it, at the plot's top right; on the screen they go
    // down below an interpretation drawn over the plot's top, rather than into its lines.
    int top = m_nPlotTop;
    double gateEnd = m_nPlotRight;
    if (app.m_bShowDate) {
        char date[16] = {};
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%m/%d/%y", &local);
        SelectElementFont(dc, doc, 5, weight);
        const QSize s = dc.GetTextExtent(date);
        m_nDateTextHeight = s.height();
        m_nDateTextWidth = s.width();
        const int x = m_nPlotRight - m_nDateTextWidth - margin;
        top = ClearOfInterpretation(dc, doc, weight, x, x + s.width(), top, s.height());
        SelectElementFont(dc, doc, 5, weight);
        dc.TextOut(x, top, date);
        gateEnd = std::min(gateEnd, static_cast<double>(x));
    }
    if (doc->m_pRegionStats->PanelLineCount > 0 && app.m_bShowModelName) {
        const int slot = doc->m_pModelSets->iStatsSlot;
        if (slot >= 1 && slot <= 6) {
            const char(&name)[16] = doc->m_pModelSets->SlotCodeText(slot);
            const std::string text(name, ::strnlen(name, sizeof name));
            SelectElementFont(dc, doc, 7, weight);
            const QSize s = dc.GetTextExtent(text);
            m_nModelTextHeight = s.height();
            m_nModelTextWidth = s.width();
            const int x = m_nPlotRight - m_nModelTextWidth - margin;
            const int y = ClearOfInterpretation(dc, doc, weight, x, x + s.width(), top - s.height(), s.height());
            SelectElementFont(dc, doc, 7, weight);
            dc.TextOut(x, y, text);
            gateEnd = std::min(gateEnd, static_cast<double>(x));
        }
    }
    if (app.m_bShowGate && doc->m_nMode == kModeDnaHistogram) {
        SelectElementFont(dc, doc, 6, weight);
        const QSize one = dc.GetTextExtent("1");
        const int x = Trunc(m_fOriginX) + one.width();
        const std::string gate = ScreenLine(dc, Field(doc->m_szGateString), gateEnd - one.width() - x);
        const QSize s = dc.GetTextExtent(gate);
        m_nGateTextHeight = s.height();
        m_nGateTextWidth = s.width();
        const int y = ClearOfInterpretation(dc, doc, weight, x, x + s.width(), m_nPlotTop - one.height(), s.height());
        SelectElementFont(dc, doc, 6, weight);
        dc.TextOut(x, y, gate);
    }
}

int CTarlonView::ClearOfInterpretation(DeviceContext& dc, CTarlonDoc* doc, int weight, double left, double right,
                                       int top, int height) {
    // Only a finished fit on the screen shows the interpretation over the plot's top.
    if (TarlonApp().m_nRenderTarget != 0 || doc->m_pRegionStats->PanelLineCount <= 0 || doc->m_pStates->states != 8001)
        return top;
    if (cAnalysisVars_Saved.interpchar != 'Y' || ConfidenceDue(doc)) return top;
    TextLines interp;
    if (!InterpretationLayout(dc, doc, weight, interp)) return top;
    const double lines = static_cast<double>(interp.lines.size());
    const double first = (1.0 - g_InterpBox[0]) * g_fPageHeight;
    const double last = first - (lines - 1.0) * interp.step - dc.GetTextExtent("Xg").height();
    if (right <= interp.left || left >= interp.right || top - height >= first || top <= last) return top;
    return Trunc(last);
}

std::string CTarlonView::ScreenLine(DeviceContext& dc, const std::string& text, double width) {
    // Pictures and prints keep every text whole.
    if (TarlonApp().m_nRenderTarget != 0 || dc.GetTextExtent(text).width() <= width) return text;
    std::string shown = text;
    while (!shown.empty() && dc.GetTextExtent(shown + "...").width() > width) shown.pop_back();
    while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
    if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0x80) != 0) shown.pop_back();
    return shown + "...";
}

void CTarlonView::DrawEventCountLine(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const CTarlonApp& app = TarlonApp();
    const long long total = cInputDescriptor_Saved.EventCount;
    if (doc->m_n1PGateIndex >= 0 || doc->m_nMode >= 1 || total <= 0) return;
    const long long events = doc->m_pHistData->HistTotal;
    char text[96];
    std::snprintf(text, sizeof text, "%lld/%lld=%5.2f%%", events, total, events * 100.0 / static_cast<double>(total));

    // The printer's sizes of the alternative print method, by graphs per page.
    auto printerSize = [&]() {
        const bool portrait = app.m_nOrientation == 1;
        switch (app.m_nGraphPerPage) {
            case 2: return portrait ? -1000 : -450;
            case 3: return portrait ? -1200 : -450;
            case 4: return portrait ? -1000 : -1100;
            case 6: return portrait ? -1100 : -1200;
            default: return portrait ? -500 : -640;
        }
    };
    const bool altPrint = app.m_nRenderTarget == 2 && app.m_bAltPrintMethod;
    double columns = app.m_fGraphColumns > 0 ? app.m_fGraphColumns : 1.0;
    const double drawScale = doc->m_fDrawScale > 0 ? doc->m_fDrawScale : 1.0;
    const int clientWidth = std::max(1, width());
    const int clientHeight = std::max(1, height());
    const int screenWidth = g_nScreenWidth > 0 ? g_nScreenWidth : clientWidth;
    const int screenHeight = g_nScreenHeight > 0 ? g_nScreenHeight : clientHeight;
    int h = 0;
    if (altPrint) {
        h = printerSize();
    } else if (screenWidth >= 2.5 * clientWidth || screenHeight >= 2.5 * clientHeight) {
        h = 0;
    } else {
        h = Trunc(-1200.0 / columns * drawScale * clientWidth / screenWidth);
        if (h < -720) h = -720;
    }
    const int s = altPrint ? printerSize() : Trunc(-360.0 / columns * drawScale);
    const LogFont serif = platform::MakeLogFont(Trunc(static_cast<double>(s) * clientWidth / screenWidth), "MS Serif", weight);
    const LogFont times = platform::MakeLogFont(h, "Times New Roman", weight);

    const LogFont old = dc.SelectFont(serif);
    // The printer's method has its own sizes; elsewhere the lines take the size of the window's
    // gate text, as the analysed window shows it: a size made from the window's share of the
    // screen covered the peak of a small tiled window.
    if (altPrint) dc.SelectFont(times);
    else SelectElementFont(dc, doc, 6, weight);
    dc.SetTextColor(0);
    const QSize one = dc.GetTextExtent("1");
    const int x = Trunc(m_fOriginX) + one.width();
    dc.TextOut(x, Trunc(m_nPlotHeight + m_fOriginY - one.height()),
               altPrint ? Field(doc->m_szGateString) : ScreenLine(dc, Field(doc->m_szGateString), m_nPlotRight - one.width() - x));
    dc.TextOut(x, Trunc(m_nPlotHeight + m_fOriginY - 2 * one.height()), text);
    dc.SelectFont(old);
}

// ---------------------------------------------------------------------------------------------
// Result panel, interpretation, model comparison
// ---------------------------------------------------------------------------------------------

LogFont CTarlonView::FitFont(DeviceContext& dc, LogFont font, double maxHeight,
                             const std::vector<std::pair<std::string, double>>& texts) {
    // Text sizes follow the font's height nearly in proportion; a few passes absorb the
    // rounding of the device's whole-pixel fonts.
    for (int pass = 0; pass < 8; ++pass) {
        dc.SelectFont(font);
        double factor = 1.0;
        const int height = dc.GetTextExtent("Xg").height();
        if (height > maxHeight && height > 0) factor = std::min(factor, maxHeight / height);
        for (const auto& [text, width] : texts) {
            if (text.empty()) continue;
            const int w = dc.GetTextExtent(text).width();
            if (w > width && w > 0) factor = std::min(factor, width / w);
        }
        if (factor >= 1.0 || font.lfHeight <= 1) break;
        const int smaller = std::min(font.lfHeight - 1, Trunc(font.lfHeight * factor * (pass == 0 ? 1.0 : 0.95)));
        font.lfHeight = std::max(1, smaller);
    }
    dc.SelectFont(font);
    return font;
}

LogFont CTarlonView::ReadableFont(DeviceContext& dc, LogFont font) {
    // Measured on the device the text is drawn on, with its own fonts: the cell a font is asked
    // for holds characters much smaller than itself, and their size is what a reader sees. A
    // font shrunk far below that (a tile's narrow box) draws its characters in one or two pixels,
    // a measure too coarse to scale by: the height is closed in on between the largest that
    // draws too small and the smallest that reads, so the font is no larger than it needs to be.
    dc.SelectFont(font);
    double drawn = dc.GetTextInkPixels("H0");
    if (drawn >= kPanelMinPixels) return font;
    int small = font.lfHeight;  // draws too small
    int reads = 0;              // the smallest height found that reads (0: none yet)
    for (int pass = 0; pass < 16; ++pass) {
        int next = 0;
        if (reads == 0) {
            next = drawn > 0.0 ? static_cast<int>(std::ceil(small * kPanelMinPixels / drawn)) : small * 2;
            next = std::max({small + 1, next, 1});
        } else {
            if (reads - small <= 1) break;
            next = small + (reads - small) / 2;
        }
        font.lfHeight = next;
        dc.SelectFont(font);
        drawn = dc.GetTextInkPixels("H0");
        if (drawn >= kPanelMinPixels) reads = next;
        else small = next;
    }
    if (reads > 0) font.lfHeight = reads;
    dc.SelectFont(font);
    return font;
}

bool CTarlonView::TakeReadableFont(DeviceContext& dc, TextLines& out) {
    const LogFont readable = ReadableFont(dc, out.font);
    if (readable.lfHeight <= out.font.lfHeight) {
        dc.SelectFont(out.font);
        return false;
    }
    out.font = readable;
    out.step = std::max(out.step, static_cast<double>(dc.GetTextExtent("Xg").height()));
    return true;
}

namespace {

// The line with its trailing blanks gone.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The widest of the lines (logical units) in the selected font.
double WidestLine(DeviceContext& dc, const std::vector<std::pair<std::string, int>>& lines) {
    double widest = 0.0;
    for (const auto& line : lines) {
        const std::string text = Trimmed(line.first);
        if (!text.empty()) widest = std::max(widest, static_cast<double>(dc.GetTextExtent(text).width()));
    }
    return widest;
}

// A line broken between words into pieces no wider than `width` in the selected font (a word
// wider than that stays whole on its own piece); its leading blanks stay with the first piece.
std::vector<std::string> BreakBetweenWords(DeviceContext& dc, const std::string& line, double width) {
    const std::string text = Trimmed(line);
    if (text.empty() || dc.GetTextExtent(text).width() <= width) return {line};
    std::vector<std::string> pieces;
    std::string piece;
    std::size_t at = 0;
    while (at < text.size()) {
        // The next word with the blanks before it.
        std::size_t end = at;
        while (end < text.size() && text[end] == ' ') ++end;
        while (end < text.size() && text[end] != ' ') ++end;
        const std::string word = text.substr(at, end - at);
        const std::string longer = piece + word;
        if (!Trimmed(piece).empty() && dc.GetTextExtent(longer).width() > width) {
            pieces.push_back(piece);
            const std::size_t first = word.find_first_not_of(' ');
            piece = first == std::string::npos ? std::string() : word.substr(first);
        } else {
            piece = longer;
        }
        at = end;
    }
    if (!Trimmed(piece).empty()) pieces.push_back(piece);
    return pieces;
}

// How much a result-panel line tells, 0 first: the cycle and peak titles and what failed, and
// each population's %S and D.I. (and the averaged %S); then each population's mean and %G2; then
// its CVs, %G1, G2 mean, ratio and share, the B.A.D. and the chi-square; then the ranges and the
// rest. -1: an empty line.
int PanelLineRank(const std::string& line, int colour) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return -1;
    const std::string_view t = std::string_view(line).substr(first);
    static constexpr const char* kFirst[] = {"% S", "? %S", "D.I.", "Ave. %S", "?Ave.%S", "AveAn%S", "?AvAn%S"};
    static constexpr const char* kSecond[] = {"Mean G1", "Mean =", "% G2", "? %G2"};
    static constexpr const char* kThird[] = {"CV",    "% G1",     "Mean G2", "G2/G1",   "% Tot",  "Mean S",
                                             "MN Xtra", "% Xtra", "%B.A.D.", "% B.D.", "Chi Sq."};
    for (const char* label : kFirst)
        if (t.starts_with(label)) return 0;
    for (const char* label : kSecond)
        if (t.starts_with(label)) return 1;
    if (t.front() == '(') return 3;
    // A line without a value is a title or says what failed; a graded line warns.
    if (t.find('=') == std::string_view::npos || colour != 0) return 0;
    for (const char* label : kThird)
        if (t.starts_with(label)) return 2;
    return 3;
}

// A title of the panel (a population's cycle, a peak): a line without a value.
bool IsPanelTitle(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && line[first] != '(' && line.find('=') == std::string::npos;
}

// The lines shown of a panel too long for its box at a readable size, in their own order: the
// most telling first, as many as `rows` rows hold, where an empty line before a shown title
// (the next population's) takes a third of a row; the other empty lines go. Gives the shown
// lines and how many rows they take.
std::pair<std::vector<std::pair<std::string, int>>, double> PanelLinesThatFit(
    const std::vector<std::pair<std::string, int>>& lines, double rows) {
    const std::size_t n = lines.size();
    std::vector<int> rank(n);
    for (std::size_t i = 0; i < n; ++i) rank[i] = PanelLineRank(lines[i].first, lines[i].second);
    std::vector<bool> keep(n, false);
    const auto shown = [&] {
        std::vector<std::pair<std::string, int>> out;
        double taken = 0.0;
        bool gap = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (rank[i] < 0) {
                gap = !out.empty();
            } else if (keep[i]) {
                if (gap && IsPanelTitle(lines[i].first)) {
                    out.emplace_back(std::string(), 0);
                    taken += 1.0 / 3.0;
                }
                out.push_back(lines[i]);
                taken += 1.0;
                gap = false;
            }
        }
        return std::make_pair(out, taken);
    };
    for (int r = 0; r <= 3; ++r) {
        for (std::size_t i = 0; i < n; ++i) {
            if (rank[i] != r) continue;
            keep[i] = true;
            if (shown().second > rows + 1e-9) keep[i] = false;
        }
    }
    return shown();
}

}  // namespace

bool CTarlonView::LayoutOnce(DeviceContext& dc, LayoutOfDrawing& kept, TextLines& out,
                             const std::function<bool(TextLines&)>& layOut) {
    if (m_bDrawingHistogram && kept.laidOut) {
        out = kept.lines;
        if (kept.shown) dc.SelectFont(out.font);
        return kept.shown;
    }
    const bool shown = layOut(out);
    if (m_bDrawingHistogram) {
        kept.laidOut = true;
        kept.shown = shown;
        kept.lines = out;
    }
    return shown;
}

bool CTarlonView::ResultPanelLayout(DeviceContext& dc, CTarlonDoc* doc, int weight, TextLines& out) {
    // The graph, the interpretation, the summary and the panel itself each ask for it while a
    // histogram is drawn: it is laid out once per drawing.
    return LayoutOnce(dc, m_panelOfDrawing, out, [&](TextLines& lines) { return LayOutResultPanel(dc, doc, weight, lines); });
}

bool CTarlonView::LayOutResultPanel(DeviceContext& dc, CTarlonDoc* doc, int weight, TextLines& out) {
    const CTarlonApp& app = TarlonApp();
    const int n = std::min<int>(doc->m_pRegionStats->PanelLineCount, 66);
    if (n <= 0 || !app.m_bShowData || doc->m_pStates->states != 8001) return false;
    const float* box = DataBox(doc);
    out.step = (box[1] - box[0]) * g_fPageHeight / n - 1.0;
    out.left = box[2] * g_fPageWidth;
    out.right = box[3] * g_fPageWidth;
    out.lines.clear();
    for (int i = 0; i < n; ++i)
        out.lines.emplace_back(Field(doc->m_pResultBlock->PanelLines(i + 1)), doc->m_pPanelColors->PanelLineColour(i + 1));
    // The lines share the panel's height and width: a font whose lines would touch, or run out
    // of the panel, is made smaller.
    std::vector<std::pair<std::string, double>> fitted;
    const double width = (box[3] - box[2]) * g_fPageWidth;
    for (const auto& line : out.lines) fitted.emplace_back(line.first, width);
    out.font = FitFont(dc, ScaledFont(app.m_pFont[4], doc, weight), out.step * 0.95, fitted);
    // A window a third or a quarter of a screen wide leaves the panel too narrow, and too short,
    // for its lines in a font one can read: there the font keeps a readable size, the lines
    // keep apart and the panel widens to the left, so no line is cut. Pictures and prints keep
    // their own layout.
    if (app.m_nRenderTarget != 0 || !TakeReadableFont(dc, out)) return true;
    // A low window (a third row of tiles) holds the lines at that size when the empty lines
    // between their groups take a third of a step and the lines come as close as their
    // characters allow without touching.
    const double height = (box[1] - box[0]) * g_fPageHeight;
    const auto blanks = static_cast<double>(
        std::count_if(out.lines.begin(), out.lines.end(), [](const auto& line) { return Trimmed(line.first).empty(); }));
    const double rows = n - blanks + blanks / 3.0;
    if (out.step * n > height) {
        const double closest = (dc.GetTextInkPixels("(Xg)") + 1.0) * dc.ScaleY();
        const double step = std::min(out.step, height / rows);
        if (step >= closest) {
            out.step = step;
            out.blankStep = step / 3.0;
        } else {
            // More lines than the box holds at that size (a two-cycle panel in a low tile): the
            // lines that fit are shown, the populations' figures first, and a last line says
            // that the rest shows in a larger window.
            ShowPanelLinesThatFit(dc, out, height, closest, width);
            return true;
        }
    }
    const double widest = WidestLine(dc, out.lines);
    if (widest > width) out.left = std::max(0.0, box[3] * g_fPageWidth - widest);
    return true;
}

std::string CTarlonView::MoreMark(DeviceContext& dc, double width) {
    for (const char* wording : kMoreMarks)
        if (dc.GetTextExtent(wording).width() <= width) return wording;
    return kMoreMarks[std::size(kMoreMarks) - 1];
}

void CTarlonView::ShowPanelLinesThatFit(DeviceContext& dc, TextLines& out, double height, double closest,
                                        double boxWidth) {
    const double rows = std::floor(height / closest + 1e-9);
    auto [lines, taken] = PanelLinesThatFit(out.lines, rows);
    const std::size_t values =
        std::count_if(out.lines.begin(), out.lines.end(), [](const auto& l) { return !Trimmed(l.first).empty(); });
    const std::size_t shownValues =
        std::count_if(lines.begin(), lines.end(), [](const auto& l) { return !Trimmed(l.first).empty(); });
    if (shownValues < values) {
        std::tie(lines, taken) = PanelLinesThatFit(out.lines, rows - 1.0);
        // The mark is no wider than the lines or the box.
        lines.emplace_back(MoreMark(dc, std::max(WidestLine(dc, lines), boxWidth)), kMoreMarkColour);
        taken += 1.0;
    }
    out.lines = std::move(lines);
    // The shown lines share the box's height, no wider apart than the panel's own step.
    out.step = taken > 0.0 ? std::min(out.step, std::max(closest, height / taken)) : closest;
    out.blankStep = out.step / 3.0;
    const double widest = WidestLine(dc, out.lines);
    if (widest > boxWidth) out.left = std::max(0.0, out.right - widest);
}

double CTarlonView::ResultPanelLeft(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    TextLines panel;
    return ResultPanelLayout(dc, doc, weight, panel) ? panel.left : static_cast<double>(g_fPageWidth);
}

void CTarlonView::DrawResultPanel(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    TextLines panel;
    if (!ResultPanelLayout(dc, doc, weight, panel)) return;
    const float* box = DataBox(doc);
    double y = (1.0 - box[0]) * g_fPageHeight;
    for (const auto& [text, colour] : panel.lines) {
        dc.SetTextColor(PanelCodeColor(colour));
        dc.TextOut(Trunc(panel.left), Trunc(y), text);
        y -= panel.blankStep > 0.0 && Trimmed(text).empty() ? panel.blankStep : panel.step;
    }
}

bool CTarlonView::InterpretationLayout(DeviceContext& dc, CTarlonDoc* doc, int weight, TextLines& out) {
    // The plot's height, the date, the model's name and the gate text each keep clear of it,
    // and the box draws it: laid out once per drawing, after the plot's origin is placed (its
    // lines go no further left or lower than the plot's corner).
    return LayoutOnce(dc, m_interpOfDrawing, out, [&](TextLines& lines) { return LayOutInterpretation(dc, doc, weight, lines); });
}

bool CTarlonView::LayOutInterpretation(DeviceContext& dc, CTarlonDoc* doc, int weight, TextLines& out) {
    const int n = std::min<int>(doc->m_pResultBlock->InterpLineCount, 10);
    if (n <= 0) return false;
    const CTarlonApp& app = TarlonApp();
    out.step = (g_InterpBox[1] - g_InterpBox[0]) * g_fPageHeight / n;
    out.left = g_InterpBox[2] * g_fPageWidth;
    // The box ends before a result panel that took room from the graph.
    const double panelLeft = ResultPanelLeft(dc, doc, weight);
    double right = g_InterpBox[3] * g_fPageWidth;
    if (panelLeft < right + 1.0) {
        SelectElementFont(dc, doc, 10, weight);
        right = std::max(out.left + 1.0, panelLeft - dc.GetTextExtent("0").width());
    }
    out.right = right;
    out.lines.clear();
    for (int i = 0; i < n; ++i)
        out.lines.emplace_back(Field(doc->m_pResultBlock->InterpLines(i + 1)), doc->m_pPanelColors->InterpLineColour(i + 1));
    std::vector<std::pair<std::string, double>> fitted;
    for (const auto& line : out.lines) fitted.emplace_back(line.first, right - out.left);
    out.font = FitFont(dc, ScaledFont(app.m_pFont[10], doc, weight), out.step * 0.95, fitted);
    // On the screen the lines keep a readable size. Too long for the box at that size, they
    // take the room left of it as far as the plot's left edge, and then go on over more lines.
    if (app.m_nRenderTarget != 0 || !TakeReadableFont(dc, out)) return true;
    const double widest = WidestLine(dc, out.lines);
    if (widest <= right - out.left) return true;
    out.left = std::max(std::min(out.left, right - widest), std::min(out.left, static_cast<double>(m_fOriginX)));
    std::vector<std::pair<std::string, int>> broken;
    for (const auto& line : out.lines)
        for (const std::string& piece : BreakBetweenWords(dc, line.first, right - out.left)) broken.emplace_back(piece, line.second);
    out.lines = std::move(broken);
    // The pieces share the box's height as the lines did, and go on below it as closely as the
    // font allows when there are more of them than it holds.
    const double lineHeight = dc.GetTextExtent("Xg").height();
    out.step = std::max(lineHeight, (g_InterpBox[1] - g_InterpBox[0]) * g_fPageHeight / static_cast<double>(out.lines.size()));
    // They go no lower than the plot's X axis, leaving room there for the date and the model's
    // name, which go down under them: in a tile too small for all of them the pieces that fit
    // are shown and a last line says that the rest shows in a larger window.
    double below = 0.0;
    if (app.m_bShowDate) {
        SelectElementFont(dc, doc, 5, weight);
        below += dc.GetTextExtent("0").height();
    }
    if (app.m_bShowModelName) {
        SelectElementFont(dc, doc, 7, weight);
        below += dc.GetTextExtent("0").height();
    }
    dc.SelectFont(out.font);
    const double top = (1.0 - g_InterpBox[0]) * g_fPageHeight;
    const double room = top - m_fOriginY - lineHeight - below;
    const auto fit = room >= 0.0 && out.step > 0.0 ? static_cast<std::size_t>(std::floor(room / out.step + 1e-9)) + 1 : 1;
    if (out.lines.size() > fit) {
        out.lines.resize(fit - 1);
        out.lines.emplace_back(MoreMark(dc, right - out.left), kMoreMarkColour);
    }
    return true;
}

void CTarlonView::KeepPlotBelowInterpretation(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    // Only a finished fit shows the interpretation (the curve pass draws it after the fit).
    if (doc->m_pRegionStats->PanelLineCount <= 0 || doc->m_pStates->states != 8001) return;
    if (cAnalysisVars_Saved.interpchar != 'Y' || ConfidenceDue(doc)) return;
    TextLines interp;
    if (!InterpretationLayout(dc, doc, weight, interp)) return;
    const double step = interp.step;
    const auto n = static_cast<double>(interp.lines.size());
    const double ph = g_fPageHeight;
    const double left = interp.left, right = interp.right;
    const double bottom = (1.0 - g_InterpBox[0]) * ph - (n - 1) * step - dc.GetTextExtent("Xg").height();
    const double plotTop = m_fOriginY + m_nPlotHeight;
    if (bottom >= plotTop || right <= m_fOriginX || left >= m_fOriginX + m_nPlotWidth) return;
    if (bottom <= m_fOriginY) return;  // a box that low leaves no plot above the axis
    // The highest point of the data under the box, at the scale the plot would get.
    const bool logarithmic = LogYScale(*doc->m_pFitWeights) == 1;
    const double yFull = logarithmic ? 5.0 : static_cast<double>(doc->m_nYFullScale);
    const int xSpan = doc->m_nXFullScale - doc->m_nXStart;
    if (xSpan <= 0 || !(yFull > 0.0)) return;
    const double xScale = static_cast<double>(m_nPlotWidth) / xSpan;
    const int start = std::max(doc->m_nXStart - 1, 0);
    const float* raw = doc->m_pResultBlock->Curve[kRawHistogram].v;
    const int first = std::clamp(start + static_cast<int>(std::floor((left - m_fOriginX) / xScale)), 0, kChannels - 1);
    const int last = std::clamp(start + static_cast<int>(std::ceil((right - m_fOriginX) / xScale)), 0, kChannels - 1);
    double highest = 0.0;
    for (int j = first; j <= last; ++j) {
        const double c = logarithmic ? LogDecades(raw[j]) : raw[j];
        if (std::isfinite(c)) highest = std::max(highest, c);
    }
    const double reach = m_fOriginY + std::min(highest / yFull, 1.0) * m_nPlotHeight;
    if (reach <= bottom) return;
    // The plot ends below the interpretation, so the peaks stay under its lines, as long as it
    // keeps at least half the height its box gives it. An interpretation placed further down,
    // over the data, is drawn over the data: a squashed plot would show neither peaks nor axis.
    const int lowered = Trunc(bottom - m_fOriginY - step * 0.25);
    if (2 * lowered < m_nPlotHeight) return;
    m_nPlotHeight = lowered;
}

void CTarlonView::DrawInterpretationBox(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    TextLines interp;
    if (!InterpretationLayout(dc, doc, weight, interp)) return;
    const double top = (1.0 - g_InterpBox[0]) * g_fPageHeight;
    for (std::size_t i = 0; i < interp.lines.size(); ++i) {
        dc.SetTextColor(PanelCodeColor(interp.lines[i].second));
        dc.TextOut(Trunc(interp.left), Trunc(top - static_cast<double>(i) * interp.step), interp.lines[i].first);
    }
}

void CTarlonView::DrawSummaryBox(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const CTarlonApp& app = TarlonApp();
    const double panelLeft = ResultPanelLeft(dc, doc, weight);
    // On the printer the summary may be smaller than the screen's minimum, so that it fits.
    SelectElementFont(dc, doc, 11, weight, app.m_nRenderTarget != 2);
    const double x = g_SummaryBox[2] * g_fPageWidth;
    const double top = (1.0 - g_SummaryBox[0]) * g_fPageHeight;
    const double rowStep = (g_SummaryBox[1] - g_SummaryBox[0]) * g_fPageHeight / 8.0;
    // The box ends before a result panel that took room from the graph.
    double right = g_SummaryBox[3] * g_fPageWidth;
    if (panelLeft < right + 1.0) right = std::max(x + 1.0, panelLeft - dc.GetTextExtent("0").width());
    const double boxWidth = right - x;

    static const double kOne[] = {0.4, 0.6, 0.8};
    static const double kTwo[] = {0.33, 0.46, 0.59, 0.72, 0.85};
    static const double kThree[] = {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    const std::string kind(doc->m_pPeakParams->PeakMode, ::strnlen(doc->m_pPeakParams->PeakMode, 3));
    const double* fractions = kOne;
    int columns = 3;
    if (kind == "Two") {
        fractions = kTwo;
        columns = 5;
    } else if (kind == "Thr") {
        fractions = kThree;
        columns = 7;
    }
    ResultBlock& rb = *doc->m_pResultBlock;
    // Each cell keeps to its column and each row to its step: a font that would let numbers run
    // into the next column is made smaller.
    std::vector<std::pair<std::string, double>> cells;
    for (int row = 0; row < 7; ++row) {
        cells.emplace_back(Field(rb.SummaryCell(0, row + 1)), fractions[0] * boxWidth * 0.97);
        for (int k = 1; k <= columns; ++k) {
            const double next = k < columns ? fractions[k] : 1.0;
            cells.emplace_back(Field(rb.SummaryCell(k, row + 1)), (next - fractions[k - 1]) * boxWidth * 0.92);
        }
    }
    cells.emplace_back(Field(rb.BadSummaryLine), boxWidth);
    const LogFont fitted = FitFont(dc, dc.CurrentFont(), rowStep * 0.95, cells);
    // On the screen a table too small to read in its box (a tile of a batch) keeps a readable
    // size and shows what fits of it.
    if (app.m_nRenderTarget == 0 && ReadableFont(dc, fitted).lfHeight > fitted.lfHeight) {
        DrawReadableSummary(dc, doc, x, top, (g_SummaryBox[1] - g_SummaryBox[0]) * g_fPageHeight, boxWidth, columns);
        return;
    }
    dc.SelectFont(fitted);
    for (int row = 0; row < 7; ++row) {
        const int y = Trunc(top - row * rowStep);
        dc.TextOut(Trunc(x), y, Field(rb.SummaryCell(0, row + 1)));
        for (int k = 1; k <= columns; ++k) {
            dc.TextOut(Trunc(x + fractions[k - 1] * boxWidth), y, Field(rb.SummaryCell(k, row + 1)));
        }
    }
    dc.TextOut(Trunc(x), Trunc(top - 7 * rowStep), Field(rb.BadSummaryLine));
}

void CTarlonView::DrawReadableSummary(DeviceContext& dc, CTarlonDoc* doc, double x, double top, double height,
                                      double width, int columns) {
    // The font ReadableFont left selected. The columns take the room their widest cell needs, a
    // digit apart.
    ResultBlock& rb = *doc->m_pResultBlock;
    const auto cell = [&](int column, int row) {
        std::string text = Trimmed(Field(rb.SummaryCell(column, row + 1)));
        const std::size_t first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first);
    };
    const double gap = dc.GetTextExtent("0").width();
    std::vector<double> columnWidth(static_cast<std::size_t>(columns) + 1, 0.0);
    for (int k = 0; k <= columns; ++k)
        for (int row = 0; row < 7; ++row)
            columnWidth[k] = std::max(columnWidth[k], static_cast<double>(dc.GetTextExtent(cell(k, row)).width()));
    std::vector<bool> shownColumn(columnWidth.size(), true);
    const auto tableWidth = [&] {
        double total = 0.0;
        for (std::size_t k = 0; k < columnWidth.size(); ++k)
            if (shownColumn[k]) total += columnWidth[k] + (k > 0 ? gap : 0.0);
        return total;
    };
    // Too wide: the chi-square goes first, then the %G2 columns and the aneuploid %S columns from
    // the right; the model's name and the diploid %S stay.
    bool partial = false;
    for (const int k : {1, 7, 5, 3, 6, 4}) {
        if (tableWidth() <= width) break;
        if (k > columns) continue;
        shownColumn[k] = false;
        partial = true;
    }
    // The rows: the heading and the model the panel shows first, then the other models in
    // their order, then the B.A.D. line when it fits the width.
    std::vector<int> wanted = {0};
    const int shownModel = doc->m_pModelSets->iStatsSlot;
    if (shownModel >= 1 && shownModel <= 6) wanted.push_back(shownModel);
    for (int row = 1; row < 7; ++row)
        if (row != shownModel) wanted.push_back(row);
    const std::string bad = Trimmed(Field(rb.BadSummaryLine));
    const bool badFits = dc.GetTextExtent(bad).width() <= width;
    if (!bad.empty() && badFits) wanted.push_back(7);
    if (!bad.empty() && !badFits) partial = true;
    const auto empty = [&](int row) {
        if (row == 7) return false;
        for (int k = 0; k <= columns; ++k)
            if (!cell(k, row).empty()) return false;
        return true;
    };
    std::erase_if(wanted, empty);
    // Rows come as close as their characters allow without touching, as the panel's lines do in
    // a tile: the heading, the model the panel shows and the mark fit the table's box of a tile
    // of three rows on a 1024 x 768 screen.
    const double closest = (dc.GetTextInkPixels("(Xg)") + 1.0) * dc.ScaleY();
    const auto capacity = closest > 0.0 ? static_cast<std::size_t>(std::floor(height / closest + 1e-9)) : std::size_t{0};
    if (wanted.size() > capacity || partial) {
        wanted.resize(std::min(wanted.size(), capacity > 0 ? capacity - 1 : 0));
        partial = true;
    }
    std::sort(wanted.begin(), wanted.end());
    const std::size_t rows = wanted.size() + (partial ? 1 : 0);
    const double step = std::max(closest, std::min(height / 8.0, rows > 0 ? height / rows : height));
    double y = top;
    for (const int row : wanted) {
        if (row == 7) {
            dc.TextOut(Trunc(x), Trunc(y), bad);
        } else {
            // The model's name on the left, the numbers right-aligned in their columns.
            double at = x;
            for (int k = 0; k <= columns; ++k) {
                if (!shownColumn[k]) continue;
                if (k == 0) {
                    dc.TextOut(Trunc(at), Trunc(y), cell(k, row));
                } else {
                    const unsigned oldAlign = dc.SetTextAlign(platform::TA_RIGHT | platform::TA_TOP);
                    dc.TextOut(Trunc(at + gap + columnWidth[k]), Trunc(y), cell(k, row));
                    dc.SetTextAlign(oldAlign);
                }
                at += columnWidth[k] + (k > 0 ? gap : 0.0);
            }
        }
        y -= step;
    }
    if (!partial) return;
    const platform::ColorRef old = dc.SetTextColor(PanelCodeColor(kMoreMarkColour));
    dc.TextOut(Trunc(x), Trunc(y), MoreMark(dc, width));
    dc.SetTextColor(old);
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------

float CTarlonView::ClientXToChannel(int x, int, CTarlonDoc* doc) {
    if (!doc) return 1.0f;
    const double clientWidth = std::max(1, width());
    const double logicalX = x * static_cast<double>(g_fPageWidth) / clientWidth;
    if (doc->m_n1PGateIndex >= 0) {
        const double xs = 2.0 * m_f1PXMargin + doc->m_nXFullScale;
        const double ys = 2.0 * m_f1PYMargin + doc->m_nYFullScale;
        m_f1PXScale = xs != 0.0 ? static_cast<float>(g_fPageWidth / xs) : 0.0f;
        m_f1PYScale = ys != 0.0 ? static_cast<float>((g_fPageHeight - m_n1PBandHeight) / ys) : 0.0f;
        if (m_f1PXScale == 0.0f) return 0.0f;
        return static_cast<float>(logicalX / m_f1PXScale - m_f1PXMargin);
    }
    if (m_fXScale == 0.0f) return static_cast<float>(doc->m_nXStart);
    return static_cast<float>((logicalX - m_fOriginX) / m_fXScale + doc->m_nXStart);
}

float CTarlonView::LogicalYToScaleFraction(int y, CTarlonDoc* doc) {
    if (!doc || doc->m_n1PGateIndex < 0) return 1.0f;
    const double ys = doc->m_nYFullScale + 2.0 * m_f1PYMargin;
    if (ys == 0.0 || doc->m_nYFullScale == 0) return 0.0f;
    const double s = (g_fPageHeight - m_n1PBandHeight) / ys;
    if (s == 0.0) return 0.0f;
    return static_cast<float>((y - s * m_f1PYMargin - m_n1PBandHeight) / s / doc->m_nYFullScale);
}

int CTarlonView::CountToLogicalY(float count) {
    const CTarlonDoc* doc = GetDocument();
    if (!doc || (doc->m_nMode != kMode1PGate && doc->m_nMode != kMode1PRegion)) return 1;
    const double ys = doc->m_nYFullScale + 2.0 * m_f1PYMargin;
    const double s = ys != 0.0 ? (g_fPageHeight - m_n1PBandHeight) / ys : 0.0;
    return Trunc(count * s + s * m_f1PYMargin + m_n1PBandHeight);
}
