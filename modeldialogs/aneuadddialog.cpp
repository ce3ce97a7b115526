/*
 * Configures CAddPeakDialog for an added aneuploid peak through a control table, a kind record
 * that refers to it, and a constructor that passes the record to the base. Exchange, document
 * writes and the fit record run in the base class, steered by that record. The two static flags
 * are separate from those of the other dialog classes.
 */
#include "modeldialogs/aneuadddialog.h"

#include "document/tarlondoc.h"

int CAneuAddDialog::s_bCVTyped = 0;
int CAneuAddDialog::s_bRatioFromDoc = 0;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 26000, in tab order; the frame is the place of the template's small picture.
const platform::ControlSpec kTemplate[] = {
    {850, Ctl::Button, "OK", 51, 217, 29, 14},
    {2, Ctl::Button, "Cancel", 88, 217, 29, 14},
    {IDC_STATIC, Ctl::Static, "CV Estimate:", 18, 13, 47, 11},
    {500, Ctl::Edit, "", 101, 14, 40, 14},
    {502, Ctl::Edit, "", 101, 67, 40, 14},
    {503, Ctl::Edit, "", 102, 88, 40, 14},
    {504, Ctl::Edit, "", 102, 107, 40, 14},
    {753, Ctl::Edit, "", 102, 127, 40, 14},
    {519, Ctl::Button, "G1 Mean:", 17, 68, 62, 14},
    {520, Ctl::Button, "G2 Mean:", 17, 89, 63, 14},
    {755, Ctl::Button, "Aneu. Pk Mean:", 18, 128, 63, 14},
    {IDC_STATIC, Ctl::Static, "Order of S:", 16, 190, 55, 8},
    {518, Ctl::Check, "G2/G1 Fixed", 18, 111, 61, 10},
    {754, Ctl::Check, "Aneu. Peak CV = G1 CV", 17, 47, 130, 10},
    {505, Ctl::Check, "&Background Fit", 17, 170, 85, 10},
    {854, Ctl::Check, "G2 CV = G1 CV", 17, 28, 71, 10},
    {506, Ctl::DropList, "", 94, 190, 48, 58},
    {955, Ctl::Button, "Help", 125, 217, 29, 14},
    {IDC_STATIC, Ctl::Frame, "", 15, 211, 21, 20},
};

// The final true matches check box 754 in the template and switches on its exchange and storage in
// the base. Help id 955, the caption and the size 162 by 243 appear again in this file, so change
// them together.
const AddPeakKind kKind{MODEL_ANEUPLOID, 26000.0f, "Added Aneuploid Peak", 162, 243, kTemplate, 955, 1532, "G2 Mean cannot be less than G1 Mean!", true};

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Added Aneuploid Peak", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 243}};

}  // namespace

CAneuAddDialog::CAneuAddDialog(CTarlonDoc* doc) : CAddPeakDialog(doc, kKind) {}
