// The Parameter Selection window: its template, its start, the software parameters, and OK and
// Cancel, which hand the gating to the input engine or drop it.
#include "gating/paramseldlg.h"

#include <QComboBox>
#include <QEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/dataload.h"
#include "app/helpwindow.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "input/softparams.h"
#include "platform/displaytext.h"
#include "platform/messagebox.h"

using platform::Ctl;
using platform::ControlSpec;

GatingBlock g_GatingBlock = {};
GateLinkRecord g_Gate1PLinks[40] = {};
GateLinkRecord g_Gate2PLinks[kGate2PSlots] = {};
QPointer<platform::CChildFrame> g_Gate1PFrames[kGate1PSlots];
QPointer<platform::CChildFrame> g_Gate2PFrames[kGate2PSlots];
QPointer<platform::CChildFrame> g_DnaFrames[kDnaSlots];
int g_n2PGateRegions[kGate2PSlots] = {};
int g_nLast1PWindow = -1;
int g_nLast2PWindow = -1;
int g_bParamSelFocus = 0;
int g_bGatingDefined = 0;
int g_bReplayingProtocol = 0;
int g_bGatingSetupPending = 0;
int g_bGatingRefreshSuppressed = 0;
int g_bLastProWritten = 0;
int g_bListModeTypeChanged = 0;
int g_bHideGatingInBatch = 0;
int g_bCloseGateWindowsAfterGating = 0;
std::string g_strParamSelCaption;
char g_szGateString[kGateTextSize] = {};
char g_szGateXName[260] = {};
char g_szGateYName[260] = {};
CMDIDialog* g_pParamSelDlg = nullptr;

// test seam: the gating globals reset between tests
void ResetGatingGlobals() {
    std::memset(&g_GatingBlock, 0, sizeof g_GatingBlock);
    std::memset(g_Gate1PLinks, 0, sizeof g_Gate1PLinks);
    std::memset(g_Gate2PLinks, 0, sizeof g_Gate2PLinks);
    std::fill(std::begin(g_Gate1PFrames), std::end(g_Gate1PFrames), nullptr);
    std::fill(std::begin(g_Gate2PFrames), std::end(g_Gate2PFrames), nullptr);
    std::fill(std::begin(g_DnaFrames), std::end(g_DnaFrames), nullptr);
    std::fill(std::begin(g_n2PGateRegions), std::end(g_n2PGateRegions), 0);
    g_nLast1PWindow = g_nLast2PWindow = -1;
    g_bParamSelFocus = g_bGatingDefined = g_bReplayingProtocol = g_bGatingRefreshSuppressed = g_bGatingSetupPending = 0;
    g_bLastProWritten = g_bListModeTypeChanged = g_bHideGatingInBatch = g_bCloseGateWindowsAfterGating = 0;
    g_strParamSelCaption.clear();
    g_szGateString[0] = g_szGateXName[0] = g_szGateYName[0] = '\0';
    g_pParamSelDlg = nullptr;
    g_szProtocolName[0] = '\0';
    g_bProtocolRegionsLoaded = 0;
}

