/*
 * Runs the start-value dialog of the one-cycle fit on top of CModelDialog. The constructor
 * describes the G1 and G2 means as rows that tie an edit, a button, a parameter and a member
 * together. DoDataExchange moves values between the controls and the members, WriteOwnValues
 * passes the CV tie to the document's fit options, and StoreFitRecord copies the members into the
 * document's result block.
 */
#include "modeldialogs/1cycledialog.h"

#include "document/fitrecord.h"
#include "document/tarlondoc.h"

int C1CycleDialog::s_bCVTyped = 0;
int C1CycleDialog::s_bRatioFromDoc = 0;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 21000.
const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Static, "CV Estimate:", 10, 12, 60, 10},
    {500, Ctl::Edit, "", 85, 10, 55, 12},
    {854, Ctl::Check, "G2 CV = G1 CV", 10, 28, 100, 10},
    {519, Ctl::Button, "G1 Mean:", 10, 44, 60, 14},
    {502, Ctl::Edit, "", 85, 45, 55, 12},
    {520, Ctl::Button, "G2 Mean:", 10, 62, 60, 14},
    {503, Ctl::Edit, "", 85, 63, 55, 12},
    {518, Ctl::Check, "G2/G1 Fixed", 10, 82, 70, 10},
    {504, Ctl::Edit, "", 85, 81, 55, 12},
    {505, Ctl::Check, "&Background Fit", 10, 100, 90, 10},
    {IDC_STATIC, Ctl::Static, "Order of S:", 10, 120, 60, 10},
    {506, Ctl::DropList, "", 85, 118, 55, 50},
    {850, Ctl::Button, "OK", 10, 198, 42, 14},
    {2, Ctl::Button, "Cancel", 60, 198, 42, 14},
    {951, Ctl::Button, "Help", 110, 198, 42, 14},
};

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Analyze One Cell Cycle", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 222}};

}  // namespace

C1CycleDialog::C1CycleDialog(CTarlonDoc* doc) : CModelDialog(doc) {
    m_means = {
        {502, 519, PARAM_G1_MEAN, &m_fG1Mean, true, "G1", nullptr},
        {503, 520, PARAM_G2_MEAN, &m_fG2Mean, false, "G2", nullptr},
    };
    // G2 points at the G1 row inside the same vector, so the link is made once both rows exist;
    // adding rows later could move them and leave it dangling.
    m_means[1].first = &m_means[0];
}

std::span<const platform::ControlSpec> C1CycleDialog::Template() const { return kTemplate; }

// Stops at the first number that fails: when edit 503 does, the CV, its tie and the G1 mean have
// been exchanged already, while the ratio and the fields after it have not.
bool C1CycleDialog::DoDataExchange(bool save) {
    if (!DDX_Float(save, 500, m_fCVEstimate, kMinStartCV, kMaxStartCV)) return false;
    DDX_Check(save, 854, m_bG2CVEqG1CV);
    if (!DDX_Float(save, 502, m_fG1Mean, 1.0f, 1024.0f)) return false;
    if (!DDX_Float(save, 503, m_fG2Mean, 1.0f, 1024.0f)) return false;
    DDX_Check(save, 518, m_bG2G1Fixed);
    if (!DDX_Float(save, 504, m_fG2G1Ratio, 1.0f, 10.0f)) return false;
    DDX_Check(save, 505, m_bBackgroundFit);
    DDX_CBIndex(save, 506, m_nOrderOfS);
    return true;
}

void C1CycleDialog::WriteOwnValues(CTarlonDoc& doc) { doc.m_pFitOptions->OptG2CV = FlagChar(m_bG2CVEqG1CV); }

void C1CycleDialog::StoreFitRecord() {
    CTarlonDoc* doc = Document();
    if (!doc || !doc->m_bFitAllConfidenceModels) return;
    ModelFitValues v;
    v.templateId = 21000.0f;
    v.cv = m_fCVEstimate;
    v.cvTie = FlagChar(m_bG2CVEqG1CV);
    v.means = {m_fG1Mean, m_fG2Mean};
    v.g2g1Fixed = FlagChar(m_bG2G1Fixed);
    v.g2g1Ratio = m_fG2G1Ratio;
    v.backgroundFit = FlagChar(m_bBackgroundFit);
    // The list holds "0", "1", "2" in that order, so the index is the order itself: entry 2 is
    // stored as 2.0.
    v.orderOfS = static_cast<float>(m_nOrderOfS);
    WriteModelFitRecord(*doc->m_pResultBlock, v);
    doc->StoreBackgroundFitRecord();
}
