#include "view/tarlonview.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <memory>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/dialogtable.h"
#include "platform/messagebox.h"
#include "platform/postedmessage.h"
#include "res/commands.h"
#include "view/clipboardpicture.h"
#include "view/drawtool.h"

using platform::CRect;
using platform::DeviceContext;

const char* const kRegionObjectsFormat = "MFC Draw Sample";

int g_nCopiedRegionKind = 0;
int g_bResync1PRegions = 0;
int g_bResync2PRegions = 0;
short g_nScreenWidth = 0;
QStatusBar* g_pStatusBar = nullptr;
CRect g_rcExportPicture;
float g_fPageWidth = 0.0f;
float g_fPageHeight = 0.0f;

ViewHooks& TheViewHooks() {
    static ViewHooks hooks;
    return hooks;
}

namespace {


constexpr platform::ColorRef kRegionColors[16] = {
    platform::RGB(0, 0, 255),     platform::RGB(0, 128, 255),   platform::RGB(0, 128, 128),
    platform::RGB(0, 255, 128),   platform::RGB(0, 255, 0),     platform::RGB(64, 255, 0),
    platform::RGB(196, 255, 0),   platform::RGB(255, 255, 0),   platform::RGB(255, 196, 0),
    platform::RGB(255, 128, 0),   platform::RGB(255, 64, 0),    platform::RGB(255, 0, 0),
    platform::RGB(255, 128, 192), platform::RGB(255, 0, 255),   platform::RGB(255, 128, 255),
    platform::RGB(255, 64, 255),
};

constexpr platform::ColorRef kPaleColors[16] = {
    platform::RGB(220, 255, 220), platform::RGB(255, 240, 200), platform::RGB(255, 220, 200),
    platform::RGB(190, 255, 190), platform::RGB(255, 220, 255), platform::RGB(220, 255, 190),
    platform::RGB(255, 240, 170), platform::RGB(255, 220, 170), platform::RGB(190, 255, 160),
    platform::RGB(255, 220, 225), platform::RGB(220, 255, 160), platform::RGB(255, 240, 140),
    platform::RGB(255, 220, 140), platform::RGB(190, 255, 130), platform::RGB(255, 220, 195),
    platform::RGB(220, 255, 130),
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

// Small enough for a batch's tiles of four columns and three rows on a 1024 x 768 screen (under
// a window manager about 248 x 182 pixels inside their frames), with room to spare for a
// larger title bar, so a tiled window never lies over the next one and is never cut at its
// edge. The page is drawn at any size allowed, its texts apart and readable; a low window draws
// the interpretation over the plot, and its result panel and model table show what fits at a
// readable size, the figures first, and a mark where the rest shows in a larger window.
const int CTarlonView::kMinPageWidth = 240;
const int CTarlonView::kMinPageHeight = 176;

CTarlonView::CTarlonView(QWidget* parent) : platform::CView(parent) {
    m_bActive = 0;
    // The smallest page whose texts can be kept apart; the child window goes no smaller.
    setMinimumSize(kMinPageWidth, kMinPageHeight);
    // Host histogram text can be dropped into a histogram window.
    setAcceptDrops(true);
    CreateGdiTable();
    if (QGuiApplication::instance()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            g_nScreenWidth = static_cast<short>(std::clamp(screen->size().width(), 0, 32767));
            g_nScreenHeight = screen->size().height();
        }
    }
    const CTarlonApp& app = TarlonApp();
    g_rcExportPicture = CRect(app.m_rcExportPicture[0], app.m_rcExportPicture[1], app.m_rcExportPicture[2],
                              app.m_rcExportPicture[3]);
    g_bDrawingGate = 0;
    g_bResync1PRegions = 0;
    g_bResync2PRegions = 0;
    MapViewCommands();
    MapDrawingCommands();
    MapEditingCommands();
}

CTarlonView::~CTarlonView() {
    OnDestroy();
    // A document that came from the host resumes the host once, however many views it had.
    CTarlonDoc* doc = GetDocument();
    if (doc && doc->m_bHostDocument && !doc->m_bHostResumed) {
        doc->m_bHostResumed = 1;
        CTarlonApp& app = TarlonApp();
        if (app.FindHostProcess()) app.ResumeHostProcess(g_szHostPid);
    }
}

void CTarlonView::CreateGdiTable() {
    for (int k = 0; k < 16; ++k) {
        m_hGdi[kColorBrush + k] = GdiSlot{GdiSlot::BrushSlot, platform::SolidBrush(kRegionColors[k]), {}};
        const int g = 15 * (15 - k);
        m_hGdi[kGreyBrush + k] = GdiSlot{GdiSlot::BrushSlot, platform::SolidBrush(platform::RGB(g, g, g)), {}};
        m_hGdi[kPaleBrush + k] = GdiSlot{GdiSlot::BrushSlot, platform::SolidBrush(kPaleColors[k]), {}};
        m_hGdi[kColorPen + k] = GdiSlot{GdiSlot::PenSlot, {}, platform::SolidPen(kRegionColors[k], 0)};
        m_hGdi[kGreyPen + k] = GdiSlot{GdiSlot::PenSlot, {}, platform::SolidPen(platform::RGB(g, g, g), 0)};
    }
    m_hGdi[kWhiteBrush] = GdiSlot{GdiSlot::BrushSlot, platform::SolidBrush(platform::RGB(255, 255, 255)), {}};
    m_hGdi[kBlackBrush] = GdiSlot{GdiSlot::BrushSlot, platform::SolidBrush(0), {}};
    m_hGdi[50] = GdiSlot{};  // never created
    m_hGdi[kBlackPen] = GdiSlot{GdiSlot::PenSlot, {}, platform::SolidPen(0, 0)};
}

const GdiSlot& CTarlonView::Gdi(int slot) const {
    static const GdiSlot none{};
    if (slot < 0 || slot >= kGdiSlots) return none;
    return m_hGdi[static_cast<std::size_t>(slot)];
}

CTarlonDoc* CTarlonView::GetDocument() const { return static_cast<CTarlonDoc*>(platform::CView::GetDocument()); }

// ---------------------------------------------------------------------------------------------
// Updates, drawing
// ---------------------------------------------------------------------------------------------

void CTarlonView::OnInitialUpdate() { platform::CView::OnInitialUpdate(); }

void CTarlonView::OnUpdate(platform::CView*, long hint, platform::CObject* arg) {
    switch (hint) {
        case UPDATE_HINT_ALL: {
            // A window that holds a map may be tiled narrower than one that holds a histogram;
            // held to the histogram's size, the map would be cut at the window's edge.
            const bool map = IsTwoParameterData(GetDocument());
            const QSize least = map ? QSize(kMin2PPageSize, kMin2PPageSize) : QSize(kMinPageWidth, kMinPageHeight);
            if (minimumSize() != least) setMinimumSize(least);
            Invalidate(false);
            break;
        }
        case UPDATE_HINT_OBJECT:
            if (auto* obj = dynamic_cast<CDrawObj*>(arg)) InvalidateDrawObject(obj);
            break;
        case UPDATE_HINT_OBJECTS: {
            const auto* list = arg ? dynamic_cast<CDrawObjList*>(arg) : &m_selection;
            if (!list) break;
            const std::list<CDrawObj*> items = list->items;
            for (CDrawObj* obj : items) InvalidateDrawObject(obj);
            break;
        }
        case UPDATE_HINT_DESELECT: {
            const auto* list = dynamic_cast<CDrawObjList*>(arg);
            if (!list || list == &m_selection) break;
            const std::list<CDrawObj*> items = list->items;
            for (CDrawObj* obj : items) {
                InvalidateDrawObject(obj);
                RemoveFromSelection(obj);
            }
            break;
        }
        case UPDATE_HINT_OLE_ITEMS:
            // No embedded items exist on this platform.
            break;
        default:
            break;
    }
}


// ---------------------------------------------------------------------------------------------
// Activation, focus, size
// ---------------------------------------------------------------------------------------------

void CTarlonView::OnActivateView(bool activate, platform::CView* activated, platform::CView* deactivated) {
    platform::CView::OnActivateView(activate, activated, deactivated);
    if ((activate ? 1 : 0) == m_bActive) return;
    if (activate) m_bActive = 1;  // before the redraw, so the trackers show
    if (!m_selection.items.empty()) OnUpdate(nullptr, UPDATE_HINT_OBJECTS, nullptr);
    m_bActive = activate ? 1 : 0;
}

void CTarlonView::OnSetFocus() {
    CTarlonApp& app = TarlonApp();
    if (app.m_bUseMainWndDoc) return;
    CTarlonDoc* doc = GetDocument();
    if (doc != app.m_pModelDialogDoc) {
        HideModelDialog(app.m_pModelDialogDoc);
        ShowModelDialog(doc);
    }
    if (doc && doc->m_nDisplayNumber != app.m_nCurrentDisplay) app.ApplyDisplay();
}

void CTarlonView::OnSize(int, int) {
    TarlonApp().m_bLayoutDone = 0;
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    if (IsTwoParameterWindow(doc->m_nMode)) {
        doc->m_n2PRegionEdit = 1;
        g_bResync2PRegions = 1;
    } else if (IsOneParameterWindow(doc->m_nMode)) {
        g_bResync1PRegions = 1;
    }
}

namespace {

// The model codes whose document dialog follows the focus: shown while the document's view has
// it, hidden when another document's view takes it. One table for both ends, so a dialog that is
// hidden is always shown again. The exclusion dialog is among them: it works on the published
// blocks of its document, so it must not stay on screen for another one, and hiding it for good
// would leave its document stuck in rectangle mode.
constexpr int kFocusModelDialogCodes[] = {MODEL_ONE_CYCLE,   MODEL_TWO_CYCLES, MODEL_THREE_CYCLES, MODEL_STANDARD_DNA,
                                          MODEL_APOPTOTIC,   MODEL_ANEUPLOID,  MODEL_DIPLOID,      MODEL_SYNCHRONOUS_S,
                                          MODEL_BACKGROUND,  MODEL_G1_SEARCH,  MODEL_EXCLUDE};

bool FollowsFocus(int code) {
    return std::find(std::begin(kFocusModelDialogCodes), std::end(kFocusModelDialogCodes), code) !=
           std::end(kFocusModelDialogCodes);
}

}  // namespace

void CTarlonView::ShowModelDialog(CTarlonDoc* doc) {
    CTarlonApp& app = TarlonApp();
    app.m_pModelDialogDoc = nullptr;
    if (!doc) return;
    const int code = doc->m_pCurrentModel ? doc->m_pCurrentModel[1] : 0;
    const bool known = FollowsFocus(code);
    if (platform::CTableDialog* dlg = known ? doc->ModelDialog(code) : nullptr; dlg && dlg->HasWindow()) dlg->show();
    app.m_bModelDialogOpen = known ? 1 : 0;
    app.m_pModelDialogDoc = doc;
    doc->RestoreCoreState();
}

void CTarlonView::HideModelDialog(CTarlonDoc* doc) {
    if (!doc || !doc->m_pCurrentModel) return;
    const int code = doc->m_pCurrentModel[1];
    if (platform::CTableDialog* dlg = FollowsFocus(code) ? doc->ModelDialog(code) : nullptr; dlg && dlg->HasWindow())
        dlg->hide();
}

// ---------------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------------

bool CTarlonView::PickPeak(QPoint client) {
    CTarlonDoc* doc = GetDocument();
    if (!doc || doc->m_nMode != kModeDnaHistogram || doc->m_nEditedParam <= 0) return false;
    doc->m_fEditedValue = ClientXToChannel(client.x(), client.y(), doc);
    doc->m_bEditMarkOnCurve = 1;
    // The region drawing codes keep the value for the region tools.
    if (doc->m_nEditedParam == 51 || doc->m_nEditedParam == 52) return true;
    doc->m_nEditedParam = -doc->m_nEditedParam;
    doc->ApplyPeakParameter();
    doc->m_bPickMarkOnCurve = 0;
    doc->m_fPickMarkValue = doc->m_fEditedValue;
    if (platform::CTableDialog* dlg = doc->ModelDialog(doc->CurrentModelCode()); dlg && dlg->HasWindow()) {
        dlg->SendMessage(platform::WM_VALIDATE_PICK);
        // The click activated the histogram's window; the dialog waits for the user's next key.
        dlg->BringToFront();
    }
    return true;
}


// ---------------------------------------------------------------------------------------------
// Coordinates
// ---------------------------------------------------------------------------------------------

namespace {
// A context of the client area, prepared as the view prepares its painting.
struct ClientDC {
    explicit ClientDC(CTarlonView& view) : backend(view.size().expandedTo(QSize(1, 1))), dc(backend) {
        view.OnPrepareDC(dc);
    }
    platform::RecordingBackend backend;
    DeviceContext dc;
};
}  // namespace

void CTarlonView::ClientToLogical(QPoint& p) {
    ClientDC c(*this);
    c.dc.DPtoLP(p);
}

void CTarlonView::LogicalToClient(QPoint& p) {
    ClientDC c(*this);
    c.dc.LPtoDP(p);
}

void CTarlonView::ClientToLogicalRect(CRect& r) {
    ClientDC c(*this);
    QPoint a(r.left, r.top), b(r.right, r.bottom);
    c.dc.DPtoLP(a);
    c.dc.DPtoLP(b);
    r = CRect(std::min(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.x(), b.x()), std::min(a.y(), b.y()));
}

void CTarlonView::LogicalToClientRect(CRect& r) {
    ClientDC c(*this);
    QPoint a(r.left, r.top), b(r.right, r.bottom);
    c.dc.LPtoDP(a);
    c.dc.LPtoDP(b);
    r = CRect(a.x(), a.y(), b.x(), b.y());
    r.NormalizeRect();
}

// ---------------------------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------------------------

bool CTarlonView::IsSelected(const CDrawObj* obj) const {
    return std::find(m_selection.items.begin(), m_selection.items.end(), obj) != m_selection.items.end();
}

void CTarlonView::InvalidateDrawObject(CDrawObj* obj) {
    if (!obj) return;
    CRect r = obj->m_rcPosition;
    LogicalToClientRect(r);
    if (m_bActive && IsSelected(obj)) {
        r.left -= 4;
        r.top -= 5;
        r.right += 5;
        r.bottom += 4;
    }
    r.InflateRect(1, 1);
    InvalidateRect(r.ToQRect(), false);
}

void CTarlonView::SelectDrawObject(CDrawObj* obj, bool add) {
    if (!add) {
        OnUpdate(nullptr, UPDATE_HINT_OBJECTS, nullptr);
        m_selection.items.clear();
    }
    if (!obj || IsSelected(obj)) return;
    m_selection.items.push_back(obj);
    InvalidateDrawObject(obj);
}

void CTarlonView::SelectWithinRect(CRect clientRect, bool add) {
    if (!add) SelectDrawObject(nullptr);
    ClientToLogicalRect(clientRect);
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    for (CDrawObj* obj : doc->m_objects) {
        if (obj->Intersects(clientRect)) SelectDrawObject(obj, true);
    }
}

void CTarlonView::DeselectDrawObject(CDrawObj* obj) {
    if (!IsSelected(obj)) return;
    InvalidateDrawObject(obj);
    RemoveFromSelection(obj);
}

void CTarlonView::RemoveFromSelection(CDrawObj* obj) { m_selection.items.remove(obj); }

// ---------------------------------------------------------------------------------------------
// Edit commands
// ---------------------------------------------------------------------------------------------

void CTarlonView::OnEditSelectAll() {
    CTarlonDoc* doc = GetDocument();
    if (!doc || (doc->m_nMode != kMode2PRegion && doc->m_nMode != kMode1PRegion)) return;
    for (CDrawObj* obj : doc->m_objects) SelectDrawObject(obj, true);
}

void CTarlonView::OnEditClear() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    ViewHooks& hooks = TheViewHooks();
    CTarlonApp& app = TarlonApp();

