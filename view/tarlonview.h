// The one view of the analysis documents. Every child window of an analysis, whatever its
// document mode, shows one CTarlonView. The view owns only its drawing state and its selection;
// the region objects belong to the document.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <list>
#include <string>

#include "platform/devicecontext.h"
#include "platform/docview.h"
#include "platform/geometry.h"
#include "view/drawobj.h"

class CTarlonDoc;
class QStatusBar;

// Update hints.
enum UpdateHint : long {
    UPDATE_HINT_ALL = 0,
    UPDATE_HINT_OBJECT = 1,     // argument: the CDrawObj
    UPDATE_HINT_OBJECTS = 2,    // argument: a CDrawObjList, or null for the view's own selection
    UPDATE_HINT_DESELECT = 3,   // argument: a CDrawObjList about to be deleted
    UPDATE_HINT_OLE_ITEMS = 4,
};

// Command numbers of the view.
enum ViewCommand : int {
    ID_CANCEL_EDIT_CNTR = 32768,
    ID_OLE_INSERT_NEW = 57856,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_OLE_EDIT_PROPERTIES = 31080,
    ID_MOVE_YSCALE_DOWN = 40020,
    ID_MOVE_YSCALE_UP = 40019,
    ID_PRINT_CURRENT_WINDOW = 3610,
};

// One slot of the view's brush and pen table.
struct GdiSlot {
    enum Kind { None, BrushSlot, PenSlot };
    Kind kind = None;
    platform::Brush brush;
    platform::Pen pen;
};

constexpr int kGdiSlots = 84;
constexpr int kColorBrush = 0;    // 16 region colours
constexpr int kGreyBrush = 16;    // 16 greys, 225 down to black
constexpr int kWhiteBrush = 32;
constexpr int kBlackBrush = 33;
constexpr int kPaleBrush = 34;    // 16 pale region colours
constexpr int kColorPen = 51;     // 16 region colours
constexpr int kGreyPen = 67;      // 16 greys
constexpr int kBlackPen = 83;

// The region clipboard format, under the name it was registered with.
extern const char* const kRegionObjectsFormat;

// View-state globals shared by all views (one UI thread).
extern int g_nCopiedRegionKind;   // 0 none, 1 one-parameter regions, 2 two-parameter regions
extern int g_bResync1PRegions;
extern int g_bResync2PRegions;
extern short g_nScreenWidth;
extern QStatusBar* g_pStatusBar;
extern platform::CRect g_rcExportPicture;
// The logical page (device millimetres x 1440 / 25.42); 0 until a view first prepares a context.
extern float g_fPageWidth;
extern float g_fPageHeight;

// What the view asks of the parts of the program built around it (model dialogs, gating window,
// main frame, region set-up). Empty entries are skipped.
struct ViewHooks {
    // Shows or hides the window of a document's model dialog of a ModelCode; show returns
    // whether the dialog has a window.
    std::function<bool(CTarlonDoc*, int code)> showModelDialog;
    std::function<void(CTarlonDoc*, int code)> hideModelDialog;
    std::function<void()> applyDisplay;                         // CTarlonApp::ApplyDisplay
    std::function<void()> resumeHostProcess;                     // CTarlonApp::ResumeHostProcess
    std::function<void(class CTarlonView&)> editCopy;            // the view's Copy command
    std::function<void(const char* keyword)> pasteHistogramText; // CMainFrame::PasteHistogramText
    std::function<int()> clipboardKeyword;                        // CMainFrame::GetClipboardKeyword
    std::function<int(int count, const QPoint* vertices, CTarlonDoc*, int flag)> set2PRegionFromVertices;
    std::function<void(const platform::CRect&, CTarlonDoc*)> set1PRegionFromRect;
    std::function<void(CTarlonDoc*)> updateGatingDialog;
    std::function<bool()> gatingWindowExists;
    std::function<void(CTarlonDoc*)> onGate1PRegionDeleted;
    std::function<void(CTarlonDoc*)> onGate2PRegionDeleted;
    // The exclusion dialog of a document: whether it has a window, and its WM_VALIDATE_PICK.
    std::function<bool(CTarlonDoc*)> excludeDialogOpen;
    std::function<void(CTarlonDoc*)> validateExcludePick;
    // The select tool: whether it is the current tool, and its double-click (properties).
    std::function<bool()> selectToolCurrent;
    std::function<void(class CTarlonView&, CDrawObj*)> openProperties;
};
ViewHooks& TheViewHooks();

class CTarlonView : public platform::CView {
public:
    explicit CTarlonView(QWidget* parent = nullptr);
    ~CTarlonView() override;

    CTarlonDoc* GetDocument() const;

    // ---- Framework overrides --------------------------------------------------------------
    void OnInitialUpdate() override;
    void OnUpdate(platform::CView* sender, long hint, platform::CObject* arg) override;
    void OnPrepareDC(platform::DeviceContext& dc) override;
    void OnDraw(platform::DeviceContext& dc) override;
    void OnActivateView(bool activate, platform::CView* activated, platform::CView* deactivated) override;
    void OnSetFocus() override;
    void OnSize(int cx, int cy) override;

    // ---- Rendering hook -------------------------------------------------------------------
    // Draws the document's page (histogram, region window or density map) inside the page
    // frame. The rendering code fills this in; until then the page stays empty.
    virtual void DrawGraph(platform::DeviceContext& dc, CTarlonDoc* doc);

    // ---- Selection --------------------------------------------------------------------------
    bool IsSelected(const CDrawObj* obj) const;
    void SelectDrawObject(CDrawObj* obj, bool add = false);
    void SelectWithinRect(platform::CRect clientRect, bool add = false);
    void DeselectDrawObject(CDrawObj* obj);
    void RemoveFromSelection(CDrawObj* obj);
    void InvalidateDrawObject(CDrawObj* obj);
    const std::list<CDrawObj*>& Selection() const { return m_selection.items; }

    // ---- Coordinates --------------------------------------------------------------------------
    void ClientToLogical(QPoint& p);
    void ClientToLogicalRect(platform::CRect& r);
    void LogicalToClient(QPoint& p);
    void LogicalToClientRect(platform::CRect& r);
    platform::CRect GetInitialObjectRect();

    // ---- Model dialogs ------------------------------------------------------------------------
    static void ShowModelDialog(CTarlonDoc* doc);
    static void HideModelDialog(CTarlonDoc* doc);

    // ---- Edit commands ------------------------------------------------------------------------
    void OnEditSelectAll();
    void OnEditClear();
    void OnEditCut();
    void OnEditPaste();
    void OnEditProperties();
    // Reads a region clipboard block into the document (the Paste of region objects). Objects
    // the document refuses are deleted; a damaged block is refused whole with a message.
    // Returns the number of objects the document took.
    int PasteRegionObjects(const QByteArray& block);

    // ---- The brush and pen table ----------------------------------------------------------------
    const GdiSlot& Gdi(int slot) const;
    std::array<GdiSlot, kGdiSlots> m_hGdi{};

    CDrawObjList m_selection;
    int m_bActive = 0;

private:
    void CreateGdiTable();
    void MapViewCommands();
    bool ClipboardHasRegionObjects() const;
};
