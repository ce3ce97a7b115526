#include "document/scaledialog.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "document/tarlondoc.h"
#include "engine/hooks.h"
#include "platform/messagebox.h"

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Group, "X-Axis", 7, 4, 96, 52},
    {CScaleDialog::IDC_LOWER_X_LABEL, Ctl::Button, "Lower X Limit", 13, 16, 52, 14},
    {CScaleDialog::IDC_LOWER_X, Ctl::Edit, "", 69, 17, 28, 12},
    {CScaleDialog::IDC_UPPER_X_LABEL, Ctl::Button, "Upper X Limit", 13, 36, 52, 14},
    {CScaleDialog::IDC_UPPER_X, Ctl::Edit, "", 69, 37, 28, 12},
    {IDC_STATIC, Ctl::Group, "Y-Axis", 110, 4, 84, 30},
    {IDC_STATIC, Ctl::Static, "Scale :", 116, 17, 24, 9},
    {CScaleDialog::IDC_Y_SCALE, Ctl::Edit, "", 142, 15, 32, 12},
    {CScaleDialog::IDC_Y_SCALE_SPIN, Ctl::VScroll, "", 176, 14, 10, 14},
    {IDC_STATIC, Ctl::Group, "Type", 110, 38, 84, 40},
    {CScaleDialog::IDC_LINEAR, Ctl::Radio, "Linear", 118, 50, 60, 10},
    {CScaleDialog::IDC_LOGARITHMIC, Ctl::Radio, "Logrithmic", 118, 63, 60, 10},
    {CScaleDialog::IDC_RESTORE_DEFAULTS, Ctl::Button, "Restore Defaults", 13, 62, 84, 14},
};

constexpr const char* kCaption = "Axis Scale";
constexpr int kWidthDlu = 201;
constexpr int kHeightDlu = 84;

// The Y scale shown for a document's Y scale factor: a factor of 0 (never set) means 1, and a
// factor whose inverse no float holds is shown as 1 as well rather than as infinity.
float YScaleOf(double factor) {
    if (!(factor > 0.0) || !std::isfinite(factor)) return 1.0f;
    const double scale = 1.0 / factor;
    if (!std::isfinite(scale) || scale > FLT_MAX) return 1.0f;
    return static_cast<float>(scale);
}

const platform::RegisterDialogTemplate kRegisteredTemplate{{kCaption, [] { return std::span<const platform::ControlSpec>(kTemplate); }, kWidthDlu, kHeightDlu}};

}  // namespace

CScaleDialog::CScaleDialog(CTarlonDoc* doc, QWidget* parent) : CTableDialog(parent), m_pDoc(doc) {
    if (!m_pDoc) return;
    m_nLowerX = m_pDoc->m_pAnalysisRange->FirstChan;
    m_nUpperX = m_pDoc->m_pAnalysisRange->LastChan;
    m_fYScale = YScaleOf(YScaleFactor(*m_pDoc->m_pPeakParams));
    // Any value but 1 shows as a linear axis, as the views draw it.
    m_nYAxisType = LogYScale(*m_pDoc->m_pFitWeights) == 1 ? 1 : 0;
}

int CScaleDialog::DoModal() { return DoModalFromTable(kTemplate, kCaption, kWidthDlu, kHeightDlu); }

bool CScaleDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

bool CScaleDialog::UpdateData(bool save) {
    if (!save) {
        DDX_Int(false, IDC_LOWER_X, m_nLowerX, kMinChannel, kMaxChannel);
        DDX_Int(false, IDC_UPPER_X, m_nUpperX, kMinChannel, kMaxChannel);
        DDX_Float(false, IDC_Y_SCALE, m_fYScale, 0.0f, kMaxYScale);
        DDX_Radio(false, IDC_LINEAR, IDC_LOGARITHMIC, m_nYAxisType);
        return true;
    }
    // All values are checked before any member takes one, so a refused value leaves the
    // dialog's state (and what a later step applies) as it was.
    int lower = m_nLowerX;
    int upper = m_nUpperX;
    float yScale = m_fYScale;
    int type = m_nYAxisType;
    if (!DDX_Int(true, IDC_LOWER_X, lower, kMinChannel, kMaxChannel)) return false;
    if (!DDX_Int(true, IDC_UPPER_X, upper, kMinChannel, kMaxChannel)) return false;
    if (!DDX_Float(true, IDC_Y_SCALE, yScale, 0.0f, kMaxYScale)) return false;
    // The document keeps the inverse of the Y scale: a scale of 0 has none.
    if (!(yScale > 0.0f)) {
        platform::ShowMessage("Please enter a Y scale greater than 0.", "Tarlon", kMsgOk | kMsgIconExclamation);
        if (QWidget* w = GetDlgItem(IDC_Y_SCALE)) w->setFocus();
        return false;
    }
    // An empty or reversed X range leaves the axis nothing to draw.
    if (lower >= upper) {
        platform::ShowMessage("The lower X limit must be less than the upper X limit.", "Tarlon",
                              kMsgOk | kMsgIconExclamation);
        if (QWidget* w = GetDlgItem(IDC_LOWER_X)) w->setFocus();
        return false;
    }
    DDX_Radio(true, IDC_LINEAR, IDC_LOGARITHMIC, type);
    if (type < 0) type = m_nYAxisType;
    m_nLowerX = lower;
    m_nUpperX = upper;
    m_fYScale = yScale;
    m_nYAxisType = type;
    return true;
}

