// The view's side of the annotations: the Add New Annotation command, drawing the labels (and
// the one being placed or moved), the hit test that finds the label under a point, and the
// right-button edit. Each drawn label keeps its hit geometry in the document's five per-label
// values: the hit band, the text's direction and the start of its centre line.
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "view/annotation.h"
#include "view/tarlonview.h"

using platform::DeviceContext;

namespace {

// The five per-label values the drawing keeps for the hit test.
enum LabelAttr { kBand = 0, kDirX = 1, kDirY = 2, kBaseX = 3, kBaseY = 4 };

// A label's lines: the text split at every line break and comma, empty pieces dropped.
std::vector<std::string> LabelLines(const char* text) {
    std::vector<std::string> lines;
    std::string piece;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' || *p == ',' || *p == '\r') {
            if (!piece.empty()) lines.push_back(piece);
            piece.clear();
        } else {
            piece += *p;
        }
    }
    if (!piece.empty()) lines.push_back(piece);
    return lines;
}

int Trunc(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
}

// Where a drawn label's lines start (logical units) and the extent of its text.
struct DrawnLabel {
    double x = 0.0;
    int y = 0;
    QSize extent;
};

// Label i's lines drawn upward from its anchor at a channel and count (the count limited to the
// Y full scale), with a raster operation unless rop is negative; nothing when the anchor lies
// above the plot.
std::optional<DrawnLabel> DrawLabelLines(const CTarlonView& view, DeviceContext& dc, const CTarlonDoc* doc, int i,
                                         float channel, float count, int weight, int rop) {
    const double height = std::min<double>(count, doc->m_nYFullScale);
    if (!(height * view.m_fYScale < view.m_nPlotHeight)) return std::nullopt;
    const int oldRop = rop >= 0 ? dc.SetROP2(rop) : 0;
    const platform::LogFont oldFont = dc.SelectFont(view.ScaledFont(doc->m_lfLabel[i], doc, weight, false));
    const platform::ColorRef oldColor = dc.SetTextColor(doc->m_crLabel[i]);
    DrawnLabel drawn;
    drawn.x = (channel - doc->m_nXStart) * static_cast<double>(view.m_fXScale) + view.m_fOriginX;
    drawn.y = Trunc(view.m_fOriginY + std::min<double>(height * view.m_fYScale, view.m_nPlotHeight));
    drawn.extent = dc.GetTextExtent(doc->m_szLabelText[i]);
    int k = 0;
    for (const std::string& line : LabelLines(doc->m_szLabelText[i]))
        dc.TextOut(Trunc(drawn.x), drawn.y - k++ * drawn.extent.height(), line);
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
    if (rop >= 0) dc.SetROP2(oldRop);
    return drawn;
}

}  // namespace

void PickUpAnnotation(float x, float y) {
    g_bAnnotationPicked = 1;
    g_bAnnotationGhostStart = 1;
    g_bAnnotationGhostMoving = 0;
    g_fAnnotationGhostX = g_fAnnotationStartX = x;
    g_fAnnotationGhostY = g_fAnnotationStartY = y;
}

bool CTarlonView::CanAddAnnotation() const {
    const CTarlonDoc* doc = GetDocument();
    return doc && doc->IsCommandPermitted(501) && doc->m_nLastLabel < kLabels - 1;
}

bool CTarlonView::RunAnnotationDialog(CTarlonDoc* doc) {
    CAnnotation dlg(doc, this);
    return dlg.DoModal() == platform::IDOK;
}

void CTarlonView::OnAddNewAnnotation() {
    CTarlonDoc* doc = GetDocument();
    if (!doc || doc->m_nLastLabel >= kLabels - 1) return;
    g_bAnnotationGhostStart = 0;
    g_bAnnotationGhostMoving = 0;
    doc->m_nCurrentLabel = doc->m_nLastLabel + 1;
    g_sAnnotationEditMode = 0;
    if (RunAnnotationDialog(doc)) {
        // The new label waits in the plot's middle; the next press places it.
        setCursor(Qt::IBeamCursor);
        PickUpAnnotation(static_cast<float>(doc->m_nXFullScale / 2), static_cast<float>(doc->m_nYFullScale / 2));
    }
    doc->UpdateScales(false);
}

