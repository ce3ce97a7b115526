/*
 * Shows a modal box telling the user how to set a peak position with the mouse, and closes it on
 * OK.
 */
#include "modeldialogs/movemouse.h"

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Static, "To set peak position:", 10, 10, 110, 10},
    {IDC_STATIC, Ctl::Static, "Move mouse cursor to the peak", 10, 24, 115, 10},
    {IDC_STATIC, Ctl::Static, "click the left button to set it", 10, 38, 115, 10},
    {platform::IDOK, Ctl::Button, "OK", 40, 66, 50, 14},
};

// Registers the same table DoModal uses; the title and size are repeated there, so change both
// together.
const platform::RegisterDialogTemplate kRegisteredTemplate{{"Mouse Instruction", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 130, 90}};

}  // namespace

int MoveMouse::DoModal() { return DoModalFromTable(kTemplate, "Mouse Instruction", 130, 90); }

void MoveMouse::OnCommand(int id, int code) {
    if (code == platform::BN_CLICKED && id == platform::IDOK) OnOK();
}
