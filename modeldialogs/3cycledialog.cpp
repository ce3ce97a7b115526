#include "modeldialogs/3cycledialog.h"

#include <algorithm>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"

int C3CycleDialog::s_bCVTyped = 0;
int C3CycleDialog::s_bRatioFromDoc = 0;
int C3CycleDialog::s_bAneuploidCVTyped = 0;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 23000.
const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Static, "Diploid CV: ", 10, 8, 60, 10},
    {500, Ctl::Edit, "", 85, 6, 55, 12},
    {IDC_STATIC, Ctl::Static, "Aneuploid CV: ", 10, 22, 60, 10},
    {510, Ctl::Edit, "", 85, 20, 55, 12},
    {852, Ctl::Check, "G CV = A CV", 10, 35, 100, 10},
    {519, Ctl::Button, "G1 Mean:", 10, 47, 60, 13},
    {502, Ctl::Edit, "", 85, 48, 55, 12},
    {521, Ctl::Button, "A1 Mean:", 10, 61, 60, 13},
    {512, Ctl::Edit, "", 85, 62, 55, 12},
    {524, Ctl::Button, "B1 Mean:", 10, 75, 60, 13},
    {514, Ctl::Edit, "", 85, 76, 55, 12},
    {520, Ctl::Button, "G2 Mean:", 10, 89, 60, 13},
    {503, Ctl::Edit, "", 85, 90, 55, 12},
    {523, Ctl::Button, "A2 Mean:", 10, 103, 60, 13},
    {513, Ctl::Edit, "", 85, 104, 55, 12},
    {525, Ctl::Button, "B2 Mean:", 10, 117, 60, 13},
    {515, Ctl::Edit, "", 85, 118, 55, 12},
    {518, Ctl::Check, "G2/G1 Fixed", 10, 136, 70, 10},
    {504, Ctl::Edit, "", 85, 134, 55, 12},
    {505, Ctl::Check, "&Background Fit", 10, 152, 90, 10},
    {IDC_STATIC, Ctl::Static, "Order of S:", 10, 170, 60, 10},
    {506, Ctl::DropList, "", 85, 168, 55, 40},
    {850, Ctl::Button, "OK", 10, 198, 42, 14},
    {2, Ctl::Button, "Cancel", 60, 198, 42, 14},
    {953, Ctl::Button, "Help", 110, 198, 42, 14},
};

}  // namespace

C3CycleDialog::C3CycleDialog(CTarlonDoc* doc) : CModelDialog(doc) {
    m_means = {
        {502, 519, PARAM_G1_MEAN, &m_fG1Mean, true, "G1", nullptr},
        {512, 521, PARAM_A1_MEAN, &m_fA1Mean, true, "A1", nullptr},
        {514, 524, PARAM_B1_MEAN, &m_fB1Mean, true, "B1", nullptr},
        {503, 520, PARAM_G2_MEAN, &m_fG2Mean, false, "G2", nullptr},
        {513, 523, PARAM_A2_MEAN, &m_fA2Mean, false, "A2", nullptr},
        {515, 525, PARAM_B2_MEAN, &m_fB2Mean, false, "B2", nullptr},
    };
    m_means[3].first = &m_means[0];
    m_means[4].first = &m_means[1];
    m_means[5].first = &m_means[2];
}

std::span<const platform::ControlSpec> C3CycleDialog::Template() const { return kTemplate; }

bool C3CycleDialog::DoDataExchange(bool save) {
    if (!DDX_Float(save, 500, m_fCVEstimate, 0.1f, 20.0f)) return false;
    if (!DDX_Float(save, 510, m_fAneuploidCV, 0.1f, 20.0f)) return false;
    DDX_Check(save, 852, m_bGCVEqACV);
    if (!DDX_Float(save, 502, m_fG1Mean, 1.0f, 1024.0f)) return false;
    if (!DDX_Float(save, 512, m_fA1Mean, 1.0f, 1024.0f)) return false;
    if (!DDX_Float(save, 514, m_fB1Mean, 1.0f, 1024.0f)) return false;
    if (!DDX_Float(save, 503, m_fG2Mean, 1.0f, 1024.0f)) return false;
    if (!DDX_Float(save, 513, m_fA2Mean, 1.0f, 1024.0f)) return false;
    if (!DDX_Float(save, 515, m_fB2Mean, 1.0f, 1024.0f)) return false;
    DDX_Check(save, 518, m_bG2G1Fixed);
    if (!DDX_Float(save, 504, m_fG2G1Ratio, 1.0f, 10.0f)) return false;
    DDX_Check(save, 505, m_bBackgroundFit);
    DDX_CBIndex(save, 506, m_nOrderOfS);
    return true;
}

