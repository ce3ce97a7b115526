// The "G2/G1 Ratio" dialog: the default G2/G1 ratio the fits use when the ratio is held fixed.
#pragma once

#include "platform/dialogtable.h"

class CG2G1Ratio : public platform::CTableDialog {
public:
    enum { IDD = 1410 };
    enum : int { IDC_RATIO_LABEL = 1008, IDC_RATIO = 1410, ID_RATIO_HELP = 800 };

    explicit CG2G1Ratio(QWidget* parent = nullptr);

    // Runs the dialog; IDOK or IDCANCEL.
    int DoModal();

    float m_fRatio = 0.0f;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;
};

// The dialog as the main frame's "G2/G1 =" runs it: true after OK (the ratio then stands in
// g_fDefaultG2G1Ratio and the active document's ratios follow).
bool RunG2G1RatioDialog(QWidget* parent);
