// The two-parameter density map: the square map of up to 128 by 128 channels in 16 logarithmic
// density levels, framed by its axes, with the region numbers, the region polygons of pictures
// and prints, and the region statistics table in the band below the map of gate and region
// windows.
//
// Geometry is computed in whole logical units, as the mouse code converts pointer positions
// back with the same margin, cell sizes and band height (g_nPlotMargin, m_n2PBandHeight).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "input/map2p.h"
#include "view/rendernumbers.h"
#include "view/tarlonview.h"

using platform::DeviceContext;
using platform::LogFont;
using render::Cell;
using render::Trunc;

int g_nPlotMargin = 0;
int g_nTextLineHeight = 0;
int g_bShow2PReferenceMarks = 0;
float g_f2PReferenceY = 0.0f;

namespace {

constexpr int kMaxMapSize = map2p::kMapSize;
constexpr int kMaxVertices = 150;

// The used two-parameter region slots (count 0 or above), in slot order.
std::vector<int> UsedRegions(const CTarlonDoc* doc) {
    std::vector<int> used;
    for (int i = 0; i < kRegionSlots; ++i)
        if (doc->m_pRegionStats->R2Count[i] >= 0) used.push_back(i);
    return used;
}

}  // namespace

bool IsTwoParameterData(const CTarlonDoc* doc) {
    if (!doc) return false;
    const char mode = doc->m_pDataFileInfo ? doc->m_pDataFileInfo->DataMode : 0;
    return doc->m_nDataKind == -2 || mode == 'C' || mode == 'S';
}

int DensityLevel(unsigned count, unsigned maxCount) {
    if (count == 0) return -1;
    // log10(max + 0.1) is never 0 for a whole maximum: the scale is finite for every map.
    const double k = 15.0 / std::log10(static_cast<double>(maxCount) + 0.1);
    const double level = std::floor(std::log10(static_cast<double>(count)) * k + 0.5);
    return static_cast<int>(std::clamp(level, 0.0, 15.0));
}

int RegionBandHeight(int usedRegions, int lineHeight) {
    return usedRegions > 0 ? Trunc((usedRegions + 1.5) * lineHeight) : lineHeight;
}

namespace {

// How far under the map's frame the region table's header starts: past the X numbers (72 units
// under the frame, a line high) and the X title (the next line), and a quarter line apart.
int RegionTableDrop(int lineHeight) { return 72 + 2 * lineHeight + lineHeight / 4; }

}  // namespace