void CTarlonView::OnRButtonDown(unsigned, const QPoint& point) {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    QPoint logical = point;
    ClientToLogical(logical);
    const int hit = HitTestAnnotation(doc, logical.x(), logical.y());
    if (!IsAnnotationEntry(hit)) return;
    doc->m_nCurrentLabel = hit;
    g_sAnnotationEditMode = 1;
    RunAnnotationDialog(doc);
    g_bAnnotationGhostStart = 0;
    g_bAnnotationGhostMoving = 0;
    doc->UpdateScales(false);
}

void CTarlonView::DrawAnnotationAtPosition(DeviceContext& dc, int rop, CTarlonDoc* doc, float x, float y) {
    if (!doc || !IsAnnotationEntry(doc->m_nCurrentLabel)) return;
    DrawLabelLines(*this, dc, doc, doc->m_nCurrentLabel, x, y, 400, rop);
}

void CTarlonView::DrawAnnotations(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    if (!doc) return;
    const bool moving = g_bAnnotationGhostStart || g_bAnnotationGhostMoving;
    if (!moving && (doc->m_nLastLabel < 0 || g_bAnnotationPicked)) return;
    const int last = std::min(doc->m_nLastLabel, kLabels - 1);
    for (int i = 0; i <= last; ++i) {
        if (moving && i == doc->m_nCurrentLabel) continue;
        const std::optional<DrawnLabel> drawn =
            DrawLabelLines(*this, dc, doc, i, doc->m_fLabelChannel[i], doc->m_fLabelHeight[i], weight, -1);
        if (!drawn) continue;
        const double x = drawn->x;
        const int y = drawn->y;
        const QSize extent = drawn->extent;

        // The label's centre line and its hit band around the point where it was dropped.
        const double theta = doc->m_lfLabel[i].lfEscapement * 3.14159 / 10.0 / 180.0;
        const int halfHeight = extent.height() / 2;
        const int baseX = Trunc(x - halfHeight * std::sin(theta));
        const int baseY = Trunc(y - halfHeight * std::cos(theta));
        const int dx = Trunc(extent.width() * std::cos(theta));
        const int dy = Trunc(-extent.width() * std::sin(theta));
        const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        const QPoint p = doc->m_ptLabel[i];
        doc->m_nLabelAttr[kBaseX][i] = baseX;
        doc->m_nLabelAttr[kBaseY][i] = baseY;
        doc->m_nLabelAttr[kDirX][i] = dx;
        doc->m_nLabelAttr[kDirY][i] = dy;
        doc->m_nLabelAttr[kBand][i] =
            length > 0.0 ? Trunc((static_cast<double>(p.y() - baseY) * dx - static_cast<double>(p.x() - baseX) * dy) / length)
                         : 0;
    }
}

int CTarlonView::HitTestAnnotation(CTarlonDoc* doc, int a, int b) {
    if (!doc) return -1;
    // One axis of the test: along a direction component, the offset must lie between the base
    // and the component's end; with no extent that way, within 300 logical units.
    const auto along = [](int offset, int extent) {
        if (extent >= 1) return offset >= 0 && offset <= extent ? 0 : -1;
        if (extent <= -1) return offset <= 0 && std::abs(offset) <= std::abs(extent) ? 0 : -3;
        return std::abs(offset) <= 300 ? 0 : -2;
    };
    int result = -1;
    const int last = std::min(doc->m_nLastLabel, kLabels - 1);
    for (int i = 0; i <= last; ++i) {
        const int c = a - doc->m_nLabelAttr[kBaseX][i];
        const int e = b - doc->m_nLabelAttr[kBaseY][i];
        const int dx = doc->m_nLabelAttr[kDirX][i];
        const int dy = doc->m_nLabelAttr[kDirY][i];
        result = along(c, dx);
        if (result != 0) continue;
        result = along(e, dy);
        if (result != 0) continue;
        const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        if (length <= 0.0) {
            result = -1;  // a label never drawn has no line to be near
            continue;
        }
        const int d = Trunc((static_cast<double>(e) * dx - static_cast<double>(c) * dy) / length);
        if (std::abs(d) > std::abs(doc->m_nLabelAttr[kBand][i])) {
            result = -1;
            continue;
        }
        return i;
    }
    return result;
}
