// The Parameter Selection window: after a list-mode file is read, the user chooses here which
// parameters to look at, opens one- and two-parameter gate windows and DNA windows, defines the
// five software parameters, and hands the finished gating to the input engine with OK.
//
// There is at most one such window (g_pParamSelDlg). The gate and DNA windows it opens are
// ordinary documents of the main window; their frames are kept in g_Gate1PFrames,
// g_Gate2PFrames and g_DnaFrames by slot, null where the slot is closed.
#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "platform/dialogtable.h"

class CTarlonDoc;
namespace platform {
class CChildFrame;
}

constexpr int kGate1PSlots = 17;  // parameters 0..11 and the software parameters 1..5
constexpr int kGate2PSlots = 5;
constexpr int kDnaSlots = 17;
constexpr int kSoftRows = 5;
constexpr int kGateLinks = 44;
constexpr int kGateTextSize = 260;

// Control ids of the window (template 133).
namespace psel {
constexpr int IDD = 133;
constexpr int kXParam = 1011;      // + slot, 2P X parameter
constexpr int kYParam = 1021;      // + slot, 2P Y parameter
constexpr int kSaveProtocol = 1030;
constexpr int kSaveName = 1031;
constexpr int kLoadProtocol = 1032;
constexpr int kLoadName = 1033;
constexpr int kTileWindows = 1035;
constexpr int kDefine = 1041;      // + row
constexpr int kHelp = 1120;
constexpr int kTerm1Param = 1311;  // + row
constexpr int kTerm2Param = 1321;
constexpr int kOperator = 1351;
constexpr int kTerm1Const = 1361;
constexpr int kTerm1Func = 1371;
constexpr int kTerm2Const = 1381;
constexpr int kTerm2Func = 1391;
constexpr int kGate2P = 1801;      // + slot
constexpr int kSlotParam = 2501;   // + slot 0..11
constexpr int kGate1P = 3001;      // + slot 0..16 (3013.. the software parameters)
constexpr int kToDna = 4001;       // + slot 0..16
}  // namespace psel

// The gating set-up as the window keeps it between its gate windows (and as a protocol records
// it): per one-parameter slot and per two-parameter slot.
struct GatingBlock {
    struct OneP {
        int32_t gateOn;
        int32_t everything;  // no gate range drawn yet: every event passes
        int16_t low, high;
        int16_t param, scale;
        int32_t dnaWindow;   // a DNA window of the slot is open
    } oneP[kGate1PSlots];
    struct TwoP {
        int32_t gateOn;
        int32_t everything;
        int16_t x, y;
        VtxStr polygon;
    } twoP[kGate2PSlots];
};

// A window's links: ints 0..16 its one-parameter links, 17..21 its two-parameter links.
using GateLinkRecord = int32_t[22];

extern GatingBlock g_GatingBlock;
extern GateLinkRecord g_Gate1PLinks[40];
extern GateLinkRecord g_Gate2PLinks[kGate2PSlots];
// The windows are guarded: an entry is null once its window is gone, however it went.
extern QPointer<platform::CChildFrame> g_Gate1PFrames[kGate1PSlots];
extern QPointer<platform::CChildFrame> g_Gate2PFrames[kGate2PSlots];
extern QPointer<platform::CChildFrame> g_DnaFrames[kDnaSlots];
extern int g_n2PGateRegions[kGate2PSlots];
// Brings g_n2PGateRegions up to date from the open two-parameter gate windows: the regions drawn
// in each besides its gate (slots 1..15 in use). A slot whose window is closed keeps its count.
void RecountGate2PRegions();
extern int g_nLast1PWindow;
extern int g_nLast2PWindow;