void CScaleDialog::Apply() {
    if (!m_pDoc) return;
    m_pDoc->m_pAnalysisRange->FirstChan = static_cast<int16_t>(m_nLowerX);
    m_pDoc->m_pAnalysisRange->LastChan = static_cast<int16_t>(m_nUpperX);
    YScaleFactor(*m_pDoc->m_pPeakParams) = m_fYScale > 0.0f ? 1.0 / static_cast<double>(m_fYScale) : 1.0;
    LogYScale(*m_pDoc->m_pFitWeights) = static_cast<int16_t>(m_nYAxisType);
    m_pDoc->RunFitCore(3, 1);
    m_pDoc->UpdateScales(true);
}

void CScaleDialog::OnVScroll(int id, int code) {
    if (id != IDC_Y_SCALE_SPIN) return;
    // The step starts from what the dialog shows; typed values that fail their check are
    // refused here as on Enter, and nothing is applied.
    if (!UpdateData(true)) return;
    if (code == platform::SB_LINEUP) {
        m_fYScale = std::min(m_fYScale + kYScaleStep, kMaxYScale);
    } else if (code == platform::SB_LINEDOWN) {
        m_fYScale -= kYScaleStep;
        if (m_fYScale < kYScaleStep) m_fYScale = kYScaleStep;
    }
    UpdateData(false);
    Apply();
}

void CScaleDialog::OnAxisType(int type) {
    if (!UpdateData(true)) {
        // The click is not taken: the buttons show the axis type in force.
        DDX_Radio(false, IDC_LINEAR, IDC_LOGARITHMIC, m_nYAxisType);
        return;
    }
    m_nYAxisType = type;
    DDX_Radio(false, IDC_LINEAR, IDC_LOGARITHMIC, m_nYAxisType);
    if (m_pDoc) LogYScale(*m_pDoc->m_pFitWeights) = static_cast<int16_t>(type);
    Apply();
}

void CScaleDialog::OnRestoreDefaults() {
    m_nLowerX = 1;
    // The whole range the analysis reads (a data range outside the dialog's limits is held to
    // them, so the values shown pass their checks).
    const int dataRange = m_pDoc ? m_pDoc->m_pDataVars->DataRange : 256;
    m_nUpperX = std::clamp(dataRange, kMinChannel + 1, kMaxChannel);
    m_fYScale = 1.0f;
    m_nYAxisType = 0;
    UpdateData(false);
    if (!m_pDoc) return;
    m_pDoc->m_pAnalysisRange->FirstChan = static_cast<int16_t>(m_nLowerX);
    m_pDoc->m_pAnalysisRange->LastChan = static_cast<int16_t>(m_nUpperX);
    YScaleFactor(*m_pDoc->m_pPeakParams) = 1.0;
    LogYScale(*m_pDoc->m_pFitWeights) = 0;
    m_pDoc->UpdateScales(true);
}

void CScaleDialog::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    switch (id) {
        case IDC_LINEAR: OnAxisType(0); break;
        case IDC_LOGARITHMIC: OnAxisType(1); break;
        case IDC_RESTORE_DEFAULTS: OnRestoreDefaults(); break;
        case ID_SCALE_HELP:
            if (platform::DialogHelp()) platform::DialogHelp()(kHelpContext);
            break;
        default: break;  // the two limit labels do nothing
    }
}

void CScaleDialog::OnOK() {
    if (!UpdateData(true)) return;  // the dialog stays open, nothing applied
    EndDialog(platform::IDOK);
    Apply();
}

void CScaleDialog::OnCancel() { EndDialog(platform::IDCANCEL); }

void CScaleDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        OnCommand(ID_SCALE_HELP, platform::BN_CLICKED);
        return;
    }
    CTableDialog::keyPressEvent(event);
}

bool RunScaleDialog(CTarlonDoc& doc) {
    CScaleDialog dlg(&doc);
    return dlg.DoModal() == platform::IDOK;
}