void CTarlonView::Draw2PPlot(DeviceContext& dc, CTarlonDoc* doc) {
    if (!doc) return;
    CTarlonApp& app = TarlonApp();
    HistData& hd = *doc->m_pHistData;
    // A map size from a file is never trusted past the map's 128 channels.
    int n = std::clamp<int>(hd.Hist2DSize, 0, kMaxMapSize);

    // A window too small for half the map shows nothing.
    if (std::max(1, width()) < n / 2 || std::max(1, height()) < n / 2) return;

    // Display scale and weight.
    const int weight = GateWindowTextScale(true);

    // Used regions of a gate or region window.
    const bool regionWindow = IsTwoParameterWindow(doc->m_nMode);
    const std::vector<int> used = regionWindow ? UsedRegions(doc) : std::vector<int>{};
    const int r = static_cast<int>(used.size());

    // Font size.
    static constexpr int kDirectPrint[5] = {-320, -160, -140, -120, -120};
    const int h = GateWindowFontHeight(doc, kDirectPrint);

    // The table font.
    const LogFont font = platform::MakeLogFont(h, "Times New Roman", weight);
    const LogFont oldFont = dc.SelectFont(font);
    g_nTextLineHeight = dc.GetTextExtent("1").height();

    // The band of the region table. The table starts below the X numbers and the X title (a
    // line each under the frame); when the margin under the map leaves too little room for its
    // lines at the measured line height, the band grows until they fit.
    if (regionWindow) {
        int b = RegionBandHeight(r, g_nTextLineHeight);
        if (r > 0) {
            const int size = n == 0 ? kMaxMapSize : n;
            const int mm = size / 10;
            for (int pass = 0; pass < 3; ++pass) {
                const int cellHeight = Trunc(g_fPageHeight - b) / (size + 2 * mm);
                const int need = (r + 2) * g_nTextLineHeight + RegionTableDrop(g_nTextLineHeight) - cellHeight * mm;
                if (need <= b) break;
                b = need;
            }
        }
        m_n2PBandHeight = b;
    }
    const int band = m_n2PBandHeight;

    // Defaults the first drawing fills in.
    if (n == 0) {
        n = kMaxMapSize;
        hd.Hist2DSize = static_cast<int16_t>(n);
    }
    if (doc->m_pDataFileInfo && doc->m_pDataFileInfo->DataFileTitle[0] == '\0')
        TextCopy(doc->m_pDataFileInfo->DataFileTitle, TextView(doc->m_pDataFileInfo->DataFileType));

    // Geometry and axes.
    const int m = n / 10;
    const int cw = Trunc(g_fPageWidth) / (n + 2 * m);
    const int ch = Trunc(g_fPageHeight - band) / (n + 2 * m);
    g_nPlotMargin = m;
    const int left = cw * m;
    const int bottom = ch * m + band;
    const int right = Trunc(g_fPageWidth - cw * m);
    const int top = Trunc(g_fPageHeight - ch * m);
    Draw2PAxes(dc, doc, left, bottom, right, top, h, cw, ch, weight);

    // Where a vertex of a region lies on the page.
    auto vertexPoint = [&](int vx, int vy) {
        return QPoint(Trunc(static_cast<double>(vx + m) * cw), Trunc(static_cast<double>(vy + m) * ch + band));
    };
    auto vertexCount = [&](int slot) { return std::clamp<int>(doc->m_vtxP2Regions[slot].K_Vtxs, 0, kMaxVertices); };
    const bool grey = app.m_bRenderToBitmap && app.m_bBWPrint;
    // The region polygons of pictures and prints, in their pens and brushes.
    auto drawRegions = [&](bool fill, bool outline) {
        for (int i : used) {
            const VtxStr& v = doc->m_vtxP2Regions[i];
            const int k = vertexCount(i);
            std::vector<QPoint> points;
            points.reserve(static_cast<std::size_t>(k));
            for (int j = 1; j <= k; ++j) points.push_back(vertexPoint(v.X(j), v.Y(j)));
            if (doc->m_bFillRegions) {
                if (grey) {
                    dc.SelectPen(m_hGdi[kGreyPen].pen);
                    dc.SelectBrush(m_hGdi[kGreyBrush].brush);
                } else {
                    dc.SelectPen(m_hGdi[kColorPen + i].pen);
                    dc.SelectBrush(m_hGdi[kPaleBrush + i].brush);
                }
            } else {
                dc.SelectBrush(platform::NullBrush());
            }
            if (!fill) dc.SelectBrush(platform::NullBrush());
            if (!outline) dc.SelectPen(platform::NullPen());
            dc.Polygon(points);
        }
    };
    // A printer combines nothing with what is already on the page (the mask pen of the screen
    // and of pictures needs a raster device): there the pale region fills go under the cells,
    // which then show through them as on the screen, and the outlines over them.
    const bool underlaidRegions = app.m_bRenderToBitmap && dc.IsPrinting() && doc->m_bFillRegions;
    if (underlaidRegions) drawRegions(true, false);

    // Density cells. The largest count is a 16-bit count held in a short: read unsigned.
    const unsigned maxCount = static_cast<uint16_t>(hd.Interior2DPeak);
    const int brushBase = grey ? kGreyBrush : kColorBrush;
    const int penBase = grey ? kGreyPen : kColorPen;
    int selected = -1;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const unsigned c = hd.Histogram2D[map2p::Cell(x, y)];
            if (c == 0) continue;
            const int level = DensityLevel(c, maxCount);
            if (level != selected) {
                dc.SelectPen(m_hGdi[penBase + level].pen);
                dc.SelectBrush(m_hGdi[brushBase + level].brush);
                selected = level;
            }
            dc.Rectangle((x + m) * cw, (y + m) * ch + band, (x + m + 1) * cw, (y + m + 1) * ch + band);
        }
    }

    // Region polygons of pictures and prints.
    if (app.m_bRenderToBitmap) {
        dc.SetROP2(platform::R2_MASKPEN);
        dc.SetBkMode(platform::TRANSPARENT);
        drawRegions(!underlaidRegions, true);
    }

    // The region table and the region numbers.
    if (regionWindow && r > 0) {
        dc.SelectFont(font);
        const int t0 = ch * m + band - RegionTableDrop(g_nTextLineHeight);
        const int u = Trunc(g_fPageWidth / 12);
        const int step = t0 / (r + 2);
        dc.TextOut(3 * u + u / 3, t0, "Peak");
        dc.TextOut(5 * u + u / 3, t0, "Mean");
        dc.TextOut(7 * u + u / 3, t0, "Median");
        dc.TextOut(9 * u + u / 3, t0, "SD");
        int o = step;
        dc.TextOut(0, t0 - o / 2, "R#");
        dc.TextOut(u, t0 - o / 2, "Count");
        dc.TextOut(2 * u, t0 - o / 2, "%Tot");
        dc.TextOut(11 * u, t0 - o / 2, "Corr");
        for (int c = 3; c <= 9; c += 2) {
            dc.TextOut(c * u, t0 - o, "(X");
            dc.TextOut((c + 1) * u, t0 - o, "Y)");
        }
        o = 2 * step;
        const RegionStats& s = *doc->m_pRegionStats;
        for (int i : used) {
            const int y = t0 - o;
            dc.TextOut(0, y, Cell(i));
            dc.TextOut(u, y, Cell(s.R2Count[i]));
            dc.TextOut(2 * u, y, Cell("%5.2f", s.R2PctTot[i]));
            dc.TextOut(3 * u, y, Cell(s.R2PeakX[i]));
            dc.TextOut(4 * u, y, Cell(s.R2PeakY[i]));
            dc.TextOut(5 * u, y, Cell("%5.2f", s.R2MeanX[i]));
            dc.TextOut(6 * u, y, Cell("%5.2f", s.R2MeanY[i]));
            dc.TextOut(7 * u, y, Cell("%5.2f", s.R2MedianX[i]));
            dc.TextOut(8 * u, y, Cell("%5.2f", s.R2MedianY[i]));
            dc.TextOut(9 * u, y, Cell("%5.2f", s.R2SDX[i]));
            dc.TextOut(10 * u, y, Cell("%5.2f", s.R2SDY[i]));
            dc.TextOut(11 * u, y, Cell("%5.2f", s.R2Corr[i]));
            o += step;
        }
        // The numbers stand at each polygon's first vertex, on the screen too.
        for (int i : used) {
            if (vertexCount(i) < 1) continue;
            const VtxStr& v = doc->m_vtxP2Regions[i];
            const QPoint p = vertexPoint(v.X(1), v.Y(1));
            dc.TextOut(p.x(), p.y(), Cell(i));
        }
    }

    // Region objects re-made from the region definitions, once the region editing asks.
    if (g_bResync2PRegions) {
        Sync2PRegionObjects(doc, false);
        g_bResync2PRegions = 0;
    }

    // The device context gets back its font.
    dc.SelectFont(oldFont);
}

