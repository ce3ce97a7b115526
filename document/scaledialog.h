// The Axis Scale dialog: the X range shown, the Y scale and the Y axis type of a document.
//
// Modal. Every change made with the scroll bar, the axis-type buttons or "Restore Defaults" is
// applied to the document at once, so the histogram follows the dialog; Enter checks the typed
// values and applies them, Escape leaves with what has been applied so far.
#pragma once

#include "platform/dialogtable.h"

class CTarlonDoc;
class QKeyEvent;

class CScaleDialog : public platform::CTableDialog {
public:
    enum { IDD = 996 };
    // Control ids of the template.
    enum : int {
        IDC_LOWER_X = 700,
        IDC_UPPER_X = 701,
        IDC_Y_SCALE = 702,
        IDC_Y_SCALE_SPIN = 703,
        IDC_LINEAR = 704,
        IDC_LOGARITHMIC = 705,
        IDC_LOWER_X_LABEL = 706,
        IDC_UPPER_X_LABEL = 707,
        IDC_RESTORE_DEFAULTS = 708,
        ID_SCALE_HELP = 800,
    };
    static constexpr int kHelpContext = 2001;
    // Limits of the typed values.
    static constexpr int kMinChannel = 1;
    static constexpr int kMaxChannel = 1024;
    static constexpr float kMaxYScale = 1024.0f;
    // The scroll bar's step and the smallest Y scale it gives.
    static constexpr float kYScaleStep = 0.1f;

    explicit CScaleDialog(CTarlonDoc* doc, QWidget* parent = nullptr);

    // Runs the dialog; IDOK or IDCANCEL.
    int DoModal();

    // Moves the members into the controls (save false) or checks the controls and takes them into
    // the members (save true). A value that fails its check is refused with a message, focus goes
    // to its control and no member changes.
    bool UpdateData(bool save);
    // Writes the members into the document, redraws the curves and rescales its views.
    void Apply();

    int m_nLowerX = 1;
    int m_nUpperX = 256;
    float m_fYScale = 1.0f;
    int m_nYAxisType = 0;  // 0 linear, 1 logarithmic

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnVScroll(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnAxisType(int type);
    void OnRestoreDefaults();

    CTarlonDoc* m_pDoc;
};

// The Axis Scale dialog of a document; true when it ended with OK.
bool RunScaleDialog(CTarlonDoc& doc);
