// The "Print Options" dialog: graphs per page, black and white, fine shading and the
// alternative print method; "Eject Paper Now" ends the page in progress.
#pragma once

#include "platform/dialogtable.h"

class CPSETUP : public platform::CTableDialog {
public:
    enum { IDD = 30733 };
    enum : int {
        IDC_FINE_SHADING = 1740,
        IDC_BLACK_WHITE = 1741,
        IDC_ALT_METHOD = 1742,
        IDC_GRAPHS_1 = 1751,  // 1751..1755: 1, 2, 3, 4, 6 graphs per page
        IDC_GRAPHS_6 = 1755,
        ID_EJECT_PAPER = 905,
        ID_PRINT_HELP = 800,
    };

    explicit CPSETUP(QWidget* parent = nullptr);
    int DoModal();

    int m_bBlackWhite = 0;
    int m_bFineShading = 0;
    int m_bAltMethod = 0;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnAlternativePrintMethod();
};

// The alternative print method's warning, asked once a run (by this dialog or the batch options
// when the box is found on); false when the user declined it this time. Once asked, later calls
// agree without asking.
bool ConfirmAlternativePrintMethod();
extern int g_bAltPrintWarned;

// The graphs per page of a radio button, and the button of a number of graphs.
int GraphsPerPageOfButton(int id);
int ButtonOfGraphsPerPage(int graphs);