    // Other views drop these objects from their selections; this view redraws them.
    doc->UpdateAllViews(nullptr, UPDATE_HINT_DESELECT, &m_selection);
    OnUpdate(nullptr, UPDATE_HINT_OBJECTS, &m_selection);

    // Each selected object leaves its slot and the document and is destroyed.
    const std::list<CDrawObj*> selected = m_selection.items;
    for (CDrawObj* obj : selected) {
        platform::CTableDialog* exclude = doc->ModelDialog(MODEL_EXCLUDE);
        if (exclude && exclude->HasWindow()) {
            for (int q = 0; q < 4; ++q) {
                if (doc->m_pQuadRegions[q] == obj) {
                    doc->m_rcQuadRegions[q] = CRect();
                    doc->m_pQuadRegions[q] = nullptr;
                }
            }
            exclude->SendMessage(platform::WM_VALIDATE_PICK);
        } else if (doc->m_nMode == kMode1PRegion) {
            doc->m_nCurrentP1Region = -1;
            for (int r = 0; r < kRegionSlots; ++r) {
                if (doc->m_pP1Regions[r] != obj) continue;
                doc->m_pRegionStats->R1Count[r] = -1;
                if (r == 0 && hooks.gatingWindowExists && hooks.gatingWindowExists() &&
                    (app.m_nGatingDialogState == 0 || app.m_nGatingDialogState == 1) && hooks.onGate1PRegionDeleted) {
                    hooks.onGate1PRegionDeleted(doc);
                }
                doc->m_pP1Regions[r] = nullptr;
                break;
            }
            doc->m_n1PRegionEdit = -1;
        } else if (IsTwoParameterWindow(doc->m_nMode)) {
            doc->m_n2PRegionEdit = -1;
            for (int r = 0; r < kRegionSlots; ++r) {
                if (doc->m_pP2Regions[r] != obj) continue;
                doc->m_pRegionStats->R2Count[r] = -1;
                if (r == 0 && hooks.gatingWindowExists && hooks.gatingWindowExists() &&
                    (app.m_nGatingDialogState == 0 || app.m_nGatingDialogState == 1) && hooks.onGate2PRegionDeleted) {
                    hooks.onGate2PRegionDeleted(doc);
                }
                doc->m_pP2Regions[r] = nullptr;
                break;
            }
            doc->Current_P2Region = -1;
        }
        doc->Remove(obj);
        obj->Remove();
    }

