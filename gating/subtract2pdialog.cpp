/*
 * Aligns the map of one two-parameter window (the positive) with that of another (the negative)
 * and subtracts the two into a new saved document. A button arms a choice, TakeSubtractPick takes
 * the next map click, and SetPositive or SetNegative hands the document to TakeSide, which opens
 * the alignments once both sides are there. Alignments and manual steps put the positive data back
 * to a baseline, apply the whole X scale and Y shift through the engine's saved blocks, and score
 * the result by chi-square against the negative. OnSubtractY writes the difference to a file and
 * opens it; Cancel restores the positive data, OK keeps them.
 */
#include "gating/subtract2pdialog.h"

#include <QMdiArea>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "gating/shift2pdialog.h"
#include "input/map2p.h"
#include "platform/displaytext.h"
#include "platform/messagebox.h"
#include "view/peak2p.h"
#include "view/rendernumbers.h"
#include "view/tarlonview.h"

// Armed by the Positive and Negative buttons and cleared by the pick that uses them. Both can be
// armed at once; TakeSubtractPick then serves the positive side first and leaves the negative
// armed for the following pick.
int g_bChoosePositive = 0;
int g_bChooseNegative = 0;
// Toggled by OnNewG0 and cleared whenever the dialog is created, released or destroyed, so no
// armed state outlives it.
int g_bNewG0Armed = 0;
// QPointers, because the user can close a picked window at any time: they turn null when the frame
// is destroyed instead of dangling.
QPointer<platform::CChildFrame> g_pPositive2PFrame;
QPointer<platform::CChildFrame> g_pNegative2PFrame;
// Window titles taken at the moment of the pick; TakeSide shows them beside the buttons.
char g_szPositiveName[260] = {};
char g_szNegativeName[260] = {};
// Kind of the last alignment: 1 chi-square X, 2 chi-square Y, 3 halve-peak X, 4 halve-peak Y.
// ManualStep reads it to go on with the same family of fit.
int g_nLastAlignKind = 0;
// The baseline of the trial shifts: ShowFit takes it and RestoreDocData goes back to it before
// each trial. It is renewed during a session, unlike g_OriginalPositive, which Cancel uses.
SubtractBackup g_SubtractBackup;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;
using D = CSubstract2P;

constexpr int kWidthDlu = 330;
constexpr int kHeightDlu = 262;

// Template 30750.
const platform::ControlSpec kTemplate[] = {
    {D::IDC_NEGATIVE, Ctl::Button, "Negative:", 8, 8, 44, 14},
    {D::IDC_NEGATIVE_NAME, Ctl::Static, "To be chosen", 56, 10, 108, 10},
    {D::IDC_POSITIVE, Ctl::Button, "Positive:", 168, 8, 44, 14},
    {D::IDC_POSITIVE_NAME, Ctl::Static, "To be chosen", 216, 10, 108, 10},
    {IDC_STATIC, Ctl::Group, "G0 Quick Stats", 4, 26, 322, 42},
    // Each value has room for "XMean=100.00" in the dialog font: three to a group would run
    // into each other, so the peak row stands under the two X values.
    {IDC_STATIC, Ctl::Group, "Negative", 8, 34, 150, 30},
    {D::IDC_NEG_XMEAN, Ctl::Static, "XMean=", 12, 42, 70, 10},
    {D::IDC_NEG_XSTD, Ctl::Static, "XStd=", 84, 42, 70, 10},
    {D::IDC_NEG_YPEAK, Ctl::Static, "Ypeak=", 12, 52, 70, 10},
    {IDC_STATIC, Ctl::Group, "Positive", 168, 34, 150, 30},
    {D::IDC_POS_XMEAN, Ctl::Static, "XMean=", 172, 42, 70, 10},
    {D::IDC_POS_XSTD, Ctl::Static, "XStd=", 244, 42, 70, 10},
    {D::IDC_POS_YPEAK, Ctl::Static, "Ypeak=", 172, 52, 70, 10},
    {D::IDC_NEW_G0, Ctl::Check, "New G0 (Chekc this button, then double click on the new G0 location)", 8, 72, 316, 10},
    {IDC_STATIC, Ctl::Group, "Alignment Methods:", 4, 86, 322, 46},
    {IDC_STATIC, Ctl::Static, "Auto G0 Chi Fit", 10, 96, 90, 10},
    {D::IDC_ALIGN_X, Ctl::Button, "Align X", 10, 110, 40, 14},
    {D::IDC_ALIGN_Y, Ctl::Button, "Align Y", 54, 110, 40, 14},
    {IDC_STATIC, Ctl::Static, "Manual G0 Chi Fit", 118, 96, 90, 10},
    {D::IDC_Y_SCROLL, Ctl::VScroll, "", 124, 106, 10, 22},
    {IDC_STATIC, Ctl::Static, "Y", 136, 112, 8, 10},
    {D::IDC_X_SCROLL, Ctl::HScroll, "", 150, 112, 40, 10},
    {IDC_STATIC, Ctl::Static, "X", 194, 112, 8, 10},
    {IDC_STATIC, Ctl::Static, "Auto Halve Peak Align", 226, 96, 96, 10},
    {D::IDC_HALVE_X, Ctl::Button, "Align X", 226, 110, 40, 14},
    {D::IDC_HALVE_Y, Ctl::Button, "Align Y", 270, 110, 40, 14},
    {IDC_STATIC, Ctl::Group, "Alignment Statistic:", 4, 136, 322, 100},
    {IDC_STATIC, Ctl::Group, "X Alignment", 8, 144, 154, 88},
    {D::IDC_X_PICTURE, Ctl::Frame, "", 12, 154, 70, 74},
    {IDC_STATIC, Ctl::Static, "Last Best Fit", 86, 154, 72, 10},
    {D::IDC_BEST_X_SHIFT, Ctl::Static, "X Shift=", 86, 166, 72, 10},
    {D::IDC_BEST_X_CHIS, Ctl::Static, "X Chis=", 86, 178, 72, 10},
    {IDC_STATIC, Ctl::Static, "Current Fit", 86, 194, 72, 10},
    {D::IDC_X_SHIFT, Ctl::Static, "X Shift=", 86, 206, 72, 10},
    {D::IDC_X_CHIS, Ctl::Static, "X Chis=", 86, 218, 72, 10},
    {IDC_STATIC, Ctl::Group, "Y Alignment", 168, 144, 154, 88},
    {D::IDC_Y_PICTURE, Ctl::Frame, "", 172, 154, 70, 74},
    {IDC_STATIC, Ctl::Static, "Last Best Fit", 246, 154, 72, 10},
    {D::IDC_BEST_Y_SHIFT, Ctl::Static, "Y Shift=", 246, 166, 72, 10},
    {D::IDC_BEST_Y_CHIS, Ctl::Static, "Y Chis=", 246, 178, 72, 10},
    {IDC_STATIC, Ctl::Static, "Current Fit", 246, 194, 72, 10},
    {D::IDC_Y_SHIFT, Ctl::Static, "Y Shift=", 246, 206, 72, 10},
    {D::IDC_Y_CHIS, Ctl::Static, "Y Chis=", 246, 218, 72, 10},
    {D::IDC_SUBTRACT_Y, Ctl::Button, "Subtract Y", 8, 242, 60, 14},
    {platform::IDOK, Ctl::Button, "OK", 206, 242, 50, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 270, 242, 50, 14},
};