namespace {

using namespace psel;

constexpr const char* kOperators[] = {"+", "-", "*", "/", " "};
constexpr const char* kFunctions[] = {"log", "ln", "antilog", "antiln", " "};

// Template 133, in dialog units: the one-parameter rows (12 file parameters and 5 software
// parameters) down the left, the two-parameter rows and the software-parameter definitions on
// the right, protocol and buttons below. The window is used beside the gate windows all day, on
// screens down to 1024 x 768: laid out in this system's font it fits such a screen's work area.
constexpr int kTemplateWidth = 644;
constexpr int kTemplateHeight = 274;
const std::vector<ControlSpec>& Template() {
    static const std::vector<ControlSpec> table = [] {
        static const char* const kSoftLabels[kSoftRows] = {"Soft 1", "Soft 2", "Soft 3", "Soft 4", "Soft 5"};
        std::vector<ControlSpec> t;
        const int row = 14;
        t.push_back({platform::IDC_STATIC, Ctl::Group, "1P", 4, 2, 166, 268});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "Parameter", 10, 12, 90, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "Gate", 106, 12, 24, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "To Dorvane", 132, 12, 36, 9});
        for (int n = 0; n < 12; ++n) {
            const int y = 24 + n * row;
            t.push_back({kSlotParam + n, Ctl::DropList, "", 10, y, 92, 60});
            t.push_back({kGate1P + n, Ctl::Check, "", 110, y, 12, 10});
            t.push_back({kToDna + n, Ctl::Check, "", 140, y, 12, 10});
        }
        for (int k = 0; k < kSoftRows; ++k) {
            const int y = 24 + (12 + k) * row;
            t.push_back({platform::IDC_STATIC, Ctl::Static, kSoftLabels[k], 10, y, 92, 9});
            t.push_back({kGate1P + 12 + k, Ctl::Check, "", 110, y, 12, 10});
            t.push_back({kToDna + 12 + k, Ctl::Check, "", 140, y, 12, 10});
        }
        t.push_back({platform::IDC_STATIC, Ctl::Group, "2P", 176, 2, 230, 92});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "X Parameter", 182, 12, 90, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "Y Parameter", 278, 12, 90, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "Gate", 376, 12, 24, 9});
        for (int n = 0; n < kGate2PSlots; ++n) {
            const int y = 24 + n * row;
            t.push_back({kXParam + n, Ctl::DropList, "", 182, y, 92, 60});
            t.push_back({kYParam + n, Ctl::DropList, "", 278, y, 92, 60});
            t.push_back({kGate2P + n, Ctl::Check, "", 380, y, 12, 10});
        }
        // The software parameters' definitions: the function lists only hold short names, the
        // parameter lists as much of a name as a 1024-pixel screen leaves them.
        t.push_back({platform::IDC_STATIC, Ctl::Group, "Software Parameters", 176, 98, 462, 100});
        // The two rulers over the columns: as many rule characters as span their boxes in the
        // dialog's font (the dialog layer widens a label to its text, and rulers drawn for a
        // narrower font would stretch the window past the screen).
        t.push_back({platform::IDC_STATIC, Ctl::Static, "|=========================Definition=========================|", 182, 106,
                     384, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "|=Action=|", 574, 106, 60, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Group, "TERM1", 180, 116, 178, 80});
        t.push_back({platform::IDC_STATIC, Ctl::Group, "TERM2", 392, 116, 178, 80});
        t.push_back({platform::IDC_STATIC, Ctl::Group, "Define", 574, 116, 60, 80});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "Constant", 184, 124, 40, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "Parameter", 278, 124, 60, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "Ops.", 362, 124, 24, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "Constant", 396, 124, 40, 9});
        t.push_back({platform::IDC_STATIC, Ctl::Static, "Parameter", 490, 124, 60, 9});
        for (int k = 0; k < kSoftRows; ++k) {
            const int y = 134 + k * 12;
            t.push_back({kTerm1Const + k, Ctl::Edit, "", 184, y, 36, 11});
            t.push_back({platform::IDC_STATIC, Ctl::Static, "*", 222, y + 1, 6, 9});
            t.push_back({kTerm1Func + k, Ctl::DropList, "", 230, y, 44, 60});
            t.push_back({kTerm1Param + k, Ctl::DropList, "", 278, y, 76, 60});
            t.push_back({kOperator + k, Ctl::DropList, "", 362, y, 26, 60});
            t.push_back({kTerm2Const + k, Ctl::Edit, "", 396, y, 36, 11});
            t.push_back({platform::IDC_STATIC, Ctl::Static, "*", 434, y + 1, 6, 9});
            t.push_back({kTerm2Func + k, Ctl::DropList, "", 442, y, 44, 60});
            t.push_back({kTerm2Param + k, Ctl::DropList, "", 490, y, 76, 60});
            t.push_back({kDefine + k, Ctl::Button, "", 584, y, 40, 11});
        }
        t.push_back({platform::IDC_STATIC, Ctl::Group, "Protocol", 176, 202, 230, 44});
        t.push_back({kSaveName, Ctl::Edit, "", 182, 212, 150, 12});
        t.push_back({kSaveProtocol, Ctl::Button, "Save", 340, 212, 56, 12});
        t.push_back({kLoadName, Ctl::Edit, "", 182, 228, 150, 12});
        t.push_back({kLoadProtocol, Ctl::Button, "Load", 340, 228, 56, 12});
        // The dialog's buttons two by two beside the protocol.
        t.push_back({platform::IDOK, Ctl::Button, "OK", 420, 210, 66, 14});
        t.push_back({platform::IDCANCEL, Ctl::Button, "Cancel", 494, 210, 66, 14});
        t.push_back({kTileWindows, Ctl::Button, "Tile Windows", 420, 230, 66, 14});
        t.push_back({kHelp, Ctl::Button, "Help", 494, 230, 66, 14});
        return t;
    }();
    return table;
}


const platform::RegisterDialogTemplate kRegisteredTemplate{{"TS", [] { return std::span<const platform::ControlSpec>(Template()); }, kTemplateWidth, kTemplateHeight}};

}  // namespace

CMDIDialog::CMDIDialog(QWidget* parent) : platform::CTableDialog(parent) {
    for (int k = 0; k < kSoftRows; ++k) {
        m_fTerm1Const[k] = m_fTerm2Const[k] = 1.0f;
        m_nTerm1Param[k] = m_nTerm2Param[k] = m_nOperator[k] = m_nTerm1Func[k] = m_nTerm2Func[k] = -1;
    }
    std::fill(std::begin(m_nXParam), std::end(m_nXParam), -1);
    std::fill(std::begin(m_nYParam), std::end(m_nYParam), -1);
    std::fill(std::begin(m_nSlotParam), std::end(m_nSlotParam), -1);
    std::fill(std::begin(m_nDnaEntrySlot), std::end(m_nDnaEntrySlot), -1);
    m_bModeless = 0;
}

CMDIDialog::~CMDIDialog() {
    delete m_pSavedResultBlock;
    if (g_pParamSelDlg == this) g_pParamSelDlg = nullptr;
}

