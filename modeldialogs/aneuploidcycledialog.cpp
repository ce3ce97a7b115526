/*
 * Carries the first aneuploid population's values between the controls, the document, the
 * last-peak settings and the fit record. The derived constructor fills m_means after this class's
 * constructor has run, and the exchange and the fit record then loop over whatever rows it holds.
 * The document and the settings are written field by field, so a dialog with more populations must
 * extend those methods itself.
 */
#include "modeldialogs/aneuploidcycledialog.h"

#include <algorithm>

#include "app/tarlonapp.h"
#include "document/fitrecord.h"
#include "document/tarlondoc.h"

CAneuploidCycleDialog::CAneuploidCycleDialog(CTarlonDoc* doc, float templateId)
    : CModelDialog(doc), m_fTemplateId(templateId) {}

bool CAneuploidCycleDialog::DoDataExchange(bool save) {
    if (!DDX_Float(save, 500, m_fCVEstimate, kMinStartCV, kMaxStartCV)) return false;
    if (!DDX_Float(save, 510, m_fAneuploidCV, kMinStartCV, kMaxStartCV)) return false;
    DDX_Check(save, 852, m_bGCVEqACV);
    // Each row's member points to a field of the dialog, so the loop covers four edits for two
    // cycles and six for three. A failure on the third row leaves the first two exchanged.
    for (const Mean& m : m_means) {
        if (!DDX_Float(save, m.editId, *m.member, 1.0f, 1024.0f)) return false;
    }
    DDX_Check(save, 518, m_bG2G1Fixed);
    if (!DDX_Float(save, 504, m_fG2G1Ratio, 1.0f, 10.0f)) return false;
    DDX_Check(save, 505, m_bBackgroundFit);
    DDX_CBIndex(save, 506, m_nOrderOfS);
    return true;
}

void CAneuploidCycleDialog::WriteOwnValues(CTarlonDoc& doc) {
    doc.m_pAnalysisVars->dblAn1CV = m_fAneuploidCV;
    doc.m_pFitOptions->OptAnCV = FlagChar(m_bGCVEqACV);
    doc.m_pPeakParams->dblAn1G1Mean = m_fA1Mean;
    doc.m_pPeakParams->dblAn1G2Mean = m_fA2Mean;
}

bool CAneuploidCycleDialog::CheckPeaks() {
    // A second aneuploid population is checked only when its means are picked or typed.
    CTarlonApp& app = TarlonApp();
    // The aneuploid check runs only when the diploid one passes.
    return app.CheckDiploidPeaks() && app.CheckAneuploid1Peaks();
}

void CAneuploidCycleDialog::StoreDefaultFitSummary() {
    CModelDialog::StoreDefaultFitSummary();
    LastPeakSettings& s = g_LastPeakSettings;
    s.F(1) = m_fAneuploidCV;
    // Slot 2 goes through the integer accessor and the others through the float one;
    // LoadDefaultFitSummary must use the same accessor for each slot.
    s.I(2) = m_bGCVEqACV;
    s.F(4) = m_fA1Mean;
    s.F(7) = m_fA2Mean;
}

void CAneuploidCycleDialog::LoadDefaultFitSummary() {
    CModelDialog::LoadDefaultFitSummary();
    LastPeakSettings& s = g_LastPeakSettings;
    m_fAneuploidCV = s.F(1);
    m_bGCVEqACV = s.I(2);
    m_fA1Mean = s.F(4);
    m_fA2Mean = s.F(7);
    // The list offers orders 0 and 1 only; a higher order left by a one-cycle fit shows as 1.
    m_nOrderOfS = std::clamp(m_nOrderOfS, 0, 1);
}

void CAneuploidCycleDialog::StoreFitRecord() {
    CTarlonDoc* doc = Document();
    if (!doc || !doc->m_bFitAllConfidenceModels) return;
    ModelFitValues v;
    v.templateId = m_fTemplateId;
    v.cv = m_fCVEstimate;
    v.aneuploidCV = m_fAneuploidCV;
    v.cvTie = FlagChar(m_bGCVEqACV);
    // Follows the row order set by the derived constructor, giving four entries for two cycles or
    // six with B1 and B2.
    for (const Mean& m : m_means) v.means.push_back(*m.member);
    v.g2g1Fixed = FlagChar(m_bG2G1Fixed);
    v.g2g1Ratio = m_fG2G1Ratio;
    v.backgroundFit = FlagChar(m_bBackgroundFit);
    v.orderOfS = static_cast<float>(m_nOrderOfS);
    WriteModelFitRecord(*doc->m_pResultBlock, v);
    doc->StoreBackgroundFitRecord();
}