// These need both sides, so they are switched as one group: off at the start and when a side's
// document goes away, on from EnableAlignment.
constexpr int kAlignmentButtons[] = {D::IDC_ALIGN_X, D::IDC_ALIGN_Y, D::IDC_SUBTRACT_Y, D::IDC_HALVE_X, D::IDC_HALVE_Y};

QString Format(const char* format, double value) { return QString::fromLatin1(render::Cell(format, value).c_str()); }

// The usable size of the document's own map. The two sides may differ in size, so each curve and
// band asks for its own document's.
int MapSize(const CTarlonDoc* doc) { return map2p::UsableSize(doc->m_pHistData->Hist2DSize); }

// A picture control's painting: the frame's white background, then the curves.
class CurvePicture : public QWidget {
public:
    explicit CurvePicture(QWidget* parent) : QWidget(parent) {}
    // Called with the painter and the picture's width and height; while it is empty only the white
    // background is drawn.
    std::function<void(QPainter&, int, int)> paint;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (paint) paint(p, width(), height());
    }
};

// The picture is a child of the control's frame, so Qt deletes it with the frame. It needs the
// explicit show() because a child added to an already visible widget stays hidden. Returns null
// when the control does not exist.
QWidget* PictureIn(QWidget* frame, std::function<void(QPainter&, int, int)> paint) {
    if (frame == nullptr) return nullptr;
    auto* picture = new CurvePicture(frame);
    picture->setGeometry(0, 0, frame->width(), frame->height());
    picture->paint = std::move(paint);
    picture->show();
    return picture;
}

// The positive document's own data as they were when it was chosen: Cancel goes back to them
// whatever the alignments kept in between.
SubtractBackup g_OriginalPositive;
// The document g_OriginalPositive belongs to, or null when the backup belongs to none. It must be
// cleared when that document closes, or a later PutBack would write into a deleted object.
CTarlonDoc* g_pOriginalPositiveDoc = nullptr;

// Copies the whole histogram block by value along with G0 and the peak, so later shifts of the
// document cannot reach the backup. PutBack writes back the same set: a field added to one has to
// be added to the other.
void Keep(CTarlonDoc* doc, SubtractBackup& b) {
    b.hist = *doc->m_pHistData;
    b.g0 = G0Of(*doc);
    b.peakX = doc->m_f2PPeakX;
    b.peakY = doc->m_f2PPeakY;
}

// The map, G0 and peak all go back before the scales and region statistics are renewed, since
// those are worked out from them.
void PutBack(CTarlonDoc* doc, const SubtractBackup& b) {
    *doc->m_pHistData = b.hist;
    SetG0(*doc, b.g0);
    doc->m_f2PPeakX = b.peakX;
    doc->m_f2PPeakY = b.peakY;
    doc->UpdateScales(true);
    // The region statistics were made on the shifted data.
    RefreshRegion2PStats(doc);
}

// A document whose G0 was never located starts from the peak of its map.
void EnsureG0(CTarlonDoc* doc) {
    // A mean above 0 marks a G0 that was located. Otherwise the map's densest cell is set as the
    // starting point first, and Locate2PPeak then searches from it.
    if (doc->m_fG0XMean > 0.0f) return;
    StartG0AtMapPeak(doc);
    Locate2PPeak(doc);
}

constexpr const char* kSameWindowAsNegative =
    "This window is already the negative side.\nClick another two-parameter window as the positive side.";
constexpr const char* kSameWindowAsPositive =
    "This window is already the positive side.\nClick another two-parameter window as the negative side.";
constexpr const char* kNoYBand =
    "Align Y found no counts in the G0 band of both windows (rows 3 up to each window's Y peak + 10).\n"
    "Nothing was changed. Set the G0 of each window with New G0 and try again.";
constexpr const char* kNoHalvePeak =
    "The halve-peak search found no place to try between the two G0 peaks.\n"
    "Nothing was changed. Set the G0 of each window with New G0 and try again.";

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Subtract 2P", [] { return std::span<const platform::ControlSpec>(kTemplate); }, kWidthDlu, kHeightDlu}};

}  // namespace

