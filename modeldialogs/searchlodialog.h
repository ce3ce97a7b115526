// "G1 Search": the lower channel limit above which the engine's peak detection looks for the
// G0/G1 peak. The engine keeps it as a fraction of the analysis range (cDataVars.SearchLo); the
// dialog shows it in channels, takes it typed or picked on the histogram, and on OK stores the
// fraction and runs the peak search and start values again.
#pragma once

#include "platform/dialogtable.h"

class CTarlonDoc;

class CSearchLoDialog : public platform::CTableDialog {
public:
    enum : int { IDD = 999, IDC_SEARCH_FOR_G1 = 519, IDC_CHANNEL = 502 };

    explicit CSearchLoDialog(CTarlonDoc* doc);

    // Shows the document's limit in channels, makes the dialog the document's active one (3100)
    // and opens its window.
    bool CreateModeless();

    int ModelCode() const { return 3100; }
    CTarlonDoc* Document() const { return m_pDoc; }
    // Shows the member (set from a document file): it becomes the document's pick value, which
    // the edit follows.
    void ShowMembers();

    float m_fG1SearchChannel = 0.0f;

protected:
    void OnCommand(int id, int code) override;
    long WindowProc(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    bool DoDataExchange(bool save);
    void OnSearchForG1();
    void OnValidatePick();
    void Close();

    CTarlonDoc* m_pDoc;
    // The stored fraction when the window opened and when the last pick began: a pick puts a
    // channel into the field while it is on the histogram, and Cancel or a refused pick put the
    // fraction back.
    double m_dSearchLoAtOpen = 0.0;
    double m_dSearchLoBeforePick = 0.0;
};