void CMDIDialog::ShowModeless() {
    m_bModeless = 1;
    CreateWindowFromTable(Template(), "TS", kTemplateWidth, kTemplateHeight);
    m_bMinimized = 1;
    if (g_bHideGatingInBatch || g_bWatchMode) hide();
    else {
        PlaceUnderToolbars();
        raise();
        activateWindow();
    }
}

void CMDIDialog::PlaceUnderToolbars() {
    // The region and gate tools of the main window's second toolbar row are used while this
    // window is open: it opens over the windows' area, under the menu and the toolbars, centred
    // over the main window, and as far up as the screen's work area needs to show it whole.
    const CMainFrame* main = TarlonApp().m_pMainWnd;
    if (main == nullptr || !main->isVisible() || main->MdiArea() == nullptr) return;
    const QRect work = main->screen() ? main->screen()->availableGeometry() : QRect();
    const QPoint areaTop = main->MdiArea()->mapToGlobal(QPoint(0, 0));
    // Before the window manager has framed the window, its title bar is not counted in its frame
    // yet, and a move places the window's client area: the title bar goes above that.
    const QRect frame = frameGeometry();
    const int titleBar = frame.height() > height() ? 0 : style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int frameHeight = frame.height() + titleBar;
    int top = areaTop.y();
    int left = main->frameGeometry().center().x() - frame.width() / 2;
    if (work.isValid()) {
        top = std::max(work.top(), std::min(top, work.bottom() + 1 - frameHeight));
        left = std::max(work.left(), std::min(left, work.right() + 1 - frame.width()));
    }
    move(left, top + titleBar);
}

bool CMDIDialog::UpdateData(bool save) {
    for (int n = 0; n < kGate2PSlots; ++n) {
        DDX_CBIndex(save, kXParam + n, m_nXParam[n]);
        DDX_CBIndex(save, kYParam + n, m_nYParam[n]);
    }
    for (int k = 0; k < kSoftRows; ++k) {
        DDX_CBIndex(save, kTerm1Param + k, m_nTerm1Param[k]);
        DDX_CBIndex(save, kTerm2Param + k, m_nTerm2Param[k]);
        DDX_CBIndex(save, kOperator + k, m_nOperator[k]);
        if (!DDX_Float(save, kTerm1Const + k, m_fTerm1Const[k], -3.4e38f, 3.4e38f)) return false;
        DDX_CBIndex(save, kTerm1Func + k, m_nTerm1Func[k]);
        if (!DDX_Float(save, kTerm2Const + k, m_fTerm2Const[k], -3.4e38f, 3.4e38f)) return false;
        DDX_CBIndex(save, kTerm2Func + k, m_nTerm2Func[k]);
    }
    if (save) {
        m_strSaveName = GetDlgItemText(kSaveName);
        m_strLoadName = GetDlgItemText(kLoadName);
    } else {
        SetDlgItemText(kSaveName, m_strSaveName);
        SetDlgItemText(kLoadName, m_strLoadName);
    }
    for (int n = 0; n < 12; ++n) DDX_CBIndex(save, kSlotParam + n, m_nSlotParam[n]);
    return true;
}

