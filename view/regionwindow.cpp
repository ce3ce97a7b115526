// The one-parameter gate and region windows: the histogram of one parameter framed by its axes,
// the regions (brackets in pictures and prints, numbered draw objects on the screen) and the
// region statistics table under the plot; and the same layout computed without drawing, so a
// region rectangle can be placed before the window is first painted.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "view/rendernumbers.h"
#include "view/tarlonview.h"

using platform::CRect;
using platform::DeviceContext;
using platform::LogFont;
using render::Cell;
using render::Trunc;

int g_nTextHeight = 0;

namespace {

struct Layout1P {
    int left = 0, y0 = 0, right = 0, y1 = 0;
    double xMargin = 0, yMargin = 0, xScale = 0, yScale = 0;
};

int DefinedRegions(const CTarlonDoc* doc) {
    if (!IsOneParameterWindow(doc->m_nMode)) return 0;
    int n = 0;
    for (int i = 0; i < 16; ++i)
        if (doc->m_pRegionStats->R1Count[i] >= 0) ++n;
    return n;
}

double DrawScale(const CTarlonDoc* doc) {
    return doc->m_fDrawScale > 0 && std::isfinite(doc->m_fDrawScale) ? doc->m_fDrawScale : 1.0;
}

// The layout's band, file title, margins, scales and the plot's frame. The view
// keeps the band, the margins and the scales.
Layout1P LayoutFrame(CTarlonView& view, CTarlonDoc* doc, int regions, int lineHeight) {
    int& band = view.m_n1PBandHeight;
    if (IsOneParameterWindow(doc->m_nMode)) band = RegionBandHeight(regions, lineHeight);
    if (doc->m_pDataFileInfo && doc->m_pDataFileInfo->DataFileTitle[0] == '\0')
        TextCopy(doc->m_pDataFileInfo->DataFileTitle, TextView(doc->m_pDataFileInfo->DataFileType));
    Layout1P l;
    l.xMargin = doc->m_nXFullScale / 10.0;
    l.yMargin = doc->m_nYFullScale / 10.0;
    const double xs = 2 * l.xMargin + doc->m_nXFullScale;
    const double ys = 2 * l.yMargin + doc->m_nYFullScale;
    l.xScale = xs > 0 ? g_fPageWidth / xs : 0.0;
    l.yScale = ys > 0 ? (g_fPageHeight - band) / ys : 0.0;
    l.left = Trunc(l.xScale * l.xMargin);
    l.y0 = Trunc(l.yScale * l.yMargin + band);
    l.right = Trunc(g_fPageWidth - l.left);
    l.y1 = Trunc(g_fPageHeight - l.yScale * l.yMargin);
    view.m_f1PXMargin = static_cast<float>(l.xMargin);
    view.m_f1PYMargin = static_cast<float>(l.yMargin);
    view.m_f1PXScale = static_cast<float>(l.xScale);
    view.m_f1PYScale = static_cast<float>(l.yScale);
    return l;
}

}  // namespace

void CTarlonView::Compute1PLayout(int regionCount, CTarlonDoc* doc, int weight) {
    if (!doc) return;
    CTarlonApp& app = TarlonApp();
    const int clientWidth = std::max(1, width());
    const int screenWidth = g_nScreenWidth > 0 ? g_nScreenWidth : clientWidth;
    double divisor = 1.0;
    if (app.m_nRenderTarget == 1 || app.m_nRenderTarget == 3) {
        const int pictureWidth = app.m_rcExportPicture[2] - app.m_rcExportPicture[0];
        divisor = pictureWidth > 0 ? static_cast<double>(clientWidth) / pictureWidth : 1.0;
    }
    app.m_fGraphColumns = static_cast<float>(divisor);
    int h;
    if (app.m_bPrinting) {
        // By graphs per page, whatever the method: 1, 2 or 3, 4 or 6.
        h = app.m_nGraphPerPage >= 4 ? -120 : app.m_nGraphPerPage >= 2 ? -160 : -320;
    } else {
        h = std::clamp(Trunc(-640.0 / divisor * DrawScale(doc) * clientWidth / screenWidth), -460, -300);
    }
    // Measured on a context of the screen: a recording one stands in for it without a window.
    const float pageWidth = g_fPageWidth, pageHeight = g_fPageHeight;
    const CRect client = m_rcClient;
    platform::RecordingBackend screen(QSize(clientWidth, std::max(1, height())));
    DeviceContext dc(screen);
    OnPrepareDC(dc);
    dc.SelectFont(platform::MakeLogFont(h, "Times New Roman", weight));
    g_nTextHeight = dc.GetTextExtent("1").height();
    LayoutFrame(*this, doc, std::clamp(regionCount, 0, 16), g_nTextHeight);
    g_fPageWidth = pageWidth;
    g_fPageHeight = pageHeight;
    m_rcClient = client;
}

