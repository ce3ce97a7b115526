/*
 * Describes the "Standard DNA Peak" dialog to CAddPeakDialog through a control table and a record
 * that selects MODEL_STANDARD_DNA. The class adds no handling of its own beyond giving the base
 * class access to its two static flags.
 */
#include "modeldialogs/dnaadddialog.h"

#include "document/tarlondoc.h"

// These flags are separate from those of the diploid dialog, so setting one here leaves that
// dialog's state alone.
int CDnaAddDialog::s_bCVTyped = 0;
int CDnaAddDialog::s_bRatioFromDoc = 0;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 24000, in tab order; the frame is the place of the template's small picture.
const platform::ControlSpec kTemplate[] = {
    {850, Ctl::Button, "OK", 41, 206, 30, 14},
    {2, Ctl::Button, "Cancel", 80, 206, 30, 14},
    {IDC_STATIC, Ctl::Static, "CV Estimate:", 16, 13, 47, 11},
    {500, Ctl::Edit, "", 103, 14, 40, 14},
    {502, Ctl::Edit, "", 103, 57, 40, 14},
    {503, Ctl::Edit, "", 103, 78, 40, 14},
    {504, Ctl::Edit, "", 103, 97, 40, 14},
    {753, Ctl::Edit, "", 103, 117, 40, 14},
    {519, Ctl::Button, "G1 Mean:", 16, 58, 68, 14},
    {520, Ctl::Button, "G2 Mean:", 16, 79, 68, 14},
    {755, Ctl::Button, "Std. Pk Mean:", 16, 118, 67, 14},
    {IDC_STATIC, Ctl::Static, "Order of S:", 16, 179, 55, 8},
    {518, Ctl::Check, "G2/G1 Fixed", 16, 101, 66, 10},
    {754, Ctl::Check, "Std. Peak CV = G1 CV", 16, 43, 130, 10},
    {505, Ctl::Check, "&Background Fit", 16, 159, 85, 10},
    {854, Ctl::Check, "G2 CV = G1 CV", 16, 28, 83, 10},
    {506, Ctl::DropList, "", 95, 179, 48, 55},
    {955, Ctl::Button, "Help", 119, 206, 30, 14},
    {IDC_STATIC, Ctl::Frame, "", 13, 200, 21, 20},
};

// The title and size must match the registration below, and 955 the Help button's id in the table.
const AddPeakKind kKind{MODEL_STANDARD_DNA, 24000.0f, "Standard DNA Peak", 162, 230, kTemplate, 955, 1532, "G2 Mean cannot be less than G1 Mean!", true};

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Standard DNA Peak", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 230}};

}  // namespace

// While the base constructor runs, the overrides of CVTyped and RatioFromDoc are not yet in
// effect, so the flags can be reached through them only afterwards.
CDnaAddDialog::CDnaAddDialog(CTarlonDoc* doc) : CAddPeakDialog(doc, kKind) {}
