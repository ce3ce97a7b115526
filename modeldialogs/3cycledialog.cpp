/*
 * Extends the shared aneuploid dialog with a second aneuploid population, held in the B1 and B2
 * means. Their edits and their place in the fit record come from the six-row table built in the
 * constructor, which the base class loops over. The document and the last-peak settings have no
 * such loop, so three overrides call the base and then handle B1 and B2 by hand.
 */
#include "modeldialogs/3cycledialog.h"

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

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Analyze Three Cell Cycles", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 222}};

}  // namespace

C3CycleDialog::C3CycleDialog(CTarlonDoc* doc) : CAneuploidCycleDialog(doc, 23000.0f) {
    m_means = {
        {502, 519, PARAM_G1_MEAN, &m_fG1Mean, true, "G1", nullptr},
        {512, 521, PARAM_A1_MEAN, &m_fA1Mean, true, "A1", nullptr},
        {514, 524, PARAM_B1_MEAN, &m_fB1Mean, true, "B1", nullptr},
        {503, 520, PARAM_G2_MEAN, &m_fG2Mean, false, "G2", nullptr},
        {513, 523, PARAM_A2_MEAN, &m_fA2Mean, false, "A2", nullptr},
        {515, 525, PARAM_B2_MEAN, &m_fB2Mean, false, "B2", nullptr},
    };
    // Second peaks follow their first peaks by three rows here: 3 to 0, 4 to 1, 5 to 2. Inserting
    // a population shifts these indexes, and the pointers hold only while the vector keeps its
    // storage.
    m_means[3].first = &m_means[0];
    m_means[4].first = &m_means[1];
    m_means[5].first = &m_means[2];
}

std::span<const platform::ControlSpec> C3CycleDialog::Template() const { return kTemplate; }

// The base call writes the first aneuploid population's CV, tie and means; without it only B1 and
// B2 would reach the document from here.
void C3CycleDialog::WriteOwnValues(CTarlonDoc& doc) {
    CAneuploidCycleDialog::WriteOwnValues(doc);
    doc.m_pPeakParams->dblAn2G1Mean = m_fB1Mean;
    doc.m_pPeakParams->dblAn2G2Mean = m_fB2Mean;
}

// Slots 5 and 8 sit beside the A1 and A2 slots, 4 and 7, that the base call fills.
// LoadDefaultFitSummary reads the same numbers, so change both together.
void C3CycleDialog::StoreDefaultFitSummary() {
    CAneuploidCycleDialog::StoreDefaultFitSummary();
    g_LastPeakSettings.F(5) = m_fB1Mean;
    g_LastPeakSettings.F(8) = m_fB2Mean;
}

void C3CycleDialog::LoadDefaultFitSummary() {
    CAneuploidCycleDialog::LoadDefaultFitSummary();
    m_fB1Mean = g_LastPeakSettings.F(5);
    m_fB2Mean = g_LastPeakSettings.F(8);
}
