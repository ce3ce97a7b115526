// The "Display" dialog: which texts and curves a cell-cycle plot shows, the data panel's format,
// the shading of the component curves and the fill pattern and colour of each of the 16 curves,
// for one of the four display types.
//
// The dialog works live: every click is stored at once into the application (the edited display
// type's tables and the current members), the active document's block copies and the saved
// blocks, and the document redraws. OK applies once more; Esc keeps what was applied.
#pragma once

#include <QBrush>

#include <array>
#include <optional>

#include "platform/dialogtable.h"
#include "platform/logfont.h"

class CTarlonDoc;

// Index of the curve selected in the curve list (kept from one opening to the next) and of the
// pattern last picked (kept for the life of the process).
extern int g_nDisplayDlgCurve;
extern int g_nDisplayDlgLastPattern;

class CDisplayDialog : public platform::CTableDialog {
public:
    enum { IDD = 30725 };
    enum : int {
        IDC_DISPLAY_1 = 33980,  // .. 33983
        IDC_FULL = 1770,
        IDC_PARTIAL = 1771,
        IDC_MINIMAL = 1772,
        IDC_SHADE_ALL = 1780,
        IDC_SHADE_S = 1781,
        IDC_SHADE_NONE = 1782,
        IDC_CURVES = 960,
        IDC_PATTERNS = 961,
        IDC_SAMPLE = 962,
        IDC_COLOR = 963,
        ID_DISPLAY_HELP = 800,
        IDC_X10 = 1407,
        IDC_MINOR_TIC = 1409,
        IDC_X5 = 1406,
        IDC_DATA = 1400,
        IDC_DATE = 1405,
        IDC_INTERP = 1402,
        IDC_MODEL_NAME = 1404,
        IDC_SUMMARY = 1403,
        IDC_CONFIDENCE = 1401,
        IDC_CIRCLE = 821,
        IDC_DASHED = 820,
        IDC_RAW_LINE = 822,
        IDC_GATE = 1408,
        IDC_EXCLUDE = 1009,
    };
    static constexpr int kHelpContext = 503;
    static constexpr int kFlags = 14;
    // The flag members' check boxes, in member order.
    static constexpr std::array<int, kFlags> kCheckIds = {IDC_X10,        IDC_MINOR_TIC, IDC_X5,      IDC_DATA,
                                                          IDC_DATE,       IDC_INTERP,    IDC_MODEL_NAME,
                                                          IDC_SUMMARY,    IDC_CONFIDENCE, IDC_CIRCLE,
                                                          IDC_DASHED,     IDC_RAW_LINE,  IDC_GATE,    IDC_EXCLUDE};
    enum Flag : int { kX10, kMinorTic, kX5, kData, kDate, kInterp, kModelName, kSummary, kConfidence,
                      kCircle, kDashed, kRawLine, kGate, kExclude };

    // Takes the active document (may be null) and loads the current display type into it.
    explicit CDisplayDialog(CTarlonDoc* doc, QWidget* parent = nullptr);

    int DoModal();

    // The pattern brush of a screen pattern id 100..115: its 8x8 bitmap with the ink in `color`;
    // nothing for any other id.
    static std::optional<QBrush> MakePatternBrush(int patternId, platform::ColorRef color);
    // Whether the sample box shows a pattern now.
    // test seam: whether the sample shows a pattern, for inspection
    bool SamplePainted() const { return m_bSamplePainted; }

    std::array<int, kFlags> m_nFlag{};
    std::array<int, 16> m_nPattern{};
    std::array<platform::ColorRef, 16> m_crColor{};

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void LoadDisplaySettings(int n);
    void SaveDisplaySettings(int n);
    void SwitchDisplayType(int type);
    void InitControls();
    void ExchangeFlags(bool save);
    void ApplySettings();
    void ApplyAndRedraw();
    void DrawPatternSample();
    int SelectedCurve() const;

    CTarlonDoc* m_pDoc;
    bool m_bSamplePainted = false;
};
