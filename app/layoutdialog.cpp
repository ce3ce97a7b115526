/*
 * Lets the user arrange four page areas by dragging framed panes over a canvas, and converts
 * between fractions of that canvas and whole pixels. Opening the dialog measures the canvas,
 * clamps each stored rectangle and places its pane; until OK, dragging changes only the widgets.
 * OK then reads the geometry of the panes on show back into the rectangles, using the canvas size
 * measured at opening. A pane's number links its slot, its caption and its rectangle, so these
 * must keep the same order.
 */
#include "app/layoutdialog.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "engine/hooks.h"
#include "platform/messagebox.h"

namespace {

using platform::Ctl;

constexpr int kCanvasW = 407;
constexpr int kCanvasH = 221;

const platform::ControlSpec kTemplate[] = {
    {LayoutDialog::IDC_CANVAS, Ctl::Frame, "", 7, 7, kCanvasW, kCanvasH},
    {platform::IDC_STATIC, Ctl::Group, "Bring to Front", 7, 232, 250, 28},
    {LayoutDialog::IDC_FRONT_DATA, Ctl::Button, "Data", 14, 242, 70, 14},
    {LayoutDialog::IDC_FRONT_SUMMARY, Ctl::Button, "Summary", 94, 242, 70, 14},
    {LayoutDialog::IDC_FRONT_INTERP, Ctl::Button, "Interpretation", 174, 242, 76, 14},
    {platform::IDOK, Ctl::Button, "OK", 290, 242, 55, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 356, 242, 55, 14},
};

const char* const kPaneCaptions[4] = {"Graph", "Data", "Summary", "Interpretation"};

// A pane: a framed child of the canvas with a caption. Dragging the caption moves it; dragging
// near its right or lower border sizes it.
class LayoutPane : public QFrame {
public:
    LayoutPane(const char* caption, QWidget* canvas) : QFrame(canvas) {
        setFrameStyle(QFrame::Box | QFrame::Raised);
        setLineWidth(2);
        setAutoFillBackground(true);
        auto* title = new QLabel(QString::fromLatin1(caption), this);
        title->setAutoFillBackground(true);
        QPalette pal = title->palette();
        pal.setColor(QPalette::Window, QColor(0, 0, 128));
        pal.setColor(QPalette::WindowText, Qt::white);
        title->setPalette(pal);
        // Without this the caption label would be the target of the press, not the pane whose
        // handlers do the dragging.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(3, 3, 3, 3);
        layout->addWidget(title);
        layout->addStretch(1);
        setMouseTracking(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        raise();
        // Global coordinates are needed because the pane moves under the pointer, which would
        // shift local ones. Each move is applied to the geometry at the press, so steps held at
        // the minimum size do not add up.
        start_ = e->globalPosition().toPoint();
        startGeometry_ = geometry();
        const QPoint p = e->position().toPoint();
        // On a pane 100 by 60, a press at x 94 or beyond, or y 54 or beyond, sizes it; a press
        // anywhere else moves it. Sizing from either border follows the pointer in both
        // directions.
        sizing_ = p.x() >= width() - kBorder || p.y() >= height() - kBorder;
        dragging_ = true;
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Mouse tracking delivers moves with no button held, so this test keeps a mere hover from
        // moving the pane.
        if (!dragging_) return;
        const QPoint d = e->globalPosition().toPoint() - start_;
        if (sizing_)
            resize(std::max(kMinSide, startGeometry_.width() + d.x()), std::max(kMinSide, startGeometry_.height() + d.y()));
        else
            move(startGeometry_.topLeft() + d);
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

private:
    static constexpr int kBorder = 6;
    static constexpr int kMinSide = 12;
    QPoint start_;
    QRect startGeometry_;
    bool sizing_ = false;
    bool dragging_ = false;
};

// NaN is tested first because it compares false with both limits, and a NaN reaching the pixel
// conversion would make the cast to int undefined.
float Edge(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Layout", [] { return std::span<const platform::ControlSpec>(kTemplate); }, kCanvasW + 14, 268}};

}  // namespace

// Edges are limited first and reversed pairs swapped afterwards: {0.8, -0.2, 0.3, 1.5} becomes
// {0.8, 0, 0.3, 1}, then {0.3, 0, 0.8, 1}. Equal edges stay equal, so a rectangle may have no
// area.
LayoutRect ClampLayoutRect(LayoutRect r) {
    for (float& v : r) v = Edge(v);
    if (r[2] < r[0]) std::swap(r[0], r[2]);
    if (r[3] < r[1]) std::swap(r[1], r[3]);
    return r;
}

LayoutDialog::LayoutDialog(QWidget* parent) : CTableDialog(parent) {}

LayoutDialog::~LayoutDialog() = default;  // the panes are children of the canvas

int LayoutDialog::DoModal() { return DoModalFromTable(kTemplate, "Layout", kCanvasW + 14, 268); }

QFrame* LayoutDialog::PaneWindow(int pane) const {
    return pane >= 0 && pane < 4 ? m_pPanes[static_cast<std::size_t>(pane)] : nullptr;
}

LayoutRect& LayoutDialog::RectOf(int pane) {
    switch (pane) {
        case kData: return m_rcData;
        case kSummary: return m_rcSummary;
        case kInterp: return m_rcInterp;
        default: return m_rcGraph;
    }
}

bool LayoutDialog::OnInitDialog() {
    QWidget* canvas = GetDlgItem(IDC_CANVAS);
    m_nCanvasWidth = canvas->width();
    m_nCanvasHeight = canvas->height();
    EnableDlgItem(IDC_FRONT_SUMMARY, m_bSummaryButton != 0);
    EnableDlgItem(IDC_FRONT_INTERP, m_bInterpButton != 0);
    const int shown[4] = {1, m_bShowData, m_bShowSummary, m_bShowInterp};
    for (int pane = 0; pane < 4; ++pane) {
        // A stored rectangle off the page or turned inside out still gives a pane on the canvas.
        LayoutRect& r = RectOf(pane);
        // The clamped value is written back to the member, so it stays there even after Cancel or
        // for a hidden pane.
        r = ClampLayoutRect(r);
        const int w = m_nCanvasWidth, h = m_nCanvasHeight;
        // Casting drops the fraction: on a canvas 407 pixels wide, 0.25 gives 101.75 and so pixel
        // 101.
        const int left = static_cast<int>(w * r[0]), top = static_cast<int>(h * r[1]);
        const int right = static_cast<int>(w * r[2]), bottom = static_cast<int>(h * r[3]);
        if (!m_pPanes[static_cast<std::size_t>(pane)])
            m_pPanes[static_cast<std::size_t>(pane)] = new LayoutPane(kPaneCaptions[pane], canvas);
        QFrame* p = m_pPanes[static_cast<std::size_t>(pane)];
        p->setProperty("controlId", pane);
        p->setGeometry(left, top, right - left, bottom - top);
        p->setVisible(shown[pane] != 0);
    }
    return true;
}

// Also shows a pane that was hidden, after which OK reads its geometry back too.
void LayoutDialog::BringToFront(int pane) {
    if (QFrame* p = PaneWindow(pane)) {
        p->show();
        p->raise();
    }
}

void LayoutDialog::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    switch (id) {
        case IDC_FRONT_DATA: BringToFront(kData); break;
        case IDC_FRONT_SUMMARY: BringToFront(kSummary); break;
        case IDC_FRONT_INTERP: BringToFront(kInterp); break;
        case platform::IDOK: OnOK(); break;
        case platform::IDCANCEL: OnCancel(); break;
        default: break;
    }
}

void LayoutDialog::OnOK() {
    for (int pane = 0; pane < 4; ++pane) {
        const QFrame* p = PaneWindow(pane);
        // Visibility is asked relative to the canvas, so it does not depend on the dialog itself
        // being on screen. A hidden pane keeps its rectangle from opening.
        if (!p || (!p->isVisibleTo(GetDlgItem(IDC_CANVAS)) && pane != kGraph)) continue;
        // Far edges are computed as left plus width because QRect::right() is one pixel less: left
        // 100 and width 200 give 300, not 299.
        const QRect g = p->geometry();  // in the canvas's client coordinates
        const float w = static_cast<float>(std::max(1, m_nCanvasWidth));
        const float h = static_cast<float>(std::max(1, m_nCanvasHeight));
        // A pane dragged partly off the canvas keeps the part on the page.
        RectOf(pane) = ClampLayoutRect({static_cast<float>(g.left()) / w, static_cast<float>(g.top()) / h,
                                        static_cast<float>(g.left() + g.width()) / w,
                                        static_cast<float>(g.top() + g.height()) / h});
    }
    EndDialog(platform::IDOK);
}

void LayoutDialog::OnCancel() {
    if (platform::ShowMessage("Exit without change?", "Layout", kMsgYesNo) == kAnswerYes) EndDialog(platform::IDCANCEL);
}
