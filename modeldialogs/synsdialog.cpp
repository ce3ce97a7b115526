/*
 * Lays out the controls of the synchronous S dialog and passes them, with the model code, title,
 * size and message text, to the CAddPeakDialog base, adding only two flags that its instances
 * share.
 */
#include "modeldialogs/synsdialog.h"

#include "document/tarlondoc.h"

// CVTyped() and RatioFromDoc() return references to this pair, so a value written through one
// dialog is seen by the others of this class.
int SynSDialog::s_bCVTyped = 0;
int SynSDialog::s_bRatioFromDoc = 0;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 28000, in tab order; the frame is the place of the template's small picture.
const platform::ControlSpec kTemplate[] = {
    {850, Ctl::Button, "OK", 48, 196, 27, 14},
    {2, Ctl::Button, "Cancel", 84, 196, 27, 14},
    {IDC_STATIC, Ctl::Static, "CV Estimate:", 18, 13, 47, 11},
    {500, Ctl::Edit, "", 101, 14, 40, 14},
    {502, Ctl::Edit, "", 101, 46, 40, 14},
    {503, Ctl::Edit, "", 102, 67, 40, 14},
    {504, Ctl::Edit, "", 102, 86, 40, 14},
    {753, Ctl::Edit, "", 102, 106, 40, 14},
    {519, Ctl::Button, "G1 Mean:", 17, 47, 67, 14},
    {520, Ctl::Button, "G2 Mean:", 17, 68, 67, 14},
    {755, Ctl::Button, "S Peak Mean:", 18, 107, 68, 14},
    {IDC_STATIC, Ctl::Static, "Order of S:", 16, 169, 55, 8},
    {518, Ctl::Check, "G2/G1 Fixed", 18, 90, 67, 10},
    {505, Ctl::Check, "&Background Fit", 17, 149, 85, 10},
    {854, Ctl::Check, "G2 CV = G1 CV", 17, 28, 79, 10},
    {506, Ctl::DropList, "", 94, 169, 48, 53},
    {954, Ctl::Button, "Help", 120, 196, 27, 14},
    {IDC_STATIC, Ctl::Frame, "", 14, 190, 20, 20},
};

// Title, size and control table appear here and again in the registration below, so a change to
// one needs the same change in the other. 954 is the id of the Help button in the table.
const AddPeakKind kKind{MODEL_SYNCHRONOUS_S, 28000.0f, "Synchronous S-Phase", 162, 222, kTemplate, 954, 1533,
                        "G2 Mean cannot be less than G1 Mean!", false};

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Synchronous S-Phase", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 222}};

}  // namespace

SynSDialog::SynSDialog(CTarlonDoc* doc) : CAddPeakDialog(doc, kKind) {}