// Returns true when the click was used up as a pick, which includes the refused click on the other
// side's window. Returns false when nothing is armed or the window has no two-parameter map; an
// armed choice then stays armed.
bool TakeSubtractPick(CTarlonDoc* doc) {
    if ((!g_bChoosePositive && !g_bChooseNegative) || doc == nullptr || !IsTwoParameterWindow(doc->m_nMode)) return false;
    CTarlonApp& app = TarlonApp();
    // A map minus itself is empty: one window cannot be both sides. The choice stays armed for
    // the click in the other window.
    const QPointer<platform::CChildFrame>& other = g_bChoosePositive ? g_pNegative2PFrame : g_pPositive2PFrame;
    // The null test matters: with the other side not chosen yet, a document without a frame would
    // otherwise compare equal to it.
    if (other != nullptr && other == doc->m_pChildFrame) {
        platform::ShowMessage(g_bChoosePositive ? kSameWindowAsNegative : kSameWindowAsPositive, "Subtract 2P",
                              kMsgOk | kMsgIconExclamation);
        return true;
    }
    if (g_bChoosePositive) {
        // The flag, frame and name are settled before the application is called, because
        // SetPositive finds its document through the frame and TakeSide shows the name.
        g_bChoosePositive = 0;
        g_pPositive2PFrame = doc->m_pChildFrame;
        TextCopy(g_szPositiveName, doc->GetTitle());
        app.SetSubtractPositive();
    } else {
        g_bChooseNegative = 0;
        g_pNegative2PFrame = doc->m_pChildFrame;
        TextCopy(g_szNegativeName, doc->GetTitle());
        app.SetSubtractNegative();
    }
    // The click activated the map's window: the dialog that asked for the pick comes back to the
    // front for the next step.
    if (app.m_pSubtract2P != nullptr && app.m_pSubtract2P->HasWindow()) app.m_pSubtract2P->BringToFront();
    return true;
}

// Writes the difference into cHistData_Saved and leaves both documents alone. Fields of the block
// not set here keep what was there, so the caller loads the positive's blocks first, as
// OnSubtractY does.
void Subtract2PData(CTarlonDoc* positive, CTarlonDoc* negative) {
    if (positive == nullptr || negative == nullptr) return;
    HistData& hd = cHistData_Saved;
    map2p::SubtractMaps(positive->m_pHistData->Histogram2D, MapSize(positive), negative->m_pHistData->Histogram2D,
                        MapSize(negative), hd.Histogram2D);
    const map2p::MapSummary s = map2p::SummarizeMap(hd.Histogram2D);
    // The interior total leaves out row 0 and column 0, while the peak is taken over the whole
    // map.
    int64_t interior = 0;
    uint16_t peak = 0;
    for (int y = 0; y < map2p::kMapSize; ++y)
        for (int x = 0; x < map2p::kMapSize; ++x) {
            const uint16_t v = hd.Histogram2D[map2p::Cell(x, y)];
            if (x >= 1 && y >= 1) interior += v;
            peak = std::max(peak, v);
        }
    hd.TotalEvents = hd.HistTotal = s.total;
    // Summed in 64 bits and capped at INT32_MAX, so the 32-bit field cannot wrap to a negative
    // total.
    hd.Interior2DTotal = static_cast<int32_t>(std::min<int64_t>(interior, INT32_MAX));
    // Both peak counts start from 0: the result's peak is its own, never the positive's.
    // A 16-bit count kept in the block's shorts, bit for bit.
    hd.Peak2DCount = static_cast<int16_t>(peak);
    // A peak of 40000, for example, is stored as -25536 and reads as 40000 again once cast back to
    // uint16_t.
    hd.Interior2DPeak = static_cast<int16_t>(peak);
    hd.Peak2DX = s.peakX;
    hd.Peak2DY = s.peakY;
}

CSubstract2P::CSubstract2P(QWidget* parent) : CTableDialog(parent) {}

// The picks and frames are globals that outlive the dialog, so they are reset here even when
// neither OK nor Cancel ran.
CSubstract2P::~CSubstract2P() {
    // Nothing may pick into a dialog that is gone.
    g_bChoosePositive = g_bChooseNegative = g_bNewG0Armed = 0;
    g_pPositive2PFrame = g_pNegative2PFrame = nullptr;
    g_pOriginalPositiveDoc = nullptr;
    // Only this dialog's own registration is removed; a newer dialog that has taken the place
    // keeps it.
    if (TarlonApp().m_pSubtract2P == this) TarlonApp().m_pSubtract2P = nullptr;
    Hide2PReferenceMarks();
}

// Resets the session before the window exists, so that nothing set up or painted during creation
// sees documents or factors of an earlier run.
bool CSubstract2P::CreateModeless() {
    g_bNewG0Armed = 0;
    // 0 stands for a halve-peak search that has not run yet; HalvePeakAlign stores its result
    // here.
    m_dHalveXDone = m_dHalveYDone = 0;
    // Mode 0 means no fit: both pictures stay blank and ManualStep does nothing.
    m_nFitMode = 0;
    m_pPositiveDoc = m_pNegativeDoc = nullptr;
    g_pOriginalPositiveDoc = nullptr;
    m_fXScale = 1.0f;
    m_fYShift = 0.0f;
    // The alignment is judged by the G0 band and the peak rows drawn over the maps.
    Show2PReferenceMarks(nullptr);
    return CreateWindowFromTable(kTemplate, "Subtract 2P", kWidthDlu, kHeightDlu);
}

