// "Batch Mode Fit": what the two batch modes of the file-open dialog do. Text and "OK" only.
#pragma once

#include "platform/dialogtable.h"

class CFutureModeAutofitDialog : public platform::CTableDialog {
public:
    enum : int { IDD = 180 };

    explicit CFutureModeAutofitDialog(QWidget* parent = nullptr);
    int DoModal();

protected:
    void OnCommand(int id, int code) override;
    void OnOK() override { EndDialog(platform::IDOK); }
    void OnCancel() override { EndDialog(platform::IDCANCEL); }
};