void CMDIDialog::EnableControl(int id, bool on) {
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

int CMDIDialog::ChoiceParameter(int choice) {
    if (choice < 0) return -1;
    const int n = cInputFlags_Saved.NumParameters;
    return choice < n ? choice : kSoftSlotBase + (choice - n);
}

std::string CMDIDialog::ParameterNameOf(int parameter) {
    if (parameter < 0 || parameter >= kMaxParameters) return {};
    return std::string(TextView(cInputDescriptor_Saved.ParameterName[parameter]));
}

void CMDIDialog::FillParameterList(int id) {
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
    if (combo == nullptr) return;
    const int selected = combo->currentIndex();
    combo->clear();
    const int n = std::clamp<int>(cInputFlags_Saved.NumParameters, 0, kMaxFileSlots);
    for (int p = 0; p < n; ++p) combo->addItem(platform::DisplayText(ParameterNameOf(p)));
    for (int k = 0; k < kSoftRows; ++k)
        combo->addItem(cSoftParams_Saved.Defined[k] ? platform::DisplayText(ParameterNameOf(kSoftSlotBase + k))
                                                    : QString());
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

bool CMDIDialog::OnInitDialog() {
    const GatingSetUpScope settingUp;
    CTarlonApp& app = TarlonApp();
    // The result panel of the analysis in the globals is put back at OK.
    if (m_pSavedResultBlock == nullptr) m_pSavedResultBlock = new ResultBlock;
    std::memcpy(m_pSavedResultBlock, &cResultBlock_Saved, sizeof(ResultBlock));
    g_bParamSelFocus = 1;
    // Gating starts: region drawing on, no map parameters, no DNA walk yet.
    app.m_nGatingDialogState = 1;
    app.m_bRegionDrawing = 1;
    cInputDescriptor_Saved.Hist2DParamX = cInputDescriptor_Saved.Hist2DParamY = 0;
    cGateCounters_Saved.DnaCount = cGateCounters_Saved.MultiStarted = 0;
    cGateCounters_Saved.DnaRun = cGateCounters_Saved.DnaRunEnd = 0;
    // The caption names the file.
    setWindowTitle(platform::DisplayText(g_strParamSelCaption));

    // Which rows can be used.
    const int numParameters = cInputFlags_Saved.NumParameters;
    const int n = std::min(numParameters, 12);
    if (cDataFileInfo_Saved.DataMode == 'L') {
        for (int i = 0; i < 12; ++i) {
            EnableControl(kGate1P + i, i < n);
            EnableControl(kToDna + i, i < n);
        }
        for (int g = 0; g < kGate2PSlots; ++g) EnableControl(kGate2P + g, true);
        for (int k = 0; k < kSoftRows; ++k) {
            const bool defined = cSoftParams_Saved.Defined[k] != 0;
            EnableControl(kGate1P + 12 + k, defined);
            EnableControl(kToDna + 12 + k, defined);
            const bool flowRate = cSoftParams_Saved.Term1Func[k] == kSoftFlowRate;
            for (int id : {kTerm1Const, kTerm1Func, kTerm1Param, kOperator, kTerm2Const, kTerm2Func, kTerm2Param})
                EnableControl(id + k, !flowRate);
        }
    } else {
        for (int i = 0; i < 12; ++i) EnableControl(kGate1P + i, false);
        for (int g = 0; g < kGate2PSlots; ++g) EnableControl(kGate2P + g, false);
    }

    // The parameter lists.
    for (int i = 0; i < 12; ++i) {
        auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSlotParam + i));
        if (numParameters > 12) combo->setPlaceholderText(QStringLiteral("Click dropdown to select"));
        else combo->setPlaceholderText(i < numParameters ? platform::DisplayText(ParameterNameOf(i)) : QString());
        if (numParameters >= 12) FillParameterList(kSlotParam + i);
        if (i >= n) {
            EnableControl(kToDna + i, false);
            EnableControl(kSlotParam + i, false);
            EnableControl(kGate1P + i, false);
        }
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        FillParameterList(kXParam + g);
        FillParameterList(kYParam + g);
    }
    for (int k = 0; k < kSoftRows; ++k) {
        FillParameterList(kTerm1Param + k);
        FillParameterList(kTerm2Param + k);
        if (cSoftParams_Saved.Term1Func[k] == kSoftFlowRate) SetCurSel(kTerm1Param + k, numParameters + k);
        // Each derived parameter's operator list, nothing chosen.
        for (int id : {kOperator}) {
            auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id + k));
            combo->clear();
            for (const char* op : kOperators) combo->addItem(QString::fromLatin1(op));
            combo->setCurrentIndex(-1);
        }
        for (int id : {kTerm1Func, kTerm2Func}) {
            auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id + k));
            combo->clear();
            for (const char* f : kFunctions) combo->addItem(QString::fromLatin1(f));
            combo->setCurrentIndex(-1);
        }
    }
    // Help opens the help window at its page on gating; without a help window set up there is
    // none to open, and the button stays off rather than doing nothing.
    EnableControl(kHelp, static_cast<bool>(platform::DialogHelp()));
    ShowSoftParamDefs();
    for (int k = 0; k < kSoftRows; ++k) {
        if (!cSoftParams_Saved.Defined[k]) continue;
        m_fTerm1Const[k] = cSoftParams_Saved.Term1Const[k];
        m_fTerm2Const[k] = cSoftParams_Saved.Term2Const[k];
    }
    UpdateData(false);

    // No region is chosen.
    RegionMask2D_Saved.RegionBit = -1;

    // A file of another parameter count starts from an empty gating set-up.
    if (!g_bGatingDefined) {
        g_bReplayingProtocol = 0;
    } else if (g_bListModeTypeChanged) {
        // A file chosen in the program's own open dialog, where the reset can be asked for, and a
        // batch reset without the message.
        if (app.m_nBatchMode != 1 && !g_bChosenInOpenDialog)
            platform::ShowMessage("ListMode Type Mismatch!.  Protocol will be reset.");
        StartEmptyGatingSetUp();
    } else {
        // The set-up of the previous file, as gating finished there; one that cannot be replayed
        // here (it said why) is not kept for this file.
        if (LoadProtocol(kLastProtocolName, 0) == 0) StartEmptyGatingSetUp();
        g_bLastProWritten = 0;
    }
    // The dialog is up; the active window is maximized unless the parameter count changed.
    app.m_nGatingDialogState = 1;
    if (!g_bListModeTypeChanged && !g_bWatchMode && app.m_pMainWnd)
        if (platform::CChildFrame* child = app.m_pMainWnd->MDIGetActive()) child->showMaximized();
    return true;
}

void CMDIDialog::StartEmptyGatingSetUp() {
    std::memset(&g_GatingBlock, 0, sizeof g_GatingBlock);
    std::memset(&cSoftParams_Saved, 0xFF, sizeof cSoftParams_Saved);
    std::fill(std::begin(cSoftParams_Saved.Defined), std::end(cSoftParams_Saved.Defined), 0);
    g_bGatingRefreshSuppressed = 1;
    CTarlonApp& app = TarlonApp();
    app.CloseGateWindows(1);
    app.CloseAnalysisWindows(1);
    g_bReplayingProtocol = 0;
    ShowEmptySoftwareRows();
}