bool CSubstract2P::OnInitDialog() {
    for (int id : kAlignmentButtons) EnableDlgItem(id, false);
    CheckDlgButton(IDC_NEW_G0, false);
    // The pictures are made once; a repeated initialisation would otherwise stack a second pair
    // over the first.
    if (m_pXPicture == nullptr) {
        m_pXPicture = PictureIn(GetDlgItem(IDC_X_PICTURE), [this](QPainter& p, int w, int h) {
            // Modes 1 and 3 are the two X fits. In the other modes this picture shows only its
            // white background.
            if (m_nFitMode != 1 && m_nFitMode != 3) return;
            QPoint top;
            const std::vector<QPoint> neg = XCurve(m_pNegativeDoc, w, h, &top);
            p.setPen(QPen(Qt::darkGreen, 0, Qt::DashLine));
            if (neg.size() > 1) p.drawPolyline(neg.data(), static_cast<int>(neg.size()));
            // XCurve can return early with an empty curve and leave top unset, so the marker line
            // at the G0 mean is drawn only when there are points.
            if (!neg.empty()) p.drawLine(QPoint(top.x(), h), top);
            const std::vector<QPoint> pos = XCurve(m_pPositiveDoc, w, h);
            p.setPen(QPen(Qt::red, 0, Qt::DashLine));
            if (pos.size() > 1) p.drawPolyline(pos.data(), static_cast<int>(pos.size()));
        });
        m_pYPicture = PictureIn(GetDlgItem(IDC_Y_PICTURE), [this](QPainter& p, int w, int h) {
            // Modes 2 and 4 are the two Y fits, so only one of the two pictures carries curves at
            // a time.
            if (m_nFitMode != 2 && m_nFitMode != 4) return;
            const std::vector<QPoint> neg = YCurve(m_pNegativeDoc, w, h);
            p.setPen(QPen(Qt::darkGreen, 0, Qt::DashLine));
            if (neg.size() > 1) p.drawPolyline(neg.data(), static_cast<int>(neg.size()));
            for (const QPoint& pt : neg) p.drawEllipse(pt, 2, 2);
            const std::vector<QPoint> pos = YCurve(m_pPositiveDoc, w, h);
            p.setPen(QPen(Qt::red, 0, Qt::DashLine));
            if (pos.size() > 1) p.drawPolyline(pos.data(), static_cast<int>(pos.size()));
        });
    }
    return true;
}

// Gives the X marginal within one standard deviation of the G0 mean as picture points, scaled so
// that the marginal's maximum reaches the top edge. markerTop, if given, receives the point at the
// mean's channel.
std::vector<QPoint> CSubstract2P::XCurve(CTarlonDoc* doc, int w, int h, QPoint* markerTop) const {
    std::vector<QPoint> pts;
    // Written as a negated comparison so that a NaN maximum is refused along with 0 and negatives,
    // before it is divided by.
    if (doc == nullptr || !(doc->m_fMarginalXMax > 0.0f)) return pts;
    const double sx = static_cast<double>(w) / MapSize(doc);
    const double sy = h / static_cast<double>(doc->m_fMarginalXMax);
    const double mean = doc->m_fG0XMean, sd = doc->m_fG0XSD;
    // Converting a NaN or an infinity to int is undefined, so such a G0 yields no curve.
    if (!std::isfinite(mean) || !std::isfinite(sd)) return pts;
    const auto at = [&](int i) {
        return QPoint(static_cast<int>(std::trunc(std::trunc(mean) - sd + i * sx)),
                      static_cast<int>(std::trunc(h - sy * doc->m_dMarginalX[i])));
    };
    // The inner clamp keeps the value convertible to int, the outer one makes it a valid index.
    // With a mean of 20.6 and a deviation of 4 the curve starts at channel 16 and, since i must
    // stay below 24.6, ends at 24.
    const int first = std::clamp(static_cast<int>(std::clamp(mean - sd, -1.0, 200.0)), 0, map2p::kMapSize - 1);
    for (int i = first; i < map2p::kMapSize && i < mean + sd; ++i) pts.push_back(at(i));
    if (markerTop != nullptr) *markerTop = at(std::clamp(static_cast<int>(std::clamp(mean, 0.0, 127.0)), 0, 127));
    return pts;
}

// Gives the Y marginal over the rows that OnAlignY compares, with the marginal's maximum at the
// top edge. Empty when there is no document or no positive maximum.
std::vector<QPoint> CSubstract2P::YCurve(CTarlonDoc* doc, int w, int h) const {
    std::vector<QPoint> pts;
    if (doc == nullptr || !(doc->m_fMarginalYMax > 0.0f)) return pts;
    const double sx = static_cast<double>(w) / MapSize(doc);
    const double sy = h / static_cast<double>(doc->m_fMarginalYMax);
    // Starts at row 3 and stops short of the peak plus 10: a peak at 40 gives rows 3 to 49.
    for (int j = 3; j < map2p::kMapSize && j < doc->m_f2PPeakY + 10; ++j) {
        pts.emplace_back(static_cast<int>(std::trunc(j * sx + 3)), static_cast<int>(std::trunc(h - sy * doc->m_dMarginalY[j])));
    }
    return pts;
}

// Only schedules the repaint. The painters read the documents' marginals when they run, so a
// change of data needs no more than this call.
void CSubstract2P::UpdatePictures() {
    if (m_pXPicture) m_pXPicture->update();
    if (m_pYPicture) m_pYPicture->update();
}

// ---------------------------------------------------------------------------------------------
// Choosing the documents
// ---------------------------------------------------------------------------------------------

void CSubstract2P::OnPositive() { g_bChoosePositive = 1; }

// Only arms the choice; the document arrives later, when a map window is clicked and
// TakeSubtractPick runs.
void CSubstract2P::OnNegative() { g_bChooseNegative = 1; }

// Takes the document of the picked frame as the side to be shifted. Returns null and changes
// nothing when the frame has no open document.
CTarlonDoc* CSubstract2P::SetPositive() {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = app.OpenFrameDocument(g_pPositive2PFrame);
    if (doc == nullptr) return nullptr;
    // A positive side chosen before goes back to its own data.
    if (g_pOriginalPositiveDoc != nullptr && g_pOriginalPositiveDoc != doc) {
        PutBack(g_pOriginalPositiveDoc, g_OriginalPositive);
        g_pOriginalPositiveDoc->m_bSubtractSelected = 0;
    }
    // Picking the same window again keeps the first backup. A new one would record data that are
    // already shifted, and Cancel could no longer undo the alignments.
    if (g_pOriginalPositiveDoc != doc) {
        // G0 is located before the backup is taken, so that a restore brings back a usable G0 and
        // not a mean of 0.
        EnsureG0(doc);
        Keep(doc, g_OriginalPositive);
        g_pOriginalPositiveDoc = doc;
    }
    // The Y line follows the side that is shifted.
    Show2PReferenceMarks(doc);
    TakeSide(doc, true);
    return doc;
}

