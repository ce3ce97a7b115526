/*
 * Implements one dialog body for several added-peak models, with an AddPeakKind choosing the
 * differences. The extra peak's mean is a third row in the means table but is exchanged, stored
 * and recorded by explicit code. The kind's peakCVTie flag gates the peak's CV tie in three places
 * that must agree: the control exchange, the document's fit options and the fit record.
 */
#include "modeldialogs/addpeakdialog.h"

#include <algorithm>

#include "document/fitrecord.h"
#include "document/tarlondoc.h"

namespace {
constexpr int kPeakMeanEdit = 753;
constexpr int kPeakPick = 755;
constexpr int kPeakCVCheck = 754;
}  // namespace

// The kind is copied, but its caption, message and control span still refer to outside storage,
// which must outlive the dialog.
CAddPeakDialog::CAddPeakDialog(CTarlonDoc* doc, const AddPeakKind& kind) : CModelDialog(doc), m_kind(kind) {
    m_means = {
        {502, 519, PARAM_G1_MEAN, &m_fG1Mean, true, "G1", nullptr},
        {503, 520, PARAM_G2_MEAN, &m_fG2Mean, false, "G2", nullptr, kind.g2OrderMessage},
        // Checked against the analysis range only: "Added Peak Mean Can Not be Out of Data range!".
        {kPeakMeanEdit, kPeakPick, PARAM_PEAK_MEAN, &m_fPeakMean, false, kAddedPeakRangeName, nullptr},
    };
    m_means[1].first = &m_means[0];
}

bool CAddPeakDialog::DoDataExchange(bool save) {
    if (!DDX_Float(save, 500, m_fCVEstimate, 0.1f, 20.0f)) return false;
    DDX_Check(save, 854, m_bG2CVEqG1CV);
    if (!DDX_Float(save, 502, m_fG1Mean, 1.0f, 1024.0f)) return false;
    if (!DDX_Float(save, 503, m_fG2Mean, 1.0f, 1024.0f)) return false;
    DDX_Check(save, 518, m_bG2G1Fixed);
    if (!DDX_Float(save, 504, m_fG2G1Ratio, 1.0f, 10.0f)) return false;
    if (!DDX_Float(save, kPeakMeanEdit, m_fPeakMean, 1.0f, 1024.0f)) return false;
    // Without the tie the template has no box 754, so the exchange is skipped and the member keeps
    // its value.
    if (m_kind.peakCVTie) DDX_Check(save, kPeakCVCheck, m_bPeakCVEqG1CV);
    DDX_Check(save, 505, m_bBackgroundFit);
    DDX_CBIndex(save, 506, m_nOrderOfS);
    return true;
}

void CAddPeakDialog::WriteOwnValues(CTarlonDoc& doc) {
    doc.m_pFitOptions->OptG2CV = FlagChar(m_bG2CVEqG1CV);
    doc.m_pPeakParams->dblAddedPeakMean = m_fPeakMean;
    // The synchronous S-phase model has no CV tie of its own: an earlier added-peak fit's stays.
    if (m_kind.peakCVTie) doc.m_pFitOptions->OptAddedCV = FlagChar(m_bPeakCVEqG1CV);
}

void CAddPeakDialog::StoreDefaultFitSummary() {
    CModelDialog::StoreDefaultFitSummary();
    g_LastPeakSettings.F(13) = m_fPeakMean;
}

void CAddPeakDialog::LoadDefaultFitSummary() {
    CModelDialog::LoadDefaultFitSummary();
    // The list offers orders 0 to 2; a stored order outside them shows as the nearest.
    m_nOrderOfS = std::clamp(m_nOrderOfS, 0, 2);
    m_fPeakMean = g_LastPeakSettings.F(13);
}

void CAddPeakDialog::StoreFitRecord() {
    CTarlonDoc* doc = Document();
    if (!doc || !doc->m_bFitAllConfidenceModels) return;
    ModelFitValues v;
    v.templateId = m_kind.recordType;
    v.cv = m_fCVEstimate;
    v.cvTie = FlagChar(m_bG2CVEqG1CV);
    // The added peak has its own field, so the means stay two entries, G1 then G2, as in the
    // one-cycle record.
    v.means = {m_fG1Mean, m_fG2Mean};
    v.g2g1Fixed = FlagChar(m_bG2G1Fixed);
    v.g2g1Ratio = m_fG2G1Ratio;
    v.addedPeakMean = m_fPeakMean;
    // Kinds without the tie leave this field at the default ModelFitValues gives it, even if the
    // member is nonzero.
    if (m_kind.peakCVTie) v.addedPeakCvTie = FlagChar(m_bPeakCVEqG1CV);
    v.backgroundFit = FlagChar(m_bBackgroundFit);
    v.orderOfS = static_cast<float>(m_nOrderOfS);
    WriteModelFitRecord(*doc->m_pResultBlock, v);
    doc->StoreBackgroundFitRecord();
}
