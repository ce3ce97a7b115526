// "Mouse Instruction": tells the user how to pick the peak in the noise region before that pick
// starts. Modal, with an OK button only.
#pragma once

#include "platform/dialogtable.h"

class MoveMouse : public platform::CTableDialog {
public:
    static constexpr int kTemplateId = 30732;

    explicit MoveMouse(QWidget* parent = nullptr) : CTableDialog(parent) {}

    // Shows the box and waits for its OK (Escape and the close box end it too).
    int DoModal();

protected:
    void OnCommand(int id, int code) override;
    void OnOK() override { EndDialog(platform::IDOK); }
    void OnCancel() override { EndDialog(platform::IDCANCEL); }
};