void C3CycleDialog::WriteOwnValues(CTarlonDoc& doc) {
    doc.m_pAnalysisVars->dblAn1CV = m_fAneuploidCV;
    doc.m_pFitOptions->OptAnCV = FlagChar(m_bGCVEqACV);
    doc.m_pPeakParams->dblAn1G1Mean = m_fA1Mean;
    doc.m_pPeakParams->dblAn2G1Mean = m_fB1Mean;
    doc.m_pPeakParams->dblAn1G2Mean = m_fA2Mean;
    doc.m_pPeakParams->dblAn2G2Mean = m_fB2Mean;
}

bool C3CycleDialog::CheckPeaks() {
    // The second aneuploid population is checked only when its means are picked or typed.
    CTarlonApp& app = TarlonApp();
    return app.CheckDiploidPeaks() && app.CheckAneuploid1Peaks();
}

void C3CycleDialog::StoreDefaultFitSummary() {
    LastPeakSettings& s = g_LastPeakSettings;
    s.F(0) = m_fCVEstimate;
    s.F(1) = m_fAneuploidCV;
    s.I(2) = m_bGCVEqACV;
    s.F(3) = m_fG1Mean;
    s.F(4) = m_fA1Mean;
    s.F(5) = m_fB1Mean;
    s.F(6) = m_fG2Mean;
    s.F(7) = m_fA2Mean;
    s.F(8) = m_fB2Mean;
    s.I(9) = m_bG2G1Fixed;
    s.F(10) = m_fG2G1Ratio;
    s.I(11) = m_nOrderOfS;
    s.I(14) = m_bBackgroundFit;
}

void C3CycleDialog::LoadDefaultFitSummary() {
    LastPeakSettings& s = g_LastPeakSettings;
    m_fCVEstimate = s.F(0);
    m_fAneuploidCV = s.F(1);
    m_bGCVEqACV = s.I(2);
    m_fG1Mean = s.F(3);
    m_fA1Mean = s.F(4);
    m_fB1Mean = s.F(5);
    m_fG2Mean = s.F(6);
    m_fA2Mean = s.F(7);
    m_fB2Mean = s.F(8);
    m_bG2G1Fixed = s.I(9);
    m_fG2G1Ratio = s.F(10);
    // The list offers orders 0 and 1 only; a higher order left by a one-cycle fit shows as 1.
    m_nOrderOfS = std::clamp<int32_t>(s.I(11), 0, 1);
    m_bBackgroundFit = s.I(14);
}

void C3CycleDialog::StoreFitRecord() {
    CTarlonDoc* doc = Document();
    if (!doc || !doc->m_bFitAllConfidenceModels) return;
    float* r = BeginFitRecord(23000.0f);
    r[1] = m_fCVEstimate;
    r[2] = m_fAneuploidCV;
    r[3] = FlagLetter(m_bGCVEqACV);
    r[4] = m_fG1Mean;
    r[5] = m_fA1Mean;
    r[6] = m_fB1Mean;
    r[7] = m_fG2Mean;
    r[8] = m_fA2Mean;
    r[9] = m_fB2Mean;
    r[10] = FlagLetter(m_bG2G1Fixed);
    r[11] = m_fG2G1Ratio;
    r[12] = FlagLetter(m_bBackgroundFit);
    r[13] = static_cast<float>(m_nOrderOfS);
    doc->StoreBackgroundFitRecord();
}
