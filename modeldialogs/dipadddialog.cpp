/*
 * Describes the "Added Diploid Peak" dialog to CAddPeakDialog, which it hands a control table and
 * a record with the model code, title, size and error text. The two static flags are reached by
 * the base class through CVTyped and RatioFromDoc.
 */
#include "modeldialogs/dipadddialog.h"

#include "document/tarlondoc.h"

// One flag serves all instances, so a value set in one document's dialog is seen by the others and
// outlives the window.
int CDipAddDialog::s_bCVTyped = 0;
int CDipAddDialog::s_bRatioFromDoc = 0;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 27000, in tab order; the frame is the place of the template's small picture.
const platform::ControlSpec kTemplate[] = {
    {850, Ctl::Button, "OK", 49, 209, 29, 14},
    {2, Ctl::Button, "Cancel", 86, 209, 29, 14},
    {IDC_STATIC, Ctl::Static, "CV Estimate:", 18, 13, 47, 11},
    {500, Ctl::Edit, "", 101, 14, 40, 14},
    {502, Ctl::Edit, "", 101, 59, 40, 14},
    {503, Ctl::Edit, "", 102, 80, 40, 14},
    {504, Ctl::Edit, "", 102, 99, 40, 14},
    {753, Ctl::Edit, "", 102, 119, 40, 14},
    {519, Ctl::Button, "G1 Mean:", 17, 60, 68, 14},
    {520, Ctl::Button, "G2 Mean:", 17, 81, 67, 14},
    {755, Ctl::Button, "Diploid Pk Mean:", 18, 120, 68, 14},
    {IDC_STATIC, Ctl::Static, "Order of S:", 16, 182, 55, 8},
    {518, Ctl::Check, "G2/G1 Fixed", 18, 103, 67, 10},
    {754, Ctl::Check, "Diploid Pk CV = G1 CV", 17, 42, 130, 10},
    {505, Ctl::Check, "&Background Fit", 17, 162, 85, 10},
    {854, Ctl::Check, "G2 CV = G1 CV", 17, 28, 83, 10},
    {506, Ctl::DropList, "", 94, 182, 48, 44},
    {955, Ctl::Button, "Help", 123, 209, 29, 14},
    {IDC_STATIC, Ctl::Frame, "", 18, 203, 21, 20},
};

// The size 162 by 230 is repeated in the registration below, and 955 is the Help button's id in
// the table; keep them in step.
const AddPeakKind kKind{MODEL_DIPLOID, 27000.0f, "Added Diploid Peak", 162, 230, kTemplate, 955, 1532, "G2 Mean cannot be less than G1 Mean!", true};

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Added Diploid Peak", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 230}};

}  // namespace

CDipAddDialog::CDipAddDialog(CTarlonDoc* doc) : CAddPeakDialog(doc, kKind) {}
