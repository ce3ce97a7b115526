/*
 * Shows a modal page of fixed text about the two batch modes and closes on OK. DoModal hands the
 * constant control table to DoModalFromTable, and a click comes back through OnCommand to the OnOK
 * of the class. No setting is read or stored. The same table is also registered under its title
 * during static initialization.
 */
#include "app/futuremodeautofitdialog.h"

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 180.
const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Static, "Two batch modes are available for you to analyze a group of files:", 10, 8, 300, 10},
    {IDC_STATIC, Ctl::Static, "1. User's Batch Autofit", 10, 24, 300, 10},
    {IDC_STATIC, Ctl::Static,
     "In this mode, you select multiple files and program will analyze all the files according to conditions set in "
     "Batch Fitting Options.",
     22, 36, 288, 20},
    {IDC_STATIC, Ctl::Static, "2. Future Mode Autofit", 10, 62, 300, 10},
    {IDC_STATIC, Ctl::Static,
     "In this mode, you select the first file of the batch.  When program finish fitting of the current file, it will "
     "retreive the next file when next file is available where next file must meets following conditions:",
     22, 74, 288, 28},
    {IDC_STATIC, Ctl::Static, "(a) the first 6 characters of the next file is identical to that of the current file. ",
     30, 106, 280, 18},
    {IDC_STATIC, Ctl::Static, "(b) the time stamped on the next file is after that of the current file.", 30, 126,
     280, 18},
    {IDC_STATIC, Ctl::Static,
     "p.s. The program checks to see if such file exists and automactically performs analysis when this file becomes "
     "available. That is why it is called \"Future Mode Autofit\"",
     10, 150, 300, 36},
    {platform::IDOK, Ctl::Button, "OK", 135, 198, 50, 14},
};

// Title and size stand here and again in DoModal, so a change has to be made in both places. The
// span stays valid because kTemplate lives as long as the program.
const platform::RegisterDialogTemplate kRegisteredTemplate{{"Batch Mode Fit", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 321, 221}};

}  // namespace

CFutureModeAutofitDialog::CFutureModeAutofitDialog(QWidget* parent) : CTableDialog(parent) {}

int CFutureModeAutofitDialog::DoModal() { return DoModalFromTable(kTemplate, "Batch Mode Fit", 321, 221); }

void CFutureModeAutofitDialog::OnCommand(int id, int code) {
    // Both tests must hold: other notifications of the button, and clicks with any other id, do
    // nothing here.
    if (code == platform::BN_CLICKED && id == platform::IDOK) OnOK();
}
