// Dialogs built in code from a control table.
//
// Each dialog template of the program is a table of controls, each with its numeric id, kind,
// text and place in dialog units. CTableDialog builds the widgets from the table once, finds
// every control by its id, turns the widgets' signals into the notifications the dialog's
// handlers take (BN_CLICKED, EN_UPDATE, EN_KILLFOCUS, CBN_SELCHANGE), and takes the private messages either
// sent (SendMessage, a direct call) or posted (a PostedMessageEvent).
//
// A modeless dialog object outlives its window: CreateWindowFromTable shows it and runs
// OnInitDialog, DestroyWindow takes the window away; HasWindow tells which. A modal dialog runs
// through DoModalFromTable until a handler calls EndDialog.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <span>
#include <vector>

#include "platform/postedmessage.h"

class QWidget;

namespace platform {

// Notification codes of the controls.
constexpr int BN_CLICKED = 0;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;
constexpr int EN_KILLFOCUS = 0x0200;
constexpr int EN_UPDATE = 0x0400;
// A drop-down list's choice: the selection changed (CBN_SELCHANGE) and the choice was taken
// (CBN_SELENDOK); a user's choice reports both, in this order.
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_SELENDOK = 9;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;

// Scroll codes of a scroll bar's notification (OnVScroll).
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_ENDSCROLL = 8;

// A vertical scroll bar (Ctl::VScroll) works as a pair of arrows: it reports line and page
// steps and never reaches an end of its own.
// A list box (Ctl::List) reports LBN_SELCHANGE when the user picks an item, and LBN_DBLCLK after
// it when the user double-clicks one (the item is selected first); a password edit
// (Ctl::Password) masks what is typed.
// A progress bar (Ctl::Progress) shows a position within a range the dialog sets.
// A horizontal scroll bar (Ctl::HScroll) works the same way and reports to OnHScroll, with
// SB_LINELEFT and SB_LINERIGHT for its arrows. A multi-line edit (Ctl::MultiEdit) takes Enter as a
// line break and scrolls its text.
enum class Ctl { Static, Edit, Button, Check, Radio, DropList, Group, Frame, VScroll, List, Password, HScroll, MultiEdit, Progress };

struct ControlSpec {
    int id;
    Ctl kind;
    const char* text;
    int x, y, w, h;  // dialog units
};

// Dialog units to pixels (the 8-point dialog font: 4 horizontal units and 8 vertical units per
// average character cell of 6 x 13 pixels).
inline int DluX(int x) { return x * 6 / 4; }
inline int DluY(int y) { return y * 13 / 8; }

// The tables place controls for another system's font. As a dialog is built, every label, check
// box, option button, push button and group title is widened to its text in the dialog's font
// (a label of several lines wraps, and grows until its text fits its box); what lies right of
// (or below) a grown control moves with it, a group box holding it grows with it, and the dialog
// grows to hold them all and to show its whole title.

// The width a title bar needs to show a caption whole (the caption in a bold face of the
// application's font, the window icon and the three window buttons).
int TitleBarWidth(const QString& caption);

// Every dialog template of the program, registered where the template is defined.
struct DialogTemplate {
    const char* caption;
    std::span<const ControlSpec> (*table)();
    int widthDlu, heightDlu;
};
// test seam: the registered templates, for laying every one of them out in tests.
const std::vector<DialogTemplate>& DialogTemplates();
struct RegisterDialogTemplate {
    explicit RegisterDialogTemplate(const DialogTemplate& t);
};

class CTableDialog : public QDialog {
public:
    explicit CTableDialog(QWidget* parent = nullptr);
    ~CTableDialog() override;

    // ---- Window ------------------------------------------------------------------------------
    bool HasWindow() const { return m_bHasWindow; }
    void DestroyWindow();
    // A modeless dialog whose window exists comes back in front of the window a click activated,
    // with the keyboard focus on its default button (else its first field), so Enter reaches it.
    void BringToFront();
    // A modeless dialog whose window exists comes back restored and in front of the other
    // windows, while the keys stay with the window the user works in.
    void ComeForward();

    // ---- Controls ----------------------------------------------------------------------------
    QWidget* GetDlgItem(int id) const;
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    bool IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, bool checked);
    // A drop-down list's or list box's selection (-1 none) and its setting.
    int GetCurSel(int id) const;
    void SetCurSel(int id, int index);
    // Adds an item at the end of a drop-down list or list box; empties one.
    void AddString(int id, const QString& text);
    // The most characters an edit takes.
    void LimitText(int id, int count);
    void EnableDlgItem(int id, bool enable);
    // A progress bar's range and position.
    void SetProgressRange(int id, int lo, int hi);
    void SetProgressPos(int id, int pos);
    int GetProgressPos(int id) const;