// No backup is needed on this side: the alignments shift the positive document and only read the
// negative.
CTarlonDoc* CSubstract2P::SetNegative() {
    CTarlonDoc* doc = TarlonApp().OpenFrameDocument(g_pNegative2PFrame);
    if (doc == nullptr) return nullptr;
    EnsureG0(doc);
    TakeSide(doc, false);
    return doc;
}

// Common end of both picks. The order of choosing does not matter: whichever side comes second
// finds the other pointer set and enables the alignments.
void CSubstract2P::TakeSide(CTarlonDoc* doc, bool positive) {
    (positive ? m_pPositiveDoc : m_pNegativeDoc) = doc;
    // Stays set while the document takes part in the subtraction; ReleaseDocs clears it.
    doc->m_bSubtractSelected = 1;
    SetDlgItemText(positive ? IDC_POSITIVE_NAME : IDC_NEGATIVE_NAME,
                   platform::DisplayText(positive ? g_szPositiveName : g_szNegativeName));
    ShowG0Stats(positive ? 2 : 1);
    // The second side shows both and opens the alignments.
    if ((positive ? m_pNegativeDoc : m_pPositiveDoc) != nullptr) {
        ShowG0Stats(positive ? 1 : 2);
        EnableAlignment();
    }
}

// 2 shows the positive side, any other value the negative. A side not chosen yet leaves its texts
// as they are.
void CSubstract2P::ShowG0Stats(int which) {
    CTarlonDoc* doc = which == 2 ? m_pPositiveDoc : m_pNegativeDoc;
    if (doc == nullptr) return;
    if (which == 2) SetDlgItemText(IDC_POSITIVE_NAME, platform::DisplayText(g_szPositiveName));
    SetDlgItemText(which == 2 ? IDC_POS_XMEAN : IDC_NEG_XMEAN, Format("XMean=%.2f", doc->m_fG0XMean));
    SetDlgItemText(which == 2 ? IDC_POS_XSTD : IDC_NEG_XSTD, Format("XSTD=%.2f", doc->m_fG0XSD));
    SetDlgItemText(which == 2 ? IDC_POS_YPEAK : IDC_NEG_YPEAK, Format("Ypeak=%.2f", doc->m_f2PPeakY));
}

void CSubstract2P::EnableAlignment() {
    // A New G0 set before both sides are chosen leaves the buttons off: they would do nothing.
    if (m_pPositiveDoc == nullptr || m_pNegativeDoc == nullptr) return;
    for (int id : kAlignmentButtons) EnableDlgItem(id, true);
    ShowXFit();
    ShowYFit();
}

void CSubstract2P::RedrawFits(CTarlonDoc*) {
    ShowXFit();
    ShowYFit();
    UpdatePictures();
}

// Writes the Current Fit texts of one axis; with best set, the same numbers also go to Last Best
// Fit.
void CSubstract2P::SetChiTexts(bool x, double chi, float value, bool best) {
    const QString chiText = Format("Chis=%.2f", chi);
    SetDlgItemText(x ? IDC_X_CHIS : IDC_Y_CHIS, chiText);
    SetDlgItemText(x ? IDC_X_SHIFT : IDC_Y_SHIFT, Format("%.4f", value));
    if (best) {
        SetDlgItemText(x ? IDC_BEST_X_CHIS : IDC_BEST_Y_CHIS, chiText);
        SetDlgItemText(x ? IDC_BEST_X_SHIFT : IDC_BEST_Y_SHIFT, Format("Shift= %.4f", value));
    }
}

// Starts the fit of one axis afresh: the data as they stand become the baseline, and their
// chi-square becomes the first best, which a trial has to beat.
void CSubstract2P::ShowFit(bool x) {
    if (m_pPositiveDoc == nullptr || m_pNegativeDoc == nullptr) return;
    m_nFitMode = x ? 1 : 2;
    g_nLastAlignKind = m_nFitMode;
    float& value = x ? m_fXScale : m_fYShift;
    // Back to neutral, because a shift already in the data is now part of the baseline; a factor
    // carried over would be applied a second time.
    value = x ? 1.0f : 0.0f;
    double& chis = x ? m_dXChis : m_dYChis;
    chis = map2p::HistChiSquare(1, MapSize(m_pPositiveDoc) - 1, x ? m_pPositiveDoc->m_dMarginalX : m_pPositiveDoc->m_dMarginalY,
                                x ? m_pNegativeDoc->m_dMarginalX : m_pNegativeDoc->m_dMarginalY);
    // The alignments start from the positive data as they are now.
    SaveDocData(m_pPositiveDoc);
    SetChiTexts(x, chis, value, true);
    (x ? m_dBestXScale : m_dBestYShift) = value;
    (x ? m_dBestXChis : m_dBestYChis) = chis;
    UpdatePictures();
}

// ---------------------------------------------------------------------------------------------
// Trial shifts
// ---------------------------------------------------------------------------------------------

void CSubstract2P::SaveDocData(CTarlonDoc* doc) {
    // There is one slot, with no note of its document, so a restore must name the document that
    // was saved last. Here that is the positive side both times.
    if (doc != nullptr) Keep(doc, g_SubtractBackup);
}

void CSubstract2P::RestoreDocData(CTarlonDoc* doc) {
    if (doc != nullptr) PutBack(doc, g_SubtractBackup);
}