extern int g_bParamSelFocus;
extern int g_bGatingDefined;
extern int g_bReplayingProtocol;
// 1 while the window initialises or replays a protocol: gate refreshes and the reports of
// closing gate windows wait until the set-up stands.
extern int g_bGatingSetupPending;
class GatingSetUpScope {
public:
    GatingSetUpScope() : previous_(g_bGatingSetupPending) { g_bGatingSetupPending = 1; }
    ~GatingSetUpScope() { g_bGatingSetupPending = previous_; }
    GatingSetUpScope(const GatingSetUpScope&) = delete;
    GatingSetUpScope& operator=(const GatingSetUpScope&) = delete;

private:
    int previous_;
};
extern int g_bGatingRefreshSuppressed;
extern int g_bLastProWritten;
extern int g_bListModeTypeChanged;
extern int g_bHideGatingInBatch;
extern int g_bCloseGateWindowsAfterGating;
extern std::string g_strParamSelCaption;
extern char g_szGateString[kGateTextSize];
extern char g_szGateXName[260];
extern char g_szGateYName[260];

class CMDIDialog;
extern CMDIDialog* g_pParamSelDlg;

// Protocols (gating/protocol.cpp).
extern char g_szProtocolName[260];    // the name typed into a protocol-name edit
extern int g_bProtocolRegionsLoaded;  // a protocol's gate polygons were put into the region map
// The name of the automatic protocol written when gating finishes and replayed for the next file.
inline constexpr const char* kLastProtocolName = "Last.Pro";

// Resets every global of this header (tests, and the start of a run).
void ResetGatingGlobals();

class CMDIDialog : public platform::CTableDialog {
public:
    explicit CMDIDialog(QWidget* parent = nullptr);
    ~CMDIDialog() override;

    // Creates the window from its template and shows it (hidden in a batch or watch mode).
    void ShowModeless();
    // The OK action for the main frame's gating-done message.
    void CallOnOK() { OnOK(); }
    void OnProceed();
    // Hands the gating to the input engine (bProceed: OK) or drops it (Cancel).
    void CloseWithGating(int bProceed);
    void FreeListModeData();

    // ---- Parameters --------------------------------------------------------------------------
    // The parameter a one-parameter slot reads: the slot combo's choice (0..11), 35..39 for the
    // software slots, the slot itself when nothing is chosen; -999 for a slot outside 0..16.
    int ActualDropdown(int slot);
    // The parameter of a combo choice: below NumParameters a file parameter, beyond it a
    // software parameter (35..39); -1 stays -1.
    static int ChoiceParameter(int choice);
    // Name of a parameter (0..39), empty outside.
    static std::string ParameterNameOf(int parameter);
    void BuildGateString();

    // ---- Software parameters -------------------------------------------------------------------
    void OnSelChangeOps(int row);
    void DefineSoftParameter(int row, float c1, int f1, int p1, int op, float c2, int f2, int p2, int gateId, int dnaId,
                             int store, int flag);
    // Says so when every event of software parameter `row` lies at 0 or at its range bound.
    void SayWhenEveryEventIsClipped(int row, int op);
    int CreateSoftParameter(int row, float c1, int f1, int p1, int op, float c2, int f2, int p2, int flag);
    void GateSoftParameter(int row);
    void ShowSoftParamDefs();

    // ---- Protocols ----------------------------------------------------------------------------
    // Writes the gating set-up to `name` (in the protocol folder unless a full path), then the
    // region files of the open gate windows beside it.
    void WriteProtocol(const std::string& name);
    // Reads a protocol and reopens its windows: 1 when it was read (also when it does not fit
    // this file's parameters), 0 when the user declined or the file could not be used; a file
    // that cannot be used changes nothing.
    int LoadProtocol(const std::string& path, int bSetLoadName);
    // Reopens the windows of the set-up in memory: 1 when they were reopened, 0 on a mismatch.
    int ReplayProtocol();
    void OnSaveProtocol();
    void OnLoadProtocol();
    // A protocol name typed into edit 1031 or 1033.
    void OnKillFocusProtocolName(int id);