void CTarlonView::Draw1PRegionPlot(DeviceContext& dc, CTarlonDoc* doc) {
    CTarlonApp& app = TarlonApp();
    if (!doc) {
        app.m_nRenderTarget = 0;
        return;
    }
    // Font weight, text scale and font height.
    const int weight = GateWindowTextScale(false);
    static constexpr int kDirectPrint[5] = {-300, -180, -140, -120, -120};
    const int h = GateWindowFontHeight(doc, kDirectPrint);

    const RegionStats& s = *doc->m_pRegionStats;
    const bool regionWindow = IsOneParameterWindow(doc->m_nMode);

    // Layout.
    const int n = DefinedRegions(doc);
    doc->m_nRegionCount = n;
    const LogFont font = platform::MakeLogFont(h, "Times New Roman", weight);
    const LogFont oldFont = dc.SelectFont(font);
    g_nTextHeight = dc.GetTextExtent("1").height();
    const Layout1P l = LayoutFrame(*this, doc, n, g_nTextHeight);
    const int band = m_n1PBandHeight;
    // The regions' vertical extents as fractions of the Y full scale, taken from their objects
    // on the screen so that pictures and prints place the brackets where the user drew them.
    // While the objects wait to be re-made (below) they are stale and the fractions are the truth.
    if (app.m_nRenderTarget == 0 && regionWindow && !g_bResync1PRegions) {
        for (int i = 0; i < 16; ++i) {
            if (s.R1Count[i] < 0) continue;
            const CRect& r = doc->m_rcP1Regions[i];
            doc->m_fP1BracketLow[i] = LogicalYToScaleFraction(std::min(r.top, r.bottom), doc);
            doc->m_fP1BracketHigh[i] = LogicalYToScaleFraction(std::max(r.top, r.bottom), doc);
        }
    }

    // Axes.
    const platform::Pen oldPen = dc.SelectPen(m_hGdi[kBlackPen].pen);
    const platform::Brush oldBrush = dc.SelectBrush(platform::NullBrush());
    Draw1PAxes(dc, doc, l.left, l.y0, l.right, l.y1, doc->m_nXFullScale, doc->m_nYFullScale, h, Trunc(l.xScale),
               Trunc(l.yScale), weight);

    const float* raw = doc->m_pResultBlock->Curve[kRawHistogram].v;
    const int channels = std::clamp<int>(doc->m_pHistData->NumChannels, 0, kChannels);
    std::vector<QPoint> line;
    line.reserve(static_cast<std::size_t>(channels) + 1);
    line.emplace_back(Trunc(Trunc(l.xScale) * l.xMargin), l.y0);
    for (int k = 0; k < channels; ++k)
        line.emplace_back(Trunc((k + l.xMargin) * l.xScale), Trunc(std::min(raw[k] * l.yScale + l.y0, double(l.y1))));
    dc.Polyline(line);

    // Region brackets mask what is under them; text has no background.
    dc.SetROP2(platform::R2_MASKPEN);
    dc.SetBkMode(platform::TRANSPARENT);

    // Brackets of the regions in pictures and prints.
    if (app.m_bRenderToBitmap && regionWindow) {
        for (int i = 0; i < 16; ++i) {
            if (s.R1Count[i] < 0) continue;
            const int xa = Trunc((s.R1LowChan[i] + l.xMargin) * l.xScale);
            const int xb = Trunc((s.R1HighChan[i] + l.xMargin) * l.xScale);
            auto yOf = [&](float fraction) {
                return Trunc((doc->m_nYFullScale * static_cast<double>(fraction) + l.yMargin) * l.yScale + band);
            };
            // A region never shown on the screen spans the whole height.
            const bool known = doc->m_fP1BracketHigh[i] > doc->m_fP1BracketLow[i];
            const int ya = yOf(known ? doc->m_fP1BracketLow[i] : 0.0f);
            const int yb = yOf(known ? doc->m_fP1BracketHigh[i] : 1.0f);
            dc.MoveTo(xa, (ya + yb) / 2);
            dc.LineTo(xb, (ya + yb) / 2);
            dc.MoveTo(xa, yb);
            dc.LineTo(xa, ya);
            dc.MoveTo(xb, yb);
            dc.LineTo(xb, ya);
            dc.TextOut((xa + xb) / 2, (ya + yb) / 2, Cell(i));
        }
    }

    // The region table.
    if (regionWindow && n >= 1) {
        // Under the X numbers and the X title (a line each under the frame), a quarter line apart.
        const int line = dc.GetTextExtent("Reg#").height();
        const int headerY = l.y0 - 72 - 2 * line - line / 4;
        const int w = Trunc(g_fPageWidth / 11);
        const int step = headerY / (n + 1);
        static constexpr const char* kHeaders[11] = {"Reg#", "Left", "Right", "Count", "%Tot.", "Peak",
                                                     "Mean", "Med.", "SD",    "CV",    "CVhm"};
        for (int j = 0; j < 11; ++j) dc.TextOut(j * w, headerY, kHeaders[j]);
        int row = 0;
        for (int i = 0; i < 16; ++i) {
            if (s.R1Count[i] < 0) continue;
            const int y = headerY - step * ++row;
            const std::string cells[11] = {
                Cell(i),
                Cell(s.R1LowChan[i]),
                Cell(s.R1HighChan[i]),
                Cell(s.R1Count[i]),
                Cell("%5.2f", s.R1PctTot[i]),
                Cell(s.R1Peak[i]),
                Cell("%5.2f", s.R1Mean[i]),
                Cell("%5.2f", s.R1Median[i]),
                Cell("%5.2f", s.R1SD[i]),
                Cell("%5.2f", s.R1CV[i]),
                Cell("%5.2f", s.R1CVhm[i]),
            };
            for (int j = 0; j < 11; ++j) dc.TextOut(j * w, y, cells[j]);
        }
        // On the screen the numbers stand in the region objects.
        if (app.m_nRenderTarget == 0) {
            for (int i = 0; i < 16; ++i) {
                if (s.R1Count[i] < 0) continue;
                const CRect& r = doc->m_rcP1Regions[i];
                dc.TextOut((r.left + r.right) / 2, r.top - (r.top - r.bottom) / 2, Cell(i));
            }
        }
    }

    // Region objects re-made from the region definitions, once the region editing asks.
    if (g_bResync1PRegions) {
        Sync1PRegionObjects(doc);
        g_bResync1PRegions = 0;
    }

    // The device context gets back its pen, brush and font.
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SelectFont(oldFont);
    app.m_nRenderTarget = 0;
}