// One trial: shifts doc, refreshes it, and scores it against other, which is only read. The
// factors act on doc's present data, so the caller restores the baseline first or the shifts add
// up. A missing document or unknown kind does nothing.
void CSubstract2P::Shift2PDoc(int kind, CTarlonDoc* doc, CTarlonDoc* other, float xScale, float yShift) {
    if (doc == nullptr || other == nullptr || kind < 1 || kind > 4) return;
    // The shift works through the saved block: the map goes in here, and Refresh2PDocument copies
    // the shifted block back into the document and finds its peak again.
    cHistData_Saved = *doc->m_pHistData;
    TarlonApp().Shift2PData(xScale, yShift, doc);
    Refresh2PDocument(doc);
    const bool x = kind == 1 || kind == 3;
    // The chi-square fits compare up to the end of the map. The halve-peak fits stop at a peak: X
    // at the negative's, Y at the higher of the two, so Y peaks at 30 and 42 give a last channel
    // of 42. This is read after the refresh, so doc's peak is the shifted one.
    int last = MapSize(doc) - 1;
    if (kind == 3) last = static_cast<int>(std::clamp(other->m_f2PPeakX, 0.0f, 127.0f));
    if (kind == 4) last = static_cast<int>(std::clamp(std::max(doc->m_f2PPeakY, other->m_f2PPeakY), 0.0f, 127.0f));
    double& chis = x ? m_dXChis : m_dYChis;
    chis = map2p::HistChiSquare(1, last, x ? doc->m_dMarginalX : doc->m_dMarginalY, x ? other->m_dMarginalX : other->m_dMarginalY);
    double& bestChis = x ? m_dBestXChis : m_dBestYChis;
    const float value = x ? xScale : yShift;
    // The comparison is strict: a trial that only equals the best leaves the earlier value in
    // place, and so does a NaN chi-square.
    const bool best = bestChis > chis;
    if (best) {
        bestChis = chis;
        (x ? m_dBestXScale : m_dBestYShift) = value;
    }
    SetChiTexts(x, chis, value, best);
    UpdatePictures();
}

// Scales X so that the positive's G0 mean falls on the negative's: means of 10 and 12 give a scale
// of 12 / 10 = 1.2.
void CSubstract2P::OnAlignX() {
    if (m_pPositiveDoc == nullptr || m_pNegativeDoc == nullptr) return;
    // Must come before the means are read: the ratio has to be that of the baseline, not of data
    // an earlier trial has already stretched.
    RestoreDocData(m_pPositiveDoc);
    m_nFitMode = 1;
    g_nLastAlignKind = 1;
    // Means of 0 (no G0 found) give no ratio: the scale stays.
    if (m_pPositiveDoc->m_fG0XMean > 0.0f && m_pNegativeDoc->m_fG0XMean > 0.0f)
        m_fXScale = std::max(m_pNegativeDoc->m_fG0XMean / m_pPositiveDoc->m_fG0XMean, kMinSubtractScaleX);
    // Both factors go in, since the restore undid the Y shift as well as the X scale.
    Shift2PDoc(1, m_pPositiveDoc, m_pNegativeDoc, m_fXScale, m_fYShift);
}

// Sums each map's G0 column band row by row and derives the Y shift from the two profiles. If
// either band is empty, the positive data go back to their state before the call.
void CSubstract2P::OnAlignY() {
    if (m_pPositiveDoc == nullptr || m_pNegativeDoc == nullptr) return;
    // What the positive data are now, for a search that finds nothing.
    SubtractBackup before;
    Keep(m_pPositiveDoc, before);
    RestoreDocData(m_pPositiveDoc);
    m_nFitMode = 2;
    g_nLastAlignKind = 2;
    // Each document's rows near its G0 column band.
    const auto band = [](CTarlonDoc* doc, float* out) {
        std::fill(out, out + map2p::kMapSize, 0.0f);
        const int size = MapSize(doc);
        const double mean = doc->m_fG0XMean, sd = doc->m_fG0XSD;
        const double yEnd = std::min<double>(doc->m_f2PPeakY + 10.0, size);
        // The band is the mean plus or minus 1.5 deviations, never including column 0. A mean of
        // 10 and a deviation of 2 give columns 7 to 12, as xEnd = 13 is not included.
        const int x0 = static_cast<int>(std::clamp(std::max(1.0, mean - 1.5 * sd), 0.0, 128.0));
        const double xEnd = std::min(mean + 1.5 * sd, static_cast<double>(size));
        for (int y = 3; y < yEnd && y < map2p::kMapSize; ++y)
            for (int x = x0; x < xEnd && x < map2p::kMapSize; ++x)
                out[y] += static_cast<float>(doc->m_pHistData->Histogram2D[map2p::Cell(x, y)]);
    };
    float negative[map2p::kMapSize], positive[map2p::kMapSize];
    band(m_pNegativeDoc, negative);
    band(m_pPositiveDoc, positive);
    const auto empty = [](const float* v) { return std::all_of(v, v + map2p::kMapSize, [](float c) { return c <= 0.0f; }); };
    if (empty(negative) || empty(positive)) {
        // No band to compare: a shift of 0 would be a made-up result. The data stay as they were.
        PutBack(m_pPositiveDoc, before);
        platform::ShowMessage(kNoYBand, "Subtract 2P", kMsgOk | kMsgIconExclamation);
        return;
    }
    // Takes the place of the earlier shift instead of adding to it, because the positive data are
    // back at the baseline.
    m_fYShift = map2p::ScaleProjectionToTotal(negative, positive);
    Shift2PDoc(2, m_pPositiveDoc, m_pNegativeDoc, m_fXScale, m_fYShift);
}