void CTarlonView::Draw2PAxes(DeviceContext& dc, CTarlonDoc* doc, int left, int y0, int right, int y1, int fontHeight,
                             int xs, int ys, int weight) {
    const int f = std::clamp<int>(doc->m_pHistData->Hist2DSize, 1, kMaxMapSize);
    const int margin = g_nPlotMargin;
    const int band = m_n2PBandHeight;
    const double pw = g_fPageWidth;

    const platform::Brush oldBrush = dc.SelectBrush(m_hGdi[kWhiteBrush].brush);
    dc.SelectPen(m_hGdi[kBlackPen].pen);
    const LogFont font = platform::MakeLogFont(fontHeight, "Times New Roman", weight);
    const LogFont oldFont = dc.SelectFont(font);
    const platform::Pen oldPen = dc.SelectPen(platform::SolidPen(0, weight == 700 ? 30 : 0));
    dc.Rectangle(left, y0, right, y1);

    // The projection's direction point.
    if (doc->m_nProjectionState >= 0) {
        const int a = doc->m_nProjectionA, b = doc->m_nProjectionB;
        dc.Rectangle(xs * (a + margin - 1), ys * (b + margin - 1) + band, xs * (a + margin + 2),
                     ys * (b + margin + 2) + band);
    }

    // Ticks and numbers.
    const std::string lastYLabel = DrawFrameTicks(dc, left, y0, right, y1, f, f, true);

    // Horizontal reference lines of the shift and subtraction tools.
    if (g_bShow2PReferenceMarks) {
        const double unit = static_cast<double>(y1 - y0) / f;
        for (double c : {3.0, static_cast<double>(g_f2PReferenceY) + 10.0}) {
            const int y = Trunc(y0 + unit * c);
            dc.MoveTo(left, y);
            dc.LineTo(right + 72, y);
        }
    }

    // Vertical reference lines 1.5 SD either side of the G0 X mean.
    if (g_bShow2PReferenceMarks) {
        const double unit = static_cast<double>(right - left) / f;
        for (double c : {doc->m_fG0XMean - 1.5 * doc->m_fG0XSD, doc->m_fG0XMean + 1.5 * doc->m_fG0XSD}) {
            const int x = Trunc(left + unit * c);
            dc.MoveTo(x, y0 - 72);
            dc.LineTo(x, y1 + 72);
        }
    }

    // The Y title.
    DrawTurnedYTitle(dc, doc, fontHeight, weight, left, 216 + dc.GetTextExtent(lastYLabel).width(), band);

    // File name above, X title below, gate text inside the frame.
    const unsigned oldAlign = dc.GetTextAlign();
    const int lineHeight = dc.GetTextExtent("1").height();
    const std::string fileName =
        doc->m_pDataFileInfo ? std::string(TextView(doc->m_pDataFileInfo->DataFileTitle)) : std::string();
    const int w = dc.GetTextExtent(fileName).width();
    dc.TextOut(Trunc(left + (pw - w) / 2 - w / 2.0), y1 + lineHeight, fileName);
    const std::string xTitle(TextView(doc->m_szXAxisTitle));
    dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
    dc.TextOut((left + right) / 2, y0 - 72 - lineHeight, xTitle);
    dc.SetTextAlign(oldAlign);
    const std::string gate(TextView(doc->m_szGateString));
    const int textX = xs * (margin + 1);

    // The cell count.
    const int total = doc->m_nTotalEvents;
    std::string line;
    if (total > 0) {
        if (!gate.empty()) {
            const int gated = doc->m_pHistData->HistTotal;
            line = Cell(gated) + "/" + Cell("%8.0f", total) + "=" + Cell("%5.2f", gated * 100.0 / total) + "%";
        } else {
            line = "Total Cells = " + Cell(total) + " ";
        }
    }
    DrawGateTexts(dc, textX, right, y1, y1, gate, line);

    // The device context gets back its pen, brush and font.
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SelectFont(oldFont);
}
