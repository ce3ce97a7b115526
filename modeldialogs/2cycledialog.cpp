/*
 * Specialises the shared aneuploid dialog for one diploid and one aneuploid cycle. It supplies the
 * control layout, this class's static flags and a table of four means; CAneuploidCycleDialog walks
 * that table to exchange the edits and to fill the fit record. The 22000 given to the base
 * constructor becomes the record's first slot.
 */
#include "modeldialogs/2cycledialog.h"

#include "document/tarlondoc.h"

int C2CycleDialog::s_bCVTyped = 0;
int C2CycleDialog::s_bRatioFromDoc = 0;
int C2CycleDialog::s_bAneuploidCVTyped = 0;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 22000.
const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Static, "Diploid CV: ", 10, 10, 60, 10},
    {500, Ctl::Edit, "", 85, 8, 55, 12},
    {IDC_STATIC, Ctl::Static, "Aneuploid CV: ", 10, 26, 60, 10},
    {510, Ctl::Edit, "", 85, 24, 55, 12},
    {852, Ctl::Check, "G CV = A CV", 10, 40, 100, 10},
    {519, Ctl::Button, "G1 Mean:", 10, 54, 60, 14},
    {502, Ctl::Edit, "", 85, 55, 55, 12},
    {521, Ctl::Button, "A1 Mean:", 10, 70, 60, 14},
    {512, Ctl::Edit, "", 85, 71, 55, 12},
    {520, Ctl::Button, "G2 Mean:", 10, 86, 60, 14},
    {503, Ctl::Edit, "", 85, 87, 55, 12},
    {523, Ctl::Button, "A2 Mean:", 10, 102, 60, 14},
    {513, Ctl::Edit, "", 85, 103, 55, 12},
    {518, Ctl::Check, "G2/G1 Fixed", 10, 122, 70, 10},
    {504, Ctl::Edit, "", 85, 120, 55, 12},
    {505, Ctl::Check, "&Background Fit", 10, 138, 90, 10},
    {IDC_STATIC, Ctl::Static, "Order of S:", 10, 156, 60, 10},
    {506, Ctl::DropList, "", 85, 154, 55, 40},
    {850, Ctl::Button, "OK", 10, 198, 42, 14},
    {2, Ctl::Button, "Cancel", 60, 198, 42, 14},
    {952, Ctl::Button, "Help", 110, 198, 42, 14},
};

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Analyze TwoCell Cycles", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 222}};

}  // namespace

C2CycleDialog::C2CycleDialog(CTarlonDoc* doc) : CAneuploidCycleDialog(doc, 22000.0f) {
    // Row order matters beyond the screen: the fit record lists the means as G1, A1, G2, A2, so
    // moving a row changes what each position in the record holds.
    m_means = {
        {502, 519, PARAM_G1_MEAN, &m_fG1Mean, true, "G1", nullptr},
        {512, 521, PARAM_A1_MEAN, &m_fA1Mean, true, "A1", nullptr},
        {503, 520, PARAM_G2_MEAN, &m_fG2Mean, false, "G2", nullptr},
        {513, 523, PARAM_A2_MEAN, &m_fA2Mean, false, "A2", nullptr},
    };
    // Each second peak sits two rows after its first peak, so row 2 links to row 0 and row 3 to
    // row 1.
    m_means[2].first = &m_means[0];
    m_means[3].first = &m_means[1];
}

std::span<const platform::ControlSpec> C2CycleDialog::Template() const { return kTemplate; }