// The first call tries the candidate places and stores the best value; later calls find it in done
// and apply it without searching again.
void CSubstract2P::HalvePeakAlign(bool x) {
    if (m_pPositiveDoc == nullptr || m_pNegativeDoc == nullptr) return;
    float& value = x ? m_fXScale : m_fYShift;
    double& done = x ? m_dHalveXDone : m_dHalveYDone;
    if (done == 0) {
        const float a = x ? m_pPositiveDoc->m_f2PPeakX : m_pPositiveDoc->m_f2PPeakY;
        const float b = x ? m_pNegativeDoc->m_f2PPeakX : m_pNegativeDoc->m_f2PPeakY;
        // The distance between the peaks sets the search range. For X, peaks at 30 and 40 try
        // places 30 to 50, scales from 1.33 down to 0.8. For Y the same peaks reach three
        // distances out, 1 to 70 after the lower limit, shifts from 39 down to -30.
        const float d = std::fabs(b - a);
        // Every candidate place i of the positive peak is brought onto the negative peak: X by
        // the scale b / i, Y (shifted, not scaled) by b - i channels.
        const int from = std::max(static_cast<int>(x ? std::min(a, b) : std::min(a, b) - 3 * d), 1);
        // The lower limit of 1 keeps b / i from dividing by zero; the upper one keeps the places
        // within the negative's map.
        const int to = std::min(static_cast<int>(x ? d + std::max(a, b) : 3 * d + std::max(a, b)), MapSize(m_pNegativeDoc));
        if (from > to || a <= 0.0f || b <= 0.0f) {
            // No peak on one side (or none between them): nothing to try, nothing changes.
            platform::ShowMessage(kNoHalvePeak, "Subtract 2P", kMsgOk | kMsgIconExclamation);
            return;
        }
        m_nFitMode = x ? 3 : 4;
        g_nLastAlignKind = m_nFitMode;
        for (int i = from; i <= to; ++i) {
            // Each candidate starts from the same baseline; without this the scales would multiply
            // and the shifts add up from one trial to the next.
            RestoreDocData(m_pPositiveDoc);
            value = x ? std::max(b / static_cast<float>(i), kMinSubtractScaleX) : b - static_cast<float>(i);
            Shift2PDoc(m_nFitMode, m_pPositiveDoc, m_pNegativeDoc, m_fXScale, m_fYShift);
        }
        // Shift2PDoc has tracked the best along the way. If no candidate beat the chi-square
        // already on record, the value recorded with it is used.
        done = x ? m_dBestXScale : m_dBestYShift;
    }
    m_nFitMode = x ? 3 : 4;
    g_nLastAlignKind = m_nFitMode;
    // After a search the data hold the last candidate tried, not the best, so the baseline comes
    // back before the chosen value is applied.
    RestoreDocData(m_pPositiveDoc);
    value = static_cast<float>(done);
    Shift2PDoc(m_nFitMode, m_pPositiveDoc, m_pNegativeDoc, m_fXScale, m_fYShift);
}

// Moves one factor by one step and applies the total to the baseline: from an X scale of 1.2, a
// step up applies 1.205 to the unshifted data. Y moves by one channel.
void CSubstract2P::ManualStep(bool x, bool up) {
    if (m_nFitMode < 1 || m_nFitMode > 4 || m_pPositiveDoc == nullptr) return;
    // The kind of the last alignment (chi-square or halve peak) goes on with the manual steps.
    const bool halve = g_nLastAlignKind == 3 || g_nLastAlignKind == 4;
    // The axis follows the scroll bar and the kind of fit follows the last alignment, so a Y step
    // after a halve-peak X alignment runs as kind 4.
    m_nFitMode = x ? (halve ? 3 : 1) : (halve ? 4 : 2);
    RestoreDocData(m_pPositiveDoc);
    if (x) m_fXScale = std::max(m_fXScale + (up ? 0.005f : -0.005f), kMinSubtractScaleX);
    else m_fYShift += up ? 1.0f : -1.0f;
    Shift2PDoc(m_nFitMode, m_pPositiveDoc, m_pNegativeDoc, m_fXScale, m_fYShift);
}

// Only the arrow buttons of the bar count; dragging and paging are ignored. Up raises the Y shift.
void CSubstract2P::OnVScroll(int id, int code) {
    if (id == IDC_Y_SCROLL && (code == platform::SB_LINEUP || code == platform::SB_LINEDOWN))
        ManualStep(false, code == platform::SB_LINEUP);
}

// As for Y: only the arrows count, and right raises the X scale.
void CSubstract2P::OnHScroll(int id, int code) {
    if (id == IDC_X_SCROLL && (code == platform::SB_LINELEFT || code == platform::SB_LINERIGHT))
        ManualStep(true, code == platform::SB_LINERIGHT);
}

// The flag holds the state and the check box is set from it, so the two cannot drift apart.
void CSubstract2P::OnNewG0() {
    g_bNewG0Armed = g_bNewG0Armed ? 0 : 1;
    CheckDlgButton(IDC_NEW_G0, g_bNewG0Armed != 0);
}

// ---------------------------------------------------------------------------------------------
// The result
// ---------------------------------------------------------------------------------------------

