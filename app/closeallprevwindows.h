// "Close All Previous Windows Dialog": asked once when the next file opens beside open analyses:
// whether the previous files' windows close, and whether changed documents then close without a
// save prompt. The choices take effect when "Proceed" is pressed; Escape changes nothing.
#pragma once

#include "platform/dialogtable.h"

// The value of g_bSuppressSavePrompt when the dialog last opened.
extern int g_bSuppressSavePromptShown;

class CCloseAllPrevWindows : public platform::CTableDialog {
public:
    enum : int { IDD = 138, IDC_CLOSE_ALL = 862, IDC_SUPPRESS_PROMPT = 780 };

    explicit CCloseAllPrevWindows(QWidget* parent = nullptr);
    int DoModal();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnCloseAllPreviousWindows();
};
