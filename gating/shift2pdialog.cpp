#include "gating/shift2pdialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "view/peak2p.h"
#include "view/tarlonview.h"

float g_f2PShiftScaleX = 1.0f;
float g_f2PShiftY = 0.0f;
HistData g_Kept2PHistData = {};
int g_rc2PShiftClient[4] = {};

namespace {

using platform::Ctl;

constexpr int kWidthDlu = 160;
constexpr int kHeightDlu = 120;

// Template 174: OK and Cancel in the middle. The eight arrows round the edge are painted by the
// dialog itself, each inside the band that a click on it is taken in (ArrowRect).
const platform::ControlSpec kTemplate[] = {
    {platform::IDOK, Ctl::Button, "OK", 55, 44, 50, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 55, 62, 50, 14},
};

// The click bands: 32 pixels deep along the edges, the middle ones 32 pixels wide.
constexpr int kBand = 32;
// An arrow's box inside its band: 4 pixels in from the edge, 22 pixels square.
constexpr int kArrowInset = 4;
constexpr int kArrowSize = 22;

// The direction each arrow points in (x right, y up), by zone.
constexpr QPoint kArrowDirections[9] = {{0, 0},  {1, 1},  {-1, 1}, {-1, -1}, {1, -1},
                                        {-1, 0}, {1, 0},  {0, 1},  {0, -1}};

// The steps of each arrow: X scale and Y shift.
struct ZoneStep {
    double scale, shift;
};
constexpr ZoneStep kZoneSteps[9] = {
    {0, 0}, {0.1, 0.1}, {-0.1, 0.1}, {-0.1, -0.1}, {0.1, -0.1}, {-0.1, 0}, {0.1, 0}, {0, 0.1}, {0, -0.1},
};

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Shifting 2P by Mouse", [] { return std::span<const platform::ControlSpec>(kTemplate); }, kWidthDlu, kHeightDlu}};

}  // namespace

void RefreshRegion2PStats(CTarlonDoc* doc) {
    if (doc == nullptr) return;
    // The polygons do not move with the data: their mask bits stand, their statistics change.
    const int current = doc->Current_P2Region;
    const int16_t bit = doc->m_nRegionMaskBit;
    for (int i = 0; i < kRegionSlots; ++i) {
        if (doc->m_pP2Vertices[i] == nullptr) continue;
        doc->Current_P2Region = i;
        doc->m_nRegionMaskBit = static_cast<int16_t>(i);
        doc->Get_P2Region_Stats(i);
    }
    doc->Current_P2Region = current;
    doc->m_nRegionMaskBit = bit;
}

void StartG0AtMapPeak(CTarlonDoc* doc) {
    if (doc == nullptr || doc->m_fG0XMean > 0.0f) return;
    doc->m_fG0XPeak = doc->m_pHistData->Peak2DX;
    doc->m_fG0YPeak = doc->m_pHistData->Peak2DY;
}

void Refresh2PDocument(CTarlonDoc* doc) {
    if (doc == nullptr) return;
    std::memcpy(doc->m_pHistData, &cHistData_Saved, sizeof cHistData_Saved);
    doc->m_f2PPeakX = cHistData_Saved.Peak2DX;
    doc->m_f2PPeakY = cHistData_Saved.Peak2DY;
    StartG0AtMapPeak(doc);
    Locate2PPeak(doc);
    g_f2PReferenceY = doc->m_f2PPeakY;
    doc->UpdateScales(true);
    RefreshRegion2PStats(doc);
}

void Show2PReferenceMarks(const CTarlonDoc* doc) {
    g_bShow2PReferenceMarks = 1;
    if (doc != nullptr) g_f2PReferenceY = doc->m_f2PPeakY;
}

void Hide2PReferenceMarks() {
    g_bShow2PReferenceMarks = 0;
    g_f2PReferenceY = 0.0f;
}

CMouseMoveing2P::CMouseMoveing2P(QWidget* parent) : CTableDialog(parent) { setMouseTracking(true); }

CMouseMoveing2P::~CMouseMoveing2P() { Hide2PReferenceMarks(); }

int CMouseMoveing2P::DoModal() { return DoModalFromTable(kTemplate, "Shifting 2P by Mouse", kWidthDlu, kHeightDlu); }

CTarlonDoc* CMouseMoveing2P::ActiveDoc() {
    CTarlonApp& app = TarlonApp();
    if (app.m_bUseMainWndDoc) return g_pActiveDoc;
    return app.ActiveDocument();
}

bool CMouseMoveing2P::OnInitDialog() {
    g_f2PShiftScaleX = 1.0f;
    g_f2PShiftY = 0.0f;
    // The active document's map is what the clicks start from every time.
    CTarlonDoc* doc = ActiveDoc();
    if (doc) doc->RestoreCoreState();
    // The G0 band the shift is judged by stands over the maps while the dialog is open.
    Show2PReferenceMarks(doc);
    g_Kept2PHistData = cHistData_Saved;
    g_rc2PShiftClient[0] = g_rc2PShiftClient[1] = 0;
    g_rc2PShiftClient[2] = platform::DluX(kWidthDlu);
    g_rc2PShiftClient[3] = platform::DluY(kHeightDlu);
    return true;
}