void CSubstract2P::OnSubtractY() {
    CTarlonDoc* pos = m_pPositiveDoc;
    CTarlonDoc* neg = m_pNegativeDoc;
    CTarlonApp& app = TarlonApp();
    if (pos == nullptr || neg == nullptr || app.m_pMainWnd == nullptr) return;
    // The result is the positive document with the subtracted map: its blocks go into the saved
    // blocks, and while their data mode is 'S' the document file takes the map and the name from
    // there.
    pos->RestoreCoreState();
    // Has to follow RestoreCoreState, which fills the saved blocks from the positive document, and
    // to precede the save, which reads the mode.
    cDataFileInfo_Saved.DataMode = 'S';
    const std::string title = std::string(TextView(pos->m_pDataFileInfo->DataFileShortName)) + "-" +
                              std::string(TextView(neg->m_pDataFileInfo->DataFileShortName));
    TextCopy(cDataFileInfo_Saved.DataFileTitle, title);
    // Reads the documents' own maps and writes the saved block, so the positive's map, shifted as
    // it now stands, is not altered by its own subtraction.
    Subtract2PData(pos, neg);
    const std::string path = pos->SaveAsNamed(title);
    // The saved blocks are the positive's own again at once: no other document is ever written
    // or drawn with the result's map.
    pos->RestoreCoreState();
    if (path.empty()) return;  // cancelled, or the write failed and said why

    // The file written is the result: it opens as a document of its own, as any saved analysis.
    const int asked = g_bCloseAllPrevAsked;
    g_bCloseAllPrevAsked = 1;  // opening it must never offer to close the two windows in use
    app.OnFileNew();
    CTarlonDoc* result = app.ActiveDocument();
    // If no new document was made, the active one may still be a side of this subtraction; opening
    // the file into it would replace its data.
    const bool opened = result != nullptr && result != pos && result != neg && result->OnOpenDocument(path);
    g_bCloseAllPrevAsked = asked;
    platform::CChildFrame* frame = app.m_pMainWnd->MDIGetActive();
    if (!opened) {
        // The document said why; its empty window goes.
        if (result != nullptr && result != pos && result != neg && frame != nullptr) {
            // Marked unmodified first, so that the close has no changes to ask about.
            result->SetModifiedFlag(false);
            frame->close();
        }
        return;
    }
    // Remembered so that Cancel can close it. The entry turns null by itself if the user closes
    // the window earlier.
    m_results.emplace_back(frame);
    app.OnWindowTileVert();
    raise();
}

// Lets go of both sides without restoring data. Cancel therefore has to put the positive back
// before calling it; after OK the positive keeps its alignment.
void CSubstract2P::ReleaseDocs() {
    for (CTarlonDoc* doc : {m_pPositiveDoc, m_pNegativeDoc}) {
        if (doc == nullptr) continue;
        doc->m_bSubtractSelected = 0;
        doc->UpdateScales(false);
    }
    m_pPositiveDoc = m_pNegativeDoc = nullptr;
    g_pOriginalPositiveDoc = nullptr;
    g_pPositive2PFrame = g_pNegative2PFrame = nullptr;
    g_bNewG0Armed = 0;
    g_bChoosePositive = g_bChooseNegative = 0;
    Hide2PReferenceMarks();
}

// Drops each pointer to a document that is going away, so that no painter, trial or Cancel reaches
// it afterwards.
void CSubstract2P::ForgetDocument(CTarlonDoc* doc) {
    if (doc == nullptr) return;
    // Done before the early return, as the backup's owner is tracked apart from the two sides.
    if (doc == g_pOriginalPositiveDoc) g_pOriginalPositiveDoc = nullptr;
    if (doc != m_pPositiveDoc && doc != m_pNegativeDoc) return;
    if (doc == m_pPositiveDoc) {
        m_pPositiveDoc = nullptr;
        g_pPositive2PFrame = nullptr;
        SetDlgItemText(IDC_POSITIVE_NAME, QStringLiteral("To be chosen"));
    }
    if (doc == m_pNegativeDoc) {
        m_pNegativeDoc = nullptr;
        g_pNegative2PFrame = nullptr;
        SetDlgItemText(IDC_NEGATIVE_NAME, QStringLiteral("To be chosen"));
    }
    // Without both sides there is nothing to align or subtract.
    for (int id : kAlignmentButtons) EnableDlgItem(id, false);
    // Mode 0 blanks the pictures and stops the manual steps, which do not depend on the disabled
    // buttons.
    m_nFitMode = 0;
    UpdatePictures();
}

void CSubstract2P::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    switch (id) {
        case IDC_POSITIVE: OnPositive(); break;
        case IDC_NEGATIVE: OnNegative(); break;
        case IDC_ALIGN_X: OnAlignX(); break;
        case IDC_ALIGN_Y: OnAlignY(); break;
        case IDC_HALVE_X: OnHalvePeakAlignX(); break;
        case IDC_HALVE_Y: OnHalvePeakAlignY(); break;
        case IDC_NEW_G0: OnNewG0(); break;
        case IDC_SUBTRACT_Y: OnSubtractY(); break;
        case platform::IDOK: OnOK(); break;
        case platform::IDCANCEL: OnCancel(); break;
        default: break;
    }
}

// Keeps the positive data as aligned: the original backup is abandoned without being written back.
void CSubstract2P::OnOK() {
    DestroyWindow();
    // The results stay: saved documents like any other.
    m_results.clear();
    ReleaseDocs();
    Finish();
}

void CSubstract2P::OnCancel() {
    CTarlonApp& app = TarlonApp();
    if (m_pPositiveDoc != nullptr) {
        // The windows of the results this subtraction made close (their files stay where the
        // user saved them); the positive data are as they were chosen.
        for (const QPointer<platform::CChildFrame>& frame : m_results) {
            // Marked unmodified before its window is closed, so the close has nothing to ask.
            // Windows the user has already closed are null here and are passed over.
            if (CTarlonDoc* doc = app.OpenFrameDocument(frame)) doc->SetModifiedFlag(false);
            if (frame != nullptr) frame->close();
        }
        // Runs before ReleaseDocs, which clears both pointers. The comparison makes sure the
        // backup belongs to this document.
        if (g_pOriginalPositiveDoc == m_pPositiveDoc) PutBack(m_pPositiveDoc, g_OriginalPositive);
    }
    m_results.clear();
    DestroyWindow();
    ReleaseDocs();
    app.OnWindowTileVert();
    Finish();
}

// Deletion is deferred because this runs inside the dialog's own button handler, which still has
// to return through the object.
void CSubstract2P::Finish() {
    CTarlonApp& app = TarlonApp();
    // Unregistered at once and not left to the destructor, so a pick made before the deferred
    // deletion does not bring a closed dialog to the front.
    if (app.m_pSubtract2P == this) app.m_pSubtract2P = nullptr;
    deleteLater();
}