    // What a user does, as the controls report it: typing into an edit control (EN_UPDATE),
    // leaving it (EN_KILLFOCUS), clicking a button or check box (BN_CLICKED). Tests drive
    // dialogs through these by control id.
    void TypeInto(int id, const QString& text);
    void LeaveControl(int id);
    bool ClickButton(int id);
    // Picking an item of a list box (LBN_SELCHANGE); false for a disabled list or a bad index.
    bool SelectListItem(int id, int index);
    // A scroll bar's arrow or page area (SB_LINEUP, SB_LINEDOWN, ...).
    bool Scroll(int id, int code);
    // Choosing an item of a drop-down list, as the user does (CBN_SELCHANGE, CBN_SELENDOK).
    bool ChooseListItem(int id, int index);

    // The button Enter presses (0: none, Enter then reaches OnOK) and the control that has the
    // focus when the dialog opens; both found from the table when the controls are built.
    // test seam: the button Enter presses, for inspection
    int DefaultButtonId() const { return m_nDefaultButton; }
    // test seam: the control that takes the focus first, for inspection
    int FirstFieldId() const { return m_nFirstField; }
    // Enter: the focused push button, else the default button; false when neither is there.
    bool PressDefaultButton();

    // ---- Messages ----------------------------------------------------------------------------
    // A sent message: handled before the call returns; the handler's result.
    long SendMessage(unsigned message, platform::WPARAM wParam = 0, platform::LPARAM lParam = 0);

protected:
    // Builds the controls once (later calls keep them) and shows the window; then OnInitDialog.
    bool CreateWindowFromTable(std::span<const ControlSpec> table, const char* caption, int widthDlu, int heightDlu,
                               const std::map<int, std::vector<const char*>>& listItems = {});

    // Builds the controls once, runs OnInitDialog and then the dialog's own event loop until a
    // handler calls EndDialog; the code given to EndDialog (IDOK, IDCANCEL).
    int DoModalFromTable(std::span<const ControlSpec> table, const char* caption, int widthDlu, int heightDlu,
                         const std::map<int, std::vector<const char*>>& listItems = {});
    // Ends a modal dialog with a result code (a modeless one loses its window).
    void EndDialog(int result);

    virtual bool OnInitDialog() { return true; }
    // A control's notification.
    virtual void OnCommand(int id, int code) { (void)id; (void)code; }
    // A scroll bar's notification.
    virtual void OnVScroll(int id, int code) { (void)id; (void)code; }
    virtual void OnHScroll(int id, int code) { (void)id; (void)code; }
    // A private message; 0 when not handled.
    virtual long WindowProc(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) {
        (void)message; (void)wParam; (void)lParam;
        return 0;
    }
    // Enter and Escape (and the window's close box) as the dialog keys.
    virtual void OnOK() {}
    virtual void OnCancel() {}

    // ---- Data exchange -----------------------------------------------------------------------
    // Reads (save) or writes a float edit control. Reading checks the range and shows the range
    // prompt on failure (the exchange then stops: the caller returns false).
    bool DDX_Float(bool save, int id, float& value, float lo, float hi);
    bool DDX_Int(bool save, int id, int& value, int lo, int hi);
    void DDX_Check(bool save, int id, int& value);
    void DDX_CBIndex(bool save, int id, int& value);
    void DDX_Radio(bool save, int firstId, int lastId, int& value);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widgets of the table, in its order.
    std::vector<QWidget*> BuildControls(std::span<const ControlSpec> table,
                                        const std::map<int, std::vector<const char*>>& listItems);
    void FindDefaultAndFirstField(std::span<const ControlSpec> table);
    // Widens the text controls to their texts (see above); the dialog's size that holds them.
    QSize FitTextControls(const std::vector<QWidget*>& widgets, QSize size);
    // OnInitDialog, then the focus into the first field unless OnInitDialog placed it.
    bool InitDialogWithFocus();

    void Build(std::span<const ControlSpec> table, const char* caption, int widthDlu, int heightDlu,
               const std::map<int, std::vector<const char*>>& listItems);

    bool m_bHasWindow = false;
    bool m_bBuilt = false;
    bool m_bModal = false;
    int m_nDefaultButton = 0;
    int m_nFirstField = 0;
    std::map<int, QWidget*> m_controls;
    std::map<QObject*, int> m_ids;
};

// The application's help call (context number) of the dialogs' Help buttons and keys; empty: no
// help.
std::function<void(int context)>& DialogHelp();

}  // namespace platform