void CMDIDialog::ShowEmptySoftwareRows() {
    // The lists were filled from the table as it was: they offer no software parameter now, and
    // a choice of one is undone.
    const int n = std::clamp<int>(cInputFlags_Saved.NumParameters, 0, kMaxFileSlots);
    std::vector<int> lists;
    for (int r = 0; r < kSoftRows; ++r)
        for (int id : {kXParam + r, kYParam + r, kTerm1Param + r, kTerm2Param + r}) lists.push_back(id);
    if (n >= 12)
        for (int i = 0; i < 12; ++i) lists.push_back(kSlotParam + i);
    for (int id : lists) {
        FillParameterList(id);
        if (GetCurSel(id) >= n) SetCurSel(id, -1);
    }
    // The rows hold no definition, nor the constants an old one put there.
    for (int k = 0; k < kSoftRows; ++k) {
        m_fTerm1Const[k] = m_fTerm2Const[k] = 1.0f;
        DDX_Float(false, kTerm1Const + k, m_fTerm1Const[k], -3.4e38f, 3.4e38f);
        DDX_Float(false, kTerm2Const + k, m_fTerm2Const[k], -3.4e38f, 3.4e38f);
        for (int id : {kTerm1Func, kTerm1Param, kOperator, kTerm2Func, kTerm2Param}) SetCurSel(id + k, -1);
        for (int id : {kTerm1Const, kTerm1Func, kTerm1Param, kOperator, kTerm2Const, kTerm2Func, kTerm2Param})
            EnableControl(id + k, true);
        for (int id : {kGate1P + 12 + k, kToDna + 12 + k}) {
            CheckDlgButton(id, false);
            EnableControl(id, false);
        }
    }
}