    // Nothing stays selected; the region tables follow and the windows are drawn again.
    m_selection.items.clear();
    if (doc->m_nMode == kMode2PRegion) g_bResync2PRegions = 1;
    if (doc->m_nMode == kMode1PRegion) g_bResync1PRegions = 1;
    if (hooks.updateGatingDialog) hooks.updateGatingDialog(nullptr);
    doc->UpdateScales(false);
}

void CTarlonView::OnEditCopy() {
    CTarlonDoc* doc = GetDocument();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!doc || !clipboard) return;
    // The selected regions of a region or gate window travel as draw-object records, so that
    // Paste in a window of the same kind makes them again; anything else copies the picture.
    g_nCopiedRegionKind = 0;
    if (!m_selection.items.empty()) {
        if (IsOneParameterWindow(doc->m_nMode)) g_nCopiedRegionKind = 1;
        if (IsTwoParameterWindow(doc->m_nMode)) g_nCopiedRegionKind = 2;
    }
    if (g_nCopiedRegionKind != 0) {
        const std::vector<uint8_t> bytes = StoreDrawObjects(m_selection.items, doc);
        // Other programs cannot read the records: they get the window's picture with its regions.
        std::unique_ptr<ClipboardPicture> data = RenderClipboardPicture();
        if (!data) data = std::make_unique<ClipboardPicture>(QImage(), QByteArray());
        data->SetPrivate(QString::fromLatin1(kRegionObjectsFormat),
                         QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        clipboard->setMimeData(data.release());
        return;
    }
    CopyPicture(*clipboard);
}

