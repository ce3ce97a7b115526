/*
 * Draws the course of chi-square during a fit into an off-screen picture and shows that picture in
 * the plot area. CreateModeless opens the window, OnInitDialog starts a blank picture, and each
 * WM_PLOT_CHISQUARE adds one point from the engine's global dblChiSquare. The first point fixes
 * the scale for all later ones, so the point count must be zero whenever a new picture begins.
 */
#include "modeldialogs/chisplotdialog.h"

#include <QPainter>

#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "platform/displaytext.h"

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

constexpr int kPlotArea = 1961;

// Template 137 "CHIS PLOT": the plot area with its axis labels.
const platform::ControlSpec kTemplate[] = {
    {kPlotArea, Ctl::Frame, "", 39, 31, 98, 166},
    {IDC_STATIC, Ctl::Static, "Chis", 10, 100, 24, 10},
    {IDC_STATIC, Ctl::Static, "Iteration", 70, 202, 40, 10},
};

platform::DcBackend* g_testBackend = nullptr;

// The plot area shows the picture drawn so far, so a repaint loses no segment.
class PlotArea : public QWidget {
public:
    // Keeps a pointer to the dialog's picture, not a copy, so segments added later appear on the
    // next repaint. The picture must therefore stay at its address while this widget paints.
    PlotArea(QWidget* area, const QImage* picture) : QWidget(area), picture_(picture) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, area->width(), area->height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, *picture_);
    }

private:
    const QImage* picture_;
};

// Whole pixels, as the drawing calls take them.
int Pixel(float v) {
    // Converting a float that int cannot hold is undefined in C++, so infinities and NaN are
    // replaced first and the rest is clamped. NaN is not below zero and becomes 1000000.
    if (!std::isfinite(v)) return v < 0 ? -1000000 : 1000000;
    return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f));
}

const platform::RegisterDialogTemplate kRegisteredTemplate{{"CHIS PLOT", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 222}};

}  // namespace

// test seam: the plot drawn into a recording context
void CChisPlotDialog::SetTestBackend(platform::DcBackend* backend) { g_testBackend = backend; }

CChisPlotDialog::CChisPlotDialog(QWidget* parent) : CTableDialog(nullptr) {
    // The plot lies exactly over the model dialog it belongs to.
    if (parent) setGeometry(parent->geometry());
}

CChisPlotDialog::~CChisPlotDialog() = default;

bool CChisPlotDialog::CreateModeless() {
    iIteration = 1;
    return CreateWindowFromTable(kTemplate, "CHIS PLOT", 162, 222);
}

bool CChisPlotDialog::OnInitDialog() {
    setWindowTitle(platform::DisplayText(TextView(cSampleTexts_Saved.SampleDescription)));
    QWidget* area = GetDlgItem(kPlotArea);
    m_picture = QImage(area->size(), QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    // On a second opening the area may already have its painting child; the test avoids stacking
    // another over it.
    if (area->findChildren<QWidget*>().isEmpty()) new PlotArea(area, &m_picture);
    m_nPoints = 0;
    return true;
}

long CChisPlotDialog::WindowProc(unsigned message, platform::WPARAM, platform::LPARAM) {
    if (message == platform::WM_PLOT_CHISQUARE) PlotPoint();
    return 0;
}

// May call paint twice, once for the picture and once for the test back end, so paint must not
// change any state. PlotPoint moves its members beforehand and captures plain coordinates.
void CChisPlotDialog::Draw(const std::function<void(platform::DeviceContext&)>& paint) {
    if (!m_picture.isNull()) {
        QPainter painter(&m_picture);
        platform::PainterBackend backend(painter);
        platform::DeviceContext dc(backend);
        dc.SetBkMode(platform::TRANSPARENT);
        paint(dc);
    }
    if (g_testBackend) {
        platform::DeviceContext dc(*g_testBackend);
        dc.SetBkMode(platform::TRANSPARENT);
        paint(dc);
    }
    if (QWidget* area = GetDlgItem(kPlotArea)) area->update();
}

void CChisPlotDialog::PlotPoint() {
    // Returns before counting, so the first nonzero value becomes the first point.
    if (dblChiSquare == 0.0) return;
    const QWidget* area = GetDlgItem(kPlotArea);
    const float chi = static_cast<float>(dblChiSquare);
    if (m_nPoints == 0) {
        // The first point: twelve steps fill the width, the first chi-square the height.
        const int width = area ? area->width() : 0;
        const int height = area ? area->height() : 0;
        m_fXStep = static_cast<float>(width) / 12.0f;
        // The test is on the float, since a tiny nonzero double can become 0 in the conversion and
        // would divide by zero.
        m_fYScale = chi != 0.0f ? static_cast<float>(height) / chi : 0.0f;
        m_fFirstChiSquare = chi;
        m_fX = 0.0f;
        m_fY = 0.0f;
        Draw([](platform::DeviceContext& dc) { dc.Ellipse(0, 0, 5, 5); });
    } else {
        const int x0 = Pixel(m_fX);
        const int y0 = Pixel(m_fY);
        m_fX += m_fXStep;
        // With a height of 160 and a first chi-square of 8 the scale is 20, so a value of 3 lands
        // at 20 * (8 - 3) = 100 pixels down. A value above the first gives a negative y, above the
        // area.
        m_fY = m_fYScale * (m_fFirstChiSquare - chi);
        const int x1 = Pixel(m_fX);
        const int y1 = Pixel(m_fY);
        Draw([=](platform::DeviceContext& dc) {
            dc.MoveTo(x0, y0);
            dc.Ellipse(x0, y0, x0 + 5, y0 + 5);
            dc.MoveTo(x0, y0);
            dc.LineTo(x1, y1);
        });
    }
    ++m_nPoints;
}