void CMDIDialog::OnCommand(int id, int code) {
    g_bParamSelFocus = 1;
    if (code == platform::EN_KILLFOCUS) {
        if (id == kSaveName || id == kLoadName) OnKillFocusProtocolName(id);
        return;
    }
    if (code == platform::CBN_SELCHANGE) {
        if (id >= kOperator && id < kOperator + kSoftRows) OnSelChangeOps(id - kOperator);
        return;
    }
    if (code != platform::BN_CLICKED) return;
    if (id == platform::IDOK) return OnOK();
    if (id == platform::IDCANCEL) return OnCancel();
    if (id == kTileWindows) return TarlonApp().ShowGatingAndTile();
    if (id == kHelp) {
        if (platform::DialogHelp()) platform::DialogHelp()(kParamSelHelpContext);
        return;
    }
    if (id == kSaveProtocol) return OnSaveProtocol();
    if (id == kLoadProtocol) return OnLoadProtocol();
    if (id >= kGate2P && id < kGate2P + kGate2PSlots) {
        const int n = id - kGate2P;
        g_bReplayingProtocol = 0;
        if (IsDlgButtonChecked(id)) {
            UpdateData();
            OpenGate2PWindow(n, m_nXParam[n], m_nYParam[n], id);
        } else {
            CloseGate2PWindow(n);
        }
        return;
    }
    if (id >= kGate1P && id < kGate1P + 12) {
        const int n = id - kGate1P;
        g_bReplayingProtocol = 0;
        if (IsDlgButtonChecked(id)) {
            UpdateData();
            OpenGate1PWindow(n, m_nSlotParam[n], id);
        } else {
            CloseGate1PWindow(n);
        }
        return;
    }
    if (id >= kGate1P + 12 && id < kGate1P + kGate1PSlots) return GateSoftParameter(id - kGate1P - 12);
    if (id >= kToDna && id < kToDna + kDnaSlots) {
        const int n = id - kToDna;
        g_bReplayingProtocol = 0;
        if (IsDlgButtonChecked(id)) {
            UpdateData();
            if (n < 12) OpenDnaWindow(n, m_nSlotParam[n], id);
            else OpenDnaWindow(n, cInputFlags_Saved.NumParameters + (n - 12), id);
        } else {
            CloseDnaWindow(n);
        }
        return;
    }
    if (id >= kDefine && id < kDefine + kSoftRows) {
        const int k = id - kDefine;
        if (!UpdateData()) return;
        DefineSoftParameter(k, m_fTerm1Const[k], m_nTerm1Func[k], m_nTerm1Param[k], m_nOperator[k], m_fTerm2Const[k],
                            m_nTerm2Func[k], m_nTerm2Param[k], kGate1P + 12 + k, kToDna + 12 + k, 1, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters and the gate string
// ---------------------------------------------------------------------------------------------

int CMDIDialog::ActualDropdown(int slot) {
    UpdateData();
    int answer;
    if (slot >= 0 && slot < 12) answer = m_nSlotParam[slot];
    else if (slot >= 12 && slot < kGate1PSlots) answer = slot + 23;
    else {
        platform::ShowMessage("Bad actual_dropdown");
        return -999;
    }
    return answer == -1 ? slot : answer;
}

void CMDIDialog::BuildGateString() {
    const CTarlonApp& app = TarlonApp();
    const std::string delimiter(TextView(app.m_szGateDelimiter));
    // Each part is appended within the field: a long list is cut rather than written past it.
    TextCopy(g_szGateString, delimiter);
    // The share of a gate window's own gate region; a window without one (its slot 0 free) has no
    // share, whatever its statistics copy still holds from the document it was made after.
    const auto percent = [](int32_t gateCount, float pct) {
        char text[32] = {};
        if (gateCount >= 0 && pct > 0.0f && std::isfinite(pct))
            std::snprintf(text, sizeof text, "(%7.2f%%)", static_cast<double>(pct));
        return std::string(text);
    };
    for (int s = 0; s < kGate1PSlots; ++s) {
        if (!IsDlgButtonChecked(kGate1P + s)) continue;
        TextAppend(g_szGateString, ParameterNameOf(ActualDropdown(s)));
        if (const CTarlonDoc* doc = DocOf(g_Gate1PFrames[s])) TextAppend(g_szGateString, percent(doc->m_pRegionStats->R1Count[0], doc->m_pRegionStats->R1PctTot[0]));
        TextAppend(g_szGateString, delimiter);
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        if (!IsDlgButtonChecked(kGate2P + g)) continue;
        TextAppend(g_szGateString, GetDlgItemText(kXParam + g).toLocal8Bit().toStdString());
        TextAppend(g_szGateString, "&");
        TextAppend(g_szGateString, GetDlgItemText(kYParam + g).toLocal8Bit().toStdString());
        if (const CTarlonDoc* doc = DocOf(g_Gate2PFrames[g])) TextAppend(g_szGateString, percent(doc->m_pRegionStats->R2Count[0], doc->m_pRegionStats->R2PctTot[0]));
        TextAppend(g_szGateString, delimiter);
    }
    const std::size_t len = TextView(g_szGateString).size();
    if (len > 0) g_szGateString[len - 1] = '\0';
}

// ---------------------------------------------------------------------------------------------
// Software parameters
// ---------------------------------------------------------------------------------------------

void CMDIDialog::OnSelChangeOps(int k) {
    if (k < 0 || k >= kSoftRows || !UpdateData()) return;
    const bool single = m_nOperator[k] == kSoftAlone;
    for (int id : {kTerm2Const, kTerm2Func, kTerm2Param}) EnableControl(id + k, !single);
    if (single) return;
    if (m_fTerm1Const[k] == 1.0f) {
        m_fTerm1Const[k] = 150.0f;
        UpdateData(false);
    } else if (m_fTerm1Const[k] < 10.0f) {
        char text[160];
        std::snprintf(text, sizeof text, "Warning: The x_constant of (%d) might be too small for this operation! (150 is suggested)",
                      static_cast<int>(m_fTerm1Const[k]));
        platform::ShowMessage(text);
    }
}

void CMDIDialog::DefineSoftParameter(int k, float c1, int f1, int p1, int op, float c2, int f2, int p2, int gateId,
                                     int dnaId, int store, int flag) {
    if (k < 0 || k >= kSoftRows) return;
    const char* failure = nullptr;
    if (p1 < 0) failure = "Please define proper Term1 software parameter.";
    else if (op >= 0 && op <= 3 && p2 < 0) failure = "Please define proper Term1 and Term2 software parameters.";
    else if (op < 4 && (c1 <= 0.0f || c2 <= 0.0f)) failure = "Please define proper Term1 and Term2 software constants.";
    else if (op == 4 && c1 <= 0.0f) failure = "Please define proper Term1 software constant.";
    if (failure != nullptr) {
        if (TarlonApp().m_bWindowsClosed)
            failure = "Software parameter mis_match. The parameters of this file are different from the previous file. "
                      "Previous parameter setting can not be used.";
        platform::ShowMessage(failure);
        CheckDlgButton(gateId, false);
        g_bReplayingProtocol = 0;
        return;
    }
    // Nothing chosen means linear, and TERM1 alone.
    if (f1 == -1) f1 = kSoftLinear;
    if (f2 == -1) f2 = kSoftLinear;
    if (op == -1) op = kSoftAlone;
    const bool wasDefined = cSoftParams_Saved.Defined[k] != 0;
    if (CreateSoftParameter(k, c1, f1, p1, op, c2, f2, p2, flag) > 0) {
        const QString text = platform::DisplayText(ParameterNameOf(kSoftSlotBase + k));
        const int position = cInputFlags_Saved.NumParameters + k;
        std::vector<int> lists;
        for (int r = 0; r < kSoftRows; ++r) {
            for (int id : {kXParam + r, kYParam + r, kTerm1Param + r, kTerm2Param + r}) lists.push_back(id);
        }
        // Every slot list takes the new name (not only the first five).
        for (int n = 0; n < 12; ++n) lists.push_back(kSlotParam + n);
        for (int id : lists) {
            auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
            if (combo == nullptr || position > combo->count()) continue;
            if (wasDefined || position < combo->count()) combo->setItemText(position, text);
            else combo->insertItem(position, text);
        }
        if (store) {
            SoftParams& sp = cSoftParams_Saved;
            sp.Term1Const[k] = c1;
            sp.Term1Func[k] = f1;
            sp.Term1Param[k] = p1;
            sp.Operator[k] = op;
            sp.Term2Const[k] = c2;
            sp.Term2Func[k] = f2;
            sp.Term2Param[k] = p2;
            sp.Defined[k] = 1;
        }
        EnableControl(gateId, true);
        EnableControl(dnaId, true);
        // Typed by hand, a definition whose range bound holds every event at its clip is said at
        // once: its window would show one flat bar, and the lab should know why.
        if (!g_bReplayingProtocol) SayWhenEveryEventIsClipped(k, op);
    } else {
        CheckDlgButton(gateId, false);
        return;
    }
    if (cSoftParams_Saved.Defined[k]) {
        if (CTarlonDoc* doc = DocOf(g_Gate1PFrames[12 + k])) TextCopy(doc->m_szXAxisTitle, ParameterNameOf(kSoftSlotBase + k));
        TarlonApp().UpdateGatingDialog(nullptr);
    }
}

void CMDIDialog::SayWhenEveryEventIsClipped(int k, int op) {
    const int slot = kSoftSlotBase + k;
    const int32_t* values = Dynamic_Ydat[slot];
    const int64_t events = cInputDescriptor_Saved.EventCount;
    const int32_t range = cInputDescriptor_Saved.ParameterRange[slot];
    if (values == nullptr || events <= 0 || YdatLength[slot] < events) return;
    for (int64_t i = 0; i < events; ++i)
        if (values[i] != 0 && values[i] != range) return;
    const char* const operators[] = {"+", "-", "*", "/", " "};
    const std::string opText = op >= 0 && op <= kSoftAlone ? operators[op] : "?";
    char text[900];
    std::snprintf(text, sizeof text,
                  "Software parameter %d (%s) has the range %d, the bound of its operator \"%s\" over the ranges of its "
                  "terms, and every event lies at 0 or at that bound: its histogram shows no distribution.",
                  k + 1, ParameterNameOf(slot).c_str(), range, opText.c_str());
    platform::ShowMessage(text);
}

int CMDIDialog::CreateSoftParameter(int k, float c1, int f1, int p1, int op, float c2, int f2, int p2, int flag) {
    CTarlonApp::LoadWorkBlocks();
    const int answer = cCreate_Software_Parameter(k, c1, f1, p1, op, c2, f2, p2, flag);
    CTarlonApp::StoreWorkBlocks();
    return answer;
}

void CMDIDialog::GateSoftParameter(int k) {
    if (k < 0 || k >= kSoftRows) return;
    const int id = kGate1P + 12 + k;
    if (IsDlgButtonChecked(id)) {
        if (!UpdateData()) return;
        if (!cSoftParams_Saved.Defined[k])
            DefineSoftParameter(k, m_fTerm1Const[k], m_nTerm1Func[k], m_nTerm1Param[k], m_nOperator[k], m_fTerm2Const[k],
                                m_nTerm2Func[k], m_nTerm2Param[k], id, kToDna + 12 + k, 1, 0);
        if (IsDlgButtonChecked(id)) OpenGate1PWindow(12 + k, kSoftSlotBase + k, id);
    } else {
        CloseGate1PWindow(12 + k);
    }
}

void CMDIDialog::ShowSoftParamDefs() {
    const SoftParams& sp = cSoftParams_Saved;
    const int n = cInputFlags_Saved.NumParameters;
    for (int k = 0; k < kSoftRows; ++k) {
        if (!sp.Defined[k]) continue;
        if (sp.Term1Func[k] == kSoftFlowRate) {
            SetCurSel(kTerm1Param + k, n + k);
            continue;
        }
        SetCurSel(kTerm1Func + k, sp.Term1Func[k]);
        SetCurSel(kTerm1Param + k, sp.Term1Param[k]);
        SetCurSel(kOperator + k, sp.Operator[k]);
        SetCurSel(kTerm2Func + k, sp.Term2Func[k]);
        SetCurSel(kTerm2Param + k, sp.Term2Param[k]);
    }
}

// ---------------------------------------------------------------------------------------------
// OK, Proceed, Cancel
// ---------------------------------------------------------------------------------------------

void CMDIDialog::OnOK() {
    if (m_pSavedResultBlock != nullptr) std::memcpy(&cResultBlock_Saved, m_pSavedResultBlock, sizeof(ResultBlock));
    if (g_BatchIndex >= g_BatchLast && g_BatchLast == 0 && g_bRTQuickFitEnable) TarlonApp().BeginWatchMode();
    OnProceed();
}

void CMDIDialog::OnProceed() {
    CTarlonApp& app = TarlonApp();
    g_bHideGatingInBatch = (g_BatchIndex >= 0 && app.m_nBatchMode >= 1) ? 1 : 0;
    if (!g_bWatchMode) app.RestoreAllWindows();
    CloseWithGating(1);
    app.m_bGateRegionChanged = 1;
}

void CMDIDialog::OnCancel() {
    if (TarlonApp().m_nBatchMode >= 1) {
        platform::ShowMessage("Gating information is needed in batch processing.  Cancel aborted!");
        return;
    }
    CloseWithGating(0);
    cFreeDynamic_Ydat();
}

void CMDIDialog::FreeListModeData() { cFreeDynamic_Ydat(); }

void CMDIDialog::mousePressEvent(QMouseEvent* event) {
    platform::CTableDialog::mousePressEvent(event);
    g_bParamSelFocus = 1;
}

void CMDIDialog::changeEvent(QEvent* event) {
    platform::CTableDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    g_bParamSelFocus = 1;
    m_bMinimized = isMinimized() ? 1 : 0;
}

void CMDIDialog::CloseWithGating(int bProceed) {
    CTarlonApp& app = TarlonApp();
    InputDescriptor& d = cInputDescriptor_Saved;
    GateCounters& counters = cGateCounters_Saved;
    // The windows' gate links are kept; the DNA walk starts again from nothing.
    SaveGateLinks();
    app.m_bGateWindowOpened = 0;
    app.m_bGateWindowOpened = 1;
    counters.Regate = 1;
    counters.DnaRun = 1;
    counters.DnaRunEnd = 0;
    counters.DnaCount = 0;
    // The one-parameter gates of the open, checked windows.
    for (int s = 0; s < kGate1PSlots; ++s) {
        d.GateEverything[s] = 0;
        const CTarlonDoc* doc = DocOf(g_Gate1PFrames[s]);
        if (doc != nullptr && IsDlgButtonChecked(kGate1P + s)) {
            d.GateOn[s] = 1;
            d.GateEverything[s] = GateRegionDrawn(doc, false) ? 0 : 1;
        } else {
            d.GateOn[s] = 0;
        }
    }
    // The DNA list: the parameter each open, checked DNA window reads (1-based), the software
    // parameters as 36..40, in slot order.
    for (int i = 1; i <= kDnaSlots; ++i) d.DnaParamList(i) = 0;
    std::fill(std::begin(m_nDnaEntrySlot), std::end(m_nDnaEntrySlot), -1);
    for (int s = 0; s < kDnaSlots; ++s) {
        if (g_DnaFrames[s] == nullptr || !IsDlgButtonChecked(kToDna + s)) continue;
        const int parameter = s < 12 ? ActualDropdown(s) : kSoftSlotBase + (s - 12);
        if (parameter < 0) continue;
        m_nDnaEntrySlot[counters.DnaCount] = s;
        d.DnaParamList(counters.DnaCount + 1) = static_cast<int16_t>(parameter + 1);
        ++counters.DnaCount;
    }
    // The two-parameter gates.
    for (int g = 0; g < kGate2PSlots; ++g) {
        const CTarlonDoc* doc = DocOf(g_Gate2PFrames[g]);
        if (doc != nullptr && IsDlgButtonChecked(kGate2P + g)) {
            d.RegionGateOn[g] = 1;
            d.RegionGateEverything[g] = GateRegionDrawn(doc, true) ? 0 : 1;
        } else {
            d.RegionGateOn[g] = 0;
        }
    }
    // The gate text, and gating ends.
    if (bProceed) BuildGateString();
    app.m_bRegionDrawing = 0;
    app.m_nGatingDialogState = -1;

    // The set-up as it stands becomes "Last.Pro", replayed for the next list-mode file.
    if (bProceed || app.ActiveDocument() != nullptr) {
        WriteProtocol(kLastProtocolName);
        g_bLastProWritten = 1;
    }
    if (bProceed) {
        // A later file of a batch goes on with the first file's parameters even when its own
        // set-up opened no window (the gating could not be replayed on it): the batch says what
        // it lacks and goes on rather than waiting for a window nobody sees.
        const bool laterBatchFile = app.m_nBatchMode >= 1 && !g_bBatchGatingPending;
        if (app.ActiveDocument() == nullptr && !laterBatchFile) {
            // Nothing to analyse yet: the window stays for the user to open a DNA window.
            app.m_nGatingDialogState = 1;
            return;
        }
        app.ProcessBatchFile();
        // A batch goes on with its next listed file; past the list's end the posted open would
        // only close the windows of the file just analysed. Watch mode's next file is taken by
        // the watch alone, once this one is done.
        if (app.m_nBatchMode == 1 && !g_bWatchMode && g_BatchIndex < g_BatchLast) {
            g_bBatchGatingPending = 0;
            if (app.m_pMainWnd) {
                platform::PostMessage(app.m_pMainWnd, WM_OPEN_NEXT_FILE);
                platform::PostMessage(app.m_pMainWnd, WM_GATING_DONE);
            }
        }
        InvalidateGateWindows();
        if (g_bCloseGateWindowsAfterGating) app.CloseGateWindows(0);
        app.CloseAnalysisWindows(0);
        if (!app.Unattended() && app.m_pMainWnd) app.m_pMainWnd->MDITileVertical();
        g_bParamSelFocus = 0;
        app.m_bRegionDrawing = 1;
    } else {
        app.CloseGateWindows(0);
        app.CloseAnalysisWindows(0);
    }
    app.m_nGatingDialogState = -1;
    if (g_pParamSelDlg == this) g_pParamSelDlg = nullptr;
    DestroyWindow();
    deleteLater();
}