void CTarlonView::OnEditCut() {
    // The objects go to the clipboard before they leave the document: Paste brings them back.
    OnEditCopy();
    OnEditClear();
}

void CTarlonView::OnEditProperties() {
    if (m_selection.items.size() != 1 || CDrawTool::c_nCurrentShape != kShapeSelect) return;
    CDrawTool::FindTool(kShapeSelect)->OnLButtonDblClk(this, 0, QPoint(0, 0));
}

bool CTarlonView::ClipboardHasRegionObjects() const {
    if (!QGuiApplication::instance()) return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(kRegionObjectsFormat));
}

int CTarlonView::PasteRegionObjects(const QByteArray& block) {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return 0;
    CTarlonApp& app = TarlonApp();
    std::vector<CDrawObj*> loaded;
    app.m_bRestoringRegions = 1;
    try {
        const std::vector<uint8_t> bytes(block.begin(), block.end());
        loaded = LoadDrawObjects(bytes, doc);
    } catch (const std::exception&) {
        // A damaged or foreign block: nothing of it reaches the document or the selection.
        app.m_bRestoringRegions = 0;
        platform::ShowMessage("Unexpected file format.", "Tarlon", kMsgOk | kMsgIconExclamation);
        return 0;
    }

    int taken = 0;
    const bool twoP = IsTwoParameterWindow(doc->m_nMode);
    for (CDrawObj* obj : loaded) {
        if (!doc->Add(obj, true)) {
            // Refused (wrong kind for the window, or no free slot): it is not kept anywhere.
            obj->Remove();
            continue;
        }
        ++taken;
        m_selection.items.push_back(obj);
        ViewHooks& hooks = TheViewHooks();
        if (twoP) {
            const int slot = doc->Current_P2Region;
            if (slot >= 0 && slot < kRegionSlots && hooks.set2PRegionFromVertices) {
                hooks.set2PRegionFromVertices(doc->PolyObject_Vertex_Count[slot], doc->m_pP2Vertices[slot], doc, 0);
            }
            g_bResync2PRegions = 1;
        } else {
            const int slot = doc->m_nCurrentP1Region;
            if (slot >= 0 && slot < kRegionSlots && hooks.set1PRegionFromRect) {
                hooks.set1PRegionFromRect(doc->m_rcP1Regions[slot], doc);
            }
            g_bResync1PRegions = 1;
        }
    }
    app.m_bRestoringRegions = 0;
    return taken;
}