void CTarlonView::DrawSearchMarkers(DeviceContext& dc, CTarlonDoc* doc) {
    if (!doc || !IsOneParameterWindow(doc->m_nMode) || doc->m_n1PGateIndex < 0) return;
    const float channel = doc->m_fEditedValue;
    if (!(0.0f < channel && channel < static_cast<float>(doc->m_nXFullScale))) return;  // also not-a-number
    // The frame the renderer laid out last: from the X axis up to the top of the plot.
    const double xScale = m_f1PXScale, yScale = m_f1PYScale;
    const int x = Trunc((channel + m_f1PXMargin) * xScale);
    const int y0 = Trunc(yScale * m_f1PYMargin + m_n1PBandHeight);
    const int y1 = Trunc(g_fPageHeight - yScale * m_f1PYMargin);
    const int oldRop = dc.SetROP2(platform::R2_NOT);
    const platform::Pen oldPen = dc.SelectPen(platform::SolidPen(0, 0));
    dc.MoveTo(x, y0);
    dc.LineTo(x, y1);
    dc.SelectPen(oldPen);
    dc.SetROP2(oldRop);
}

void CTarlonView::Draw1PAxes(DeviceContext& dc, CTarlonDoc* doc, int left, int y0, int right, int y1, int xFull,
                             int yFull, int fontHeight, int u, int v, int weight) {
    const int band = m_n1PBandHeight;
    const double pw = g_fPageWidth, ph = g_fPageHeight;
    const double xMargin = m_f1PXMargin, yMargin = m_f1PYMargin;

    // Font, pen and frame.
    const LogFont font = platform::MakeLogFont(fontHeight, "Times New Roman", weight);
    const LogFont oldFont = dc.SelectFont(font);
    const platform::Pen oldPen = dc.SelectPen(platform::SolidPen(0, weight == 700 ? 30 : 0));
    dc.Rectangle(left, y0, right, y1);

    // Ticks and numbers.
    const std::string lastYLabel = DrawFrameTicks(dc, left, y0, right, y1, xFull, yFull, false);

    // The Y title.
    DrawTurnedYTitle(dc, doc, fontHeight, weight, left, 144 + dc.GetTextExtent(lastYLabel).width(), band);

    const unsigned oldAlign = dc.GetTextAlign();
    // File name above the plot, X title under it, gate text inside.
    const int th = dc.GetTextExtent("1").height();
    const std::string fileName =
        doc->m_pDataFileInfo ? std::string(TextView(doc->m_pDataFileInfo->DataFileTitle)) : std::string();
    const int w = dc.GetTextExtent(fileName).width();
    dc.TextOut(Trunc(left + (pw - w) / 2 - w / 2.0), Trunc(ph - v * yMargin + th), fileName);
    dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
    // The title goes under the X numbers, which hang 72 units under the frame.
    dc.TextOut((left + right) / 2, y0 - 72 - th, std::string(TextView(doc->m_szXAxisTitle)));
    dc.SetTextAlign(oldAlign);
    const std::string gate(TextView(doc->m_szGateString));
    const int textX = Trunc(u * (xMargin + 1));

    // The cell count.
    const int total = doc->m_nTotalEvents;
    if (total > 0 && !gate.empty()) {
        const int gated = doc->m_pHistData->HistTotal;
        DrawGateTexts(dc, textX, right, y1, y1, gate,
                      Cell(gated) + "/" + Cell(total) + "=" + Cell("%5.2f", gated * 100.0 / total) + "%");
    } else {
        DrawGateTexts(dc, textX, right, y1, Trunc(ph - v * yMargin), gate,
                      total > 0 ? "Total Cells = " + Cell(total) + " " : std::string());
    }

    // The device context gets back its pen and font.
    dc.SelectPen(oldPen);
    dc.SelectFont(oldFont);
}