    // ---- Gate and DNA windows ----------------------------------------------------------------
    void OpenGate2PWindow(int slot, int xChoice, int yChoice, int checkId);
    void OpenGate1PWindow(int slot, int choice, int checkId);
    void OpenDnaWindow(int slot, int choice, int checkId);
    void CloseGate2PWindow(int slot);
    void CloseGate1PWindow(int slot);
    void CloseDnaWindow(int slot);
    void OnGate2PWindowClosed(int slot);
    void OnGate1PWindowClosed(int slot);
    void OnDnaWindowClosed(int slot);
    void OnGate2PRegionDeleted(CTarlonDoc* doc);
    void OnGate1PRegionDeleted(CTarlonDoc* doc);
    void ClearGate2PLinks(int gate, CTarlonDoc* doc);
    void ClearGate1PLinks(int gate, CTarlonDoc* doc);
    void ClearGateEverything1P(int gate, CTarlonDoc* doc);
    void ClearGateEverything2P(int gate, CTarlonDoc* doc);
    void RefreshGate2PWindows(CTarlonDoc* changed);
    void RefreshGate1PWindows(CTarlonDoc* changed);
    void RefreshDnaWindows();
    void RegateDnaWindow(int slot, int checkId);
    void SetGateWindowTitle(CTarlonDoc* doc);
    void SaveGateLinks();
    void InvalidateGateWindows();

    // The slot each DNA list entry belongs to (entries 0..DnaCount-1), -1 beyond.
    // test seam: the DNA list's slots, for inspection
    const int* DnaEntrySlots() const { return m_nDnaEntrySlot; }

    // ---- Data exchange fields ------------------------------------------------------------------
    int m_nXParam[kGate2PSlots];
    int m_nYParam[kGate2PSlots];
    int m_nTerm1Param[kSoftRows];
    int m_nTerm2Param[kSoftRows];
    int m_nOperator[kSoftRows];
    float m_fTerm1Const[kSoftRows];
    float m_fTerm2Const[kSoftRows];
    int m_nTerm1Func[kSoftRows];
    int m_nTerm2Func[kSoftRows];
    QString m_strSaveName;
    QString m_strLoadName;
    int m_nSlotParam[12];
    int m_bMinimized = 0;
    int m_bModeless = 0;

    // Reads the controls into the members (save) or shows the members; false when a constant
    // could not be read (the range prompt was shown).
    bool UpdateData(bool save = true);

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;
    // A click in the window marks the user's work here; minimising and restoring it decide
    // whether a click on the main window's caption brings it back.
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void EnableControl(int id, bool on);
    // Places the window under the main window's menu and toolbars, whole on the screen.
    void PlaceUnderToolbars();
    // Fills a parameter combo with the parameter list (names, then the software parameters).
    void FillParameterList(int id);
    // Whether the gate region (region 0) of a gate window's document is drawn.
    static bool GateRegionDrawn(const CTarlonDoc* doc, bool twoP);
    static CTarlonDoc* DocOf(platform::CChildFrame* frame);
    // Links of every open gate window, by hand (not from a protocol); `own2P` is excluded.
    void LinksByHand(int (&links)[kGateLinks], int own2P);
    static void LinksToTables(const int (&links)[kGateLinks]);
    // An empty gating block and an undefined software table, and the windows of the old set-up
    // forgotten (they stay open): a set-up that does not fit this file is not kept.
    void StartEmptyGatingSetUp();
    // The software rows and the parameter lists as an empty software table shows them.
    void ShowEmptySoftwareRows();
    // Links of a window opened from a protocol: its record and the gating block.
    static void LinksFromProtocol(const GateLinkRecord& record, int (&links)[kGateLinks]);
    // The combo choice that names a parameter (software parameters after the file's own).
    static int ChoiceOfParameter(int parameter);
    // Rasterises every gate polygon of the gating block into the region map.
    static void FillGatePolygons();
    // Prepares the saved blocks for one window's input run and runs it through its document.
    void RunWindowInput(CTarlonDoc* doc, int16_t histKind, int slot);
    void ShowOrHideAfterClose();
    void RemoveDnaEntry(int slot);
    void AddDnaEntry(int slot, int parameter);

    ResultBlock* m_pSavedResultBlock = nullptr;
    int m_nDnaEntrySlot[kDnaSlots];
};