const char* CTarlonView::PasteRefusal() const {
    const CTarlonDoc* doc = GetDocument();
    if (!doc) return nullptr;
    if (doc->m_nMode == kModeDnaHistogram) {
        // Histogram text while no regions were copied (the handler pastes nothing else).
        if (g_nCopiedRegionKind != 0)
            return "The clipboard holds regions: they are pasted into a region or gate window of the kind they were "
                   "copied from.";
        if (!TarlonApp().m_pMainWnd || TarlonApp().m_pMainWnd->GetClipboardKeyword() != 2) return CMainFrame::kNoHistogramToPaste;
        return nullptr;
    }
    // Region and gate windows take the regions copied from a window of their kind.
    if (g_nCopiedRegionKind == 0)
        return "Nothing to paste: no regions were copied. Select regions in a region or gate window and copy them "
               "first.";
    if (g_nCopiedRegionKind == 1 && !IsOneParameterWindow(doc->m_nMode))
        return "The copied regions come from a one-parameter window: they are pasted only into a one-parameter "
               "region or gate window.";
    if (g_nCopiedRegionKind == 2 && !IsTwoParameterWindow(doc->m_nMode))
        return "The copied regions come from a two-parameter window: they are pasted only into a two-parameter "
               "region or gate window.";
    if (!ClipboardHasRegionObjects()) return "The copied regions are no longer on the clipboard: copy them again.";
    return nullptr;
}