QRect CMouseMoveing2P::ArrowRect(int zone) const {
    const int w = g_rc2PShiftClient[2], h = g_rc2PShiftClient[3];
    const int left = kArrowInset, right = w - kArrowInset - kArrowSize, centreX = w / 2 - kArrowSize / 2;
    const int top = kArrowInset, bottom = h - kArrowInset - kArrowSize, centreY = h / 2 - kArrowSize / 2;
    switch (zone) {
        case 1: return {right, top, kArrowSize, kArrowSize};
        case 2: return {left, top, kArrowSize, kArrowSize};
        case 3: return {left, bottom, kArrowSize, kArrowSize};
        case 4: return {right, bottom, kArrowSize, kArrowSize};
        case 5: return {left, centreY, kArrowSize, kArrowSize};
        case 6: return {right, centreY, kArrowSize, kArrowSize};
        case 7: return {centreX, top, kArrowSize, kArrowSize};
        case 8: return {centreX, bottom, kArrowSize, kArrowSize};
        default: return {};
    }
}

void CMouseMoveing2P::paintEvent(QPaintEvent* event) {
    CTableDialog::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(palette().color(QPalette::WindowText), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int zone = 1; zone <= 8; ++zone) {
        const QRectF box = QRectF(ArrowRect(zone)).adjusted(2, 2, -2, -2);
        // Screen y grows downwards: an arrow pointing up has a negative y step.
        const QPointF d(kArrowDirections[zone].x(), -kArrowDirections[zone].y());
        const double half = box.width() / 2;
        const double len = (d.x() != 0 && d.y() != 0) ? half * 0.7071 : half;
        const QPointF tip = box.center() + d * len;
        const QPointF tail = box.center() - d * len;
        p.drawLine(tail, tip);
        // The head: two strokes back from the tip at 45 degrees either side of the shaft.
        const QPointF back = (tail - tip) / std::hypot(tail.x() - tip.x(), tail.y() - tip.y()) * (half * 0.6);
        const QPointF left(back.x() * 0.7071 - back.y() * 0.7071, back.x() * 0.7071 + back.y() * 0.7071);
        const QPointF right(back.x() * 0.7071 + back.y() * 0.7071, -back.x() * 0.7071 + back.y() * 0.7071);
        p.drawLine(tip, tip + left);
        p.drawLine(tip, tip + right);
    }
}

int CMouseMoveing2P::ZoneAt(const QPoint& p) const {
    const int x = p.x(), y = p.y();
    const int w = g_rc2PShiftClient[2], h = g_rc2PShiftClient[3];
    constexpr int half = kBand / 2;
    if (w - x < kBand && y < kBand) return 1;
    if (x < kBand && y < kBand) return 2;
    if (h - y < kBand && x < kBand) return 3;
    if (h - y < kBand && w - x < kBand) return 4;
    if (std::abs(h / 2 - y) < half && x < kBand) return 5;
    if (std::abs(h / 2 - y) < half && w - x < kBand) return 6;
    if (std::abs(w / 2 - x) < half && y < kBand) return 7;
    if (std::abs(w / 2 - x) < half && h - y < kBand) return 8;
    return 0;
}

void CMouseMoveing2P::OnLButtonDown(unsigned, const QPoint& point) {
    const int zone = ZoneAt(point);
    CTarlonDoc* doc = ActiveDoc();
    if (zone == 0 || doc == nullptr) return;
    const ZoneStep& step = kZoneSteps[zone];
    g_f2PShiftScaleX = std::max(static_cast<float>(g_f2PShiftScaleX + step.scale), kMinShiftScaleX);
    g_f2PShiftY = static_cast<float>(g_f2PShiftY + step.shift);
    // Every click starts again from the map as it was at opening, so the factors apply once.
    cHistData_Saved = g_Kept2PHistData;
    TarlonApp().Shift2PData(g_f2PShiftScaleX, g_f2PShiftY, doc);
    Refresh2PDocument(doc);
}

void CMouseMoveing2P::OnMouseMove(unsigned, const QPoint& point) {
    setCursor(ZoneAt(point) != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CMouseMoveing2P::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDown(0, event->position().toPoint());
    CTableDialog::mousePressEvent(event);
}

void CMouseMoveing2P::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(0, event->position().toPoint());
    CTableDialog::mouseMoveEvent(event);
}

void CMouseMoveing2P::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    if (id == platform::IDOK) OnOK();
    else if (id == platform::IDCANCEL) OnCancel();
}

void CMouseMoveing2P::OnOK() {
    Hide2PReferenceMarks();
    EndDialog(platform::IDOK);
}

void CMouseMoveing2P::OnCancel() {
    if (CTarlonDoc* doc = ActiveDoc()) {
        cHistData_Saved = g_Kept2PHistData;
        Refresh2PDocument(doc);
    }
    Hide2PReferenceMarks();
    EndDialog(platform::IDCANCEL);
}

void CTarlonDoc::OnShifting2P() {
    CMouseMoveing2P dlg(TarlonApp().m_pMainWnd);
    dlg.DoModal();
}
