// "Exclude Region": up to four channel ranges taken out of the fit. The ranges are rectangles
// drawn on the histogram (the document's four quadrant region slots); after every drawn, moved,
// resized or deleted rectangle the dialog rebuilds all exclusions from the rectangles present:
// the document's exclusion mask and its list of excluded runs, and the engine's list of the
// channels the fit uses.
#pragma once

#include "platform/dialogtable.h"

class CTarlonDoc;

class CEXCLUDE9 : public platform::CTableDialog {
public:
    enum : int {
        IDD = 30746,
        IDC_NO_MORE_REGIONS = 1081,
        IDC_REGION_1 = 1086,  // .. 1089
        IDC_AVAILABLE = 1090,
        IDC_ADD_REGION = 1119,
    };
    static constexpr int kRectangles = 4;
    static constexpr int kMaskChannels = 1024;

    explicit CEXCLUDE9(CTarlonDoc* doc);

    // Keeps and hides the document's dialog of its current ModelCode, takes ModelCode 4100 and
    // opens the window.
    bool CreateModeless();
    // The first free rectangle slot 0..3, else -1.
    static int FindFreeRegionSlot(const CTarlonDoc& doc);
    // Takes the channels m_fExcludeLow..m_fExcludeHigh out of the fit: marks them in the mask,
    // rebuilds the run list and has the engine remove them from its channel list.
    void ApplyExcludeRange();

    int ModelCode() const { return 4100; }
    CTarlonDoc* Document() const { return m_pDoc; }

    int m_nParentModelCode = 0;
    int m_nFreeRegions = 0;
    float m_fExcludeHigh = 0.0f;
    float m_fExcludeLow = 0.0f;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    long WindowProc(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    // The Delete key its instructions name deletes the selected rectangle in the histogram: the
    // dialog comes back in front after every click there, so the key reaches the dialog.
    void keyPressEvent(QKeyEvent* event) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The channels of a rectangle's left and right edges through the document's view; false
    // without a view.
    bool RectangleChannels(int slot);
    void ShowRegionText(int slot);
    void RefreshStatus();
    void OnAddRegion();
    void OnValidatePick();
    void ShowAvailable();

    CTarlonDoc* m_pDoc;
};