void CTarlonView::OnEditPaste() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    // Histogram text into a DNA document, while no regions were copied.
    if (g_nCopiedRegionKind == 0) {
        if (doc->m_nMode == kModeDnaHistogram && TarlonApp().m_pMainWnd) TarlonApp().m_pMainWnd->PasteHistogramText("Paste");
        return;
    }
    // Regions only into a window of their kind.
    if (!((g_nCopiedRegionKind == 1 && IsOneParameterWindow(doc->m_nMode)) ||
          (g_nCopiedRegionKind == 2 && IsTwoParameterWindow(doc->m_nMode)))) {
        return;
    }
    // The new selection replaces the old.
    OnUpdate(nullptr, UPDATE_HINT_OBJECTS, nullptr);
    m_selection.items.clear();
    // Region objects. (Embedded objects do not exist here: nothing else can be pasted.)
    if (ClipboardHasRegionObjects()) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        PasteRegionObjects(data->data(QString::fromLatin1(kRegionObjectsFormat)));
    }
    // Marked modified unless saving is not asked; the views show the pasted objects.
    doc->SetModifiedFlag(g_bSuppressSavePrompt == 0);
    doc->UpdateAllViews(nullptr, UPDATE_HINT_OBJECTS, &m_selection);
}

void CTarlonView::MapViewCommands() {
    using platform::CCmdUI;
    MapPictureCommands();
    MapPrintCommands();
    MapStatsCommands();
    // End on a document the host sent goes back to the host with the results.
    MapCommand(
        cmd::ID_RETURN_TO_HOST,
        [this] {
            if (CTarlonDoc* doc = GetDocument()) TarlonApp().ReturnToHost(*doc);
        },
        [this](CCmdUI& ui) { ui.Enable(GetDocument() && GetDocument()->m_bFitAllConfidenceModels); });
    MapCommand(
        cmd::ID_EDIT_SELECT_ALL, [this] { OnEditSelectAll(); },
        [this](CCmdUI& ui) { ui.Enable(GetDocument() && !GetDocument()->m_objects.empty()); });
    MapCommand(
        cmd::ID_EDIT_CLEAR, [this] { OnEditClear(); }, [this](CCmdUI& ui) { ui.Enable(!m_selection.items.empty()); });
    MapCommand(
        cmd::ID_EDIT_COPY, [this] { OnEditCopy(); }, [this](CCmdUI& ui) { ui.Enable(GetDocument() != nullptr); });
    MapCommand(
        cmd::ID_EDIT_CUT, [this] { OnEditCut(); }, [this](CCmdUI& ui) { ui.Enable(!m_selection.items.empty()); });
    MapCommand(
        cmd::ID_EDIT_PASTE, [this] { OnEditPaste(); },
        [this](CCmdUI& ui) {
            if (!GetDocument()) return;
            // What there is to paste decides; a key pressed while there is nothing is told why.
            const char* refusal = PasteRefusal();
            ui.Enable(refusal == nullptr);
            ui.SetDisabledHint(refusal);
        });
    MapCommand(
        cmd::ID_EDIT_PROPERTIES, [this] { OnEditProperties(); },
        [this](CCmdUI& ui) {
            ui.Enable(m_selection.items.size() == 1 && CDrawTool::c_nCurrentShape == kShapeSelect);
        });
}
