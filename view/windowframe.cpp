// What the gate and region windows of both kinds share: the text scale and weight of the render
// target, the font height, and the frame's ticks, numbers and turned Y title.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "view/rendernumbers.h"
#include "view/tarlonview.h"

using platform::DeviceContext;
using render::Cell;
using render::Trunc;

float CTarlonView::PictureTextColumns() const {
    // The picture's page grows with the picture over the window (RenderToBitmap): dividing by
    // the window's width over the picture's keeps the texts the size they have on the window.
    const int clientWidth = std::max(1, width());
    const int pictureWidth = g_rcExportPicture.Width();
    return pictureWidth > 0 ? static_cast<float>(clientWidth) / pictureWidth : 1.0f;
}

int CTarlonView::GateWindowTextScale(bool map) {
    CTarlonApp& app = TarlonApp();
    int weight = 400;
    switch (app.m_nRenderTarget) {
        case 1:
        case 3:
            app.m_fGraphColumns = PictureTextColumns();
            break;
        case 2:
            // The alternative method keeps the print layout's scale and prints several graphs
            // a page in bold; a map printed in watch mode stays at scale 1 and regular.
            if (!app.m_bAltPrintMethod || (map && g_bWatchMode)) app.m_fGraphColumns = 1.0f;
            if (app.m_bAltPrintMethod && app.m_nGraphPerPage > 1 && !(map && g_bWatchMode)) weight = 700;
            break;
        default:
            app.m_fGraphColumns = 1.0f;
            break;
    }
    if (!(app.m_fGraphColumns > 0.0f) || !std::isfinite(app.m_fGraphColumns)) app.m_fGraphColumns = 1.0f;
    return weight;
}

int CTarlonView::GateWindowFontHeight(const CTarlonDoc* doc, const int (&direct)[5]) const {
    const CTarlonApp& app = TarlonApp();
    if (app.m_bPrinting) {
        // By graphs per page (the print options hold 1, 2, 3, 4 and 6; another count takes the
        // size of the nearest listed count below it).
        static constexpr int kCounts[5] = {1, 2, 3, 4, 6};
        static constexpr int kAltPortrait[5] = {-500, -1000, -1200, -900, -1100};
        static constexpr int kAltLandscape[5] = {-640, -450, -450, -1100, -1200};
        int k = 0;
        for (int i = 0; i < 5; ++i)
            if (app.m_nGraphPerPage >= kCounts[i]) k = i;
        if (!app.m_bAltPrintMethod) return direct[k];
        return app.m_nOrientation == 1 ? kAltPortrait[k] : kAltLandscape[k];
    }
    const int clientWidth = std::max(1, width());
    const int screenWidth = g_nScreenWidth > 0 ? g_nScreenWidth : clientWidth;
    const double drawScale = doc->m_fDrawScale > 0 && std::isfinite(doc->m_fDrawScale) ? doc->m_fDrawScale : 1.0;
    return std::clamp(Trunc(-580.0 / app.m_fGraphColumns * drawScale * clientWidth / screenWidth), -460, -240);
}

std::string CTarlonView::DrawFrameTicks(DeviceContext& dc, int left, int y0, int right, int y1, int xFull, int yFull,
                                        bool yMinorTicks) {
    const unsigned oldAlign = dc.GetTextAlign();
    // Y axis: ticks outward on both edges, the numbers right-aligned left of the frame.
    std::string lastYLabel;
    for (int i = 0; i <= 4; ++i) {
        const int y = y0 + (y1 - y0) * i / 4;
        dc.MoveTo(left - 144, y);
        dc.LineTo(left, y);
        dc.MoveTo(right, y);
        dc.LineTo(right + 144, y);
        lastYLabel = Cell(static_cast<long long>(yFull) * i / 4);
        dc.SetTextAlign(platform::TA_RIGHT | platform::TA_TOP);
        dc.TextOut(left - 144, y + dc.GetTextExtent(lastYLabel).height() / 2, lastYLabel);
        dc.SetTextAlign(oldAlign);
    }
    if (yMinorTicks) {
        for (int i = 0; i <= 16; ++i) {
            const int y = y0 + (y1 - y0) * i / 16;
            dc.MoveTo(left - 72, y);
            dc.LineTo(left, y);
            dc.MoveTo(right, y);
            dc.LineTo(right + 72, y);
        }
    }
    // X axis: numbers under the baseline, ticks from the upper edge, minor ticks on both.
    for (int i = 0; i <= 4; ++i) {
        const int x = left + (right - left) * i / 4;
        dc.SetTextAlign(platform::TA_CENTER | platform::TA_TOP);
        dc.TextOut(x, y0 - 72, Cell(static_cast<long long>(xFull) * i / 4));
        dc.SetTextAlign(oldAlign);
        dc.MoveTo(x, y1);
        dc.LineTo(x, y1 - 72);
    }
    for (int i = 0; i <= 16; ++i) {
        const int x = left + (right - left) * i / 16;
        dc.MoveTo(x, y0);
        dc.LineTo(x, y0 - 72);
        dc.MoveTo(x, y1);
        dc.LineTo(x, y1 - 72);
    }
    return lastYLabel;
}

void CTarlonView::DrawTurnedYTitle(DeviceContext& dc, const CTarlonDoc* doc, int fontHeight, int weight, int left,
                                   int gap, int band) {
    const std::string title(TextView(doc->m_szYAxisTitle));
    const platform::LogFont old = dc.SelectFont(platform::MakeLogFont(fontHeight, "Times New Roman", weight, -900));
    const platform::ColorRef oldColor = dc.SetTextColor(TarlonApp().m_pFontColor[1]);
    const QSize t = dc.GetTextExtent(title);  // along the text, and its height
    // The title takes the strip from x to x + its height, centred beside the frame over the
    // band; turned to read downwards, it starts at the strip's top right.
    const int x = std::max(0, (left - gap - t.height()) / 2) + t.height();
    const int y = Trunc((g_fPageHeight - t.width() - band) / 2.0 + band + t.width());
    dc.TextOut(x, y, title);
    dc.SetTextColor(oldColor);
    dc.SelectFont(old);
}

void CTarlonView::DrawGateTexts(DeviceContext& dc, int x, int right, int gateTop, int countTop, const std::string& gate,
                                const std::string& count) {
    // On the screen a window a quarter of a screen would draw them too small to read: they take
    // the readable size, and a line too long for the frame at that size shows what fits of it.
    const platform::LogFont old = dc.CurrentFont();
    if (TarlonApp().m_nRenderTarget == 0) ReadableFont(dc, old);
    const int h = dc.GetTextExtent("1").height();
    const double room = right - x - dc.GetTextExtent("1").width();
    dc.TextOut(x, gateTop - h, ScreenLine(dc, gate, room));
    if (!count.empty()) dc.TextOut(x, countTop - 2 * h, ScreenLine(dc, count, room));
    dc.SelectFont(old);
}
