/*
 * Supplies the data that turns the general add-peak dialog into the one for an apoptotic peak: a
 * control table, a kind record and two class-wide flags. The constructor passes the record to
 * CAddPeakDialog, and the CVTyped and RatioFromDoc overrides hand out references to the flags, so
 * base code can both read and change them.
 */
#include "modeldialogs/apopadddialog.h"

#include "document/tarlondoc.h"

int ApopAddDialog::s_bCVTyped = 0;
int ApopAddDialog::s_bRatioFromDoc = 0;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 25000, in tab order; the frame is the place of the template's small picture.
const platform::ControlSpec kTemplate[] = {
    {850, Ctl::Button, "OK", 54, 209, 30, 14},
    {2, Ctl::Button, "Cancel", 89, 209, 30, 14},
    {IDC_STATIC, Ctl::Static, "CV Estimate:", 18, 13, 47, 11},
    {500, Ctl::Edit, "", 101, 14, 40, 14},
    {502, Ctl::Edit, "", 101, 59, 40, 14},
    {503, Ctl::Edit, "", 102, 80, 40, 14},
    {504, Ctl::Edit, "", 102, 99, 40, 14},
    {753, Ctl::Edit, "", 102, 119, 40, 14},
    {519, Ctl::Button, "G1 Mean:", 17, 60, 68, 14},
    {520, Ctl::Button, "G2 Mean:", 17, 81, 67, 14},
    {755, Ctl::Button, "Apop. Pk Mean:", 18, 120, 69, 14},
    {IDC_STATIC, Ctl::Static, "Order of S:", 16, 182, 55, 8},
    {518, Ctl::Check, "G2/G1 Fixed", 18, 103, 66, 10},
    {754, Ctl::Check, "Apoptotic Pk CV = G1 CV", 17, 43, 130, 10},
    {505, Ctl::Check, "&Background Fit", 17, 162, 85, 10},
    {854, Ctl::Check, "G2 CV = G1 CV", 17, 28, 75, 10},
    {506, Ctl::DropList, "", 94, 182, 48, 63},
    {955, Ctl::Button, "Help", 124, 209, 30, 14},
    {IDC_STATIC, Ctl::Frame, "", 15, 202, 21, 20},
};

// The number 955 is the id of the Help button in kTemplate, and 162 by 233 is repeated in the
// registration below, so change each pair together.
const AddPeakKind kKind{MODEL_APOPTOTIC, 25000.0f, "Added Apoptotic Peak", 162, 233, kTemplate, 955, 1532, "G2 Mean Can Not be Less than G1 Mean!", true};

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Added Apoptotic Peak", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 233}};

}  // namespace

ApopAddDialog::ApopAddDialog(CTarlonDoc* doc) : CAddPeakDialog(doc, kKind) {}
