// The one view of the analysis documents. Every child window of an analysis, whatever its
// document mode, shows one CTarlonView. The view owns only its drawing state and its selection;
// the region objects belong to the document.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "platform/devicecontext.h"
#include "platform/docview.h"
#include "platform/geometry.h"
#include "view/drawobj.h"

class CTarlonDoc;
class QStatusBar;
class QMouseEvent;

// Update hints.
enum UpdateHint : long {
    UPDATE_HINT_ALL = 0,
    UPDATE_HINT_OBJECT = 1,     // argument: the CDrawObj
    UPDATE_HINT_OBJECTS = 2,    // argument: a CDrawObjList, or null for the view's own selection
    UPDATE_HINT_DESELECT = 3,   // argument: a CDrawObjList about to be deleted
    UPDATE_HINT_OLE_ITEMS = 4,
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
// Lines of the last wrapped histogram title.
extern int g_nTitleLines;

// What the view tells the Parameter Selection window and its region set-up, which sit above it.
// Until that window exists an empty entry means there is no such window to tell.
struct ViewHooks {
    std::function<int(int count, const QPoint* vertices, CTarlonDoc*, int flag)> set2PRegionFromVertices;
    std::function<void(const platform::CRect&, CTarlonDoc*)> set1PRegionFromRect;
    std::function<void(CTarlonDoc*)> updateGatingDialog;
    std::function<bool()> gatingWindowExists;
    std::function<void(CTarlonDoc*)> onGate1PRegionDeleted;
    std::function<void(CTarlonDoc*)> onGate2PRegionDeleted;
};
ViewHooks& TheViewHooks();

class CTarlonView : public platform::CView {
public:
    // The smallest client area a view allows, in pixels.
    static constexpr int kMinPageWidth = 480;
    static constexpr int kMinPageHeight = 400;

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

    // ---- Mouse --------------------------------------------------------------------------------
    // A left press at a client point in a DNA histogram window: while a model dialog waits for a
    // picked value, the point's channel is that value (applied to the document and sent to the
    // dialog to check); true when the press was taken as a pick.
    bool PickPeak(QPoint client);

    // ---- The logical page ---------------------------------------------------------------------
    // Screen renders (and pictures and clipboard bitmaps, which draw the screen's page) use the
    // page of the screen: its size in millimetres x 1440 / 25.42. SetScreenPage fixes that page
    // in logical units (tests, fixed-size renders); (0, 0) goes back to the primary screen's.
    static void SetScreenPage(float width, float height);
    // The screen's page; without a screen, the page of the given context's device.
    static QSizeF ScreenPage(const platform::DeviceContext& dc);

    // ---- Rendering ----------------------------------------------------------------------------
    // Chooses the renderer of the document: density map, one-parameter region window or
    // histogram.
    virtual void DrawGraph(platform::DeviceContext& dc, CTarlonDoc* doc);
    // The whole histogram page: labels, title, axes, annotations, curves, result panel,
    // interpretation and summary, information texts and markers. Printing and picture export
    // call it with a context prepared by OnPrepareDC (or the same mapping of the logical page)
    // after setting CTarlonApp::m_nRenderTarget; it resets the render target to 0.
    void DrawHistogram(platform::DeviceContext& dc, CTarlonDoc* doc);

    // The steps of the histogram page (weight: 400, or 700 for bold printing).
    void ComputeHistogramTextMetrics(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    // The size (width, height) of a text in a font scaled as the plot texts are.
    QSize MeasureScaledText(platform::DeviceContext& dc, platform::LogFont font, const std::string& text, int weight);
    void MeasureTitleLines(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawXAxisLabel(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawYAxisLabel(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawTitle(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawAxesAndTicks(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawInfoTexts(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawEventCountLine(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawResultPanel(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawInterpretationBox(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawSummaryBox(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);

    // Texts kept apart at every window size. FitFont makes a font smaller (never larger) until a
    // line of it is at most maxHeight high and each text is at most as wide as the width paired
    // with it (logical units); the font is left selected.
    static platform::LogFont FitFont(platform::DeviceContext& dc, platform::LogFont font, double maxHeight,
                                     const std::vector<std::pair<std::string, double>>& texts);
    // The interpretation's font and line step, fitted into its box; false when none is drawn.
    bool InterpretationLayout(platform::DeviceContext& dc, CTarlonDoc* doc, int weight, platform::LogFont& font,
                              double& step);
    // Lowers the plot's top below the interpretation when the data would reach into its lines.
    void KeepPlotBelowInterpretation(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);

    // A plot font: the stored LOGFONT with its height x -20 / display scale x draw scale, at
    // least 180 logical units (unless minimum is false), and the given weight.
    platform::LogFont ScaledFont(const platform::LogFont& stored, const CTarlonDoc* doc, int weight,
                                 bool minimum = true) const;

    // ---- Curves and markers -------------------------------------------------------------------
    // Every curve of the document and, after a fit, the result panel, interpretation and summary.
    void DrawCurves(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    // One curve: storage elements first..last-1 of v (element k = channel k), spaced by the X
    // scale times factor; filled with the curve's pattern or drawn as a line. False when the
    // curve could not be drawn (unknown pattern); the failure is traced once, never shown.
    bool DrawCurve(platform::DeviceContext& dc, float factor, const float* v, int first, int last, int16_t log,
                   int curveNumber, int yFullScale, bool fill, bool circles, bool line, bool dashed);
    // A vertical marker from the X axis up to the height of a count, only when
    // xStart < channel < xEnd; current pen and raster operation.
    void DrawChannelMarker(platform::DeviceContext& dc, float channel, float count, int xStart, int xEnd,
                           int16_t log);
    void DrawPeakMarkers(platform::DeviceContext& dc, CTarlonDoc* doc);
    // The moving pick marker: erases the last one and draws the new one (inverting context).
    void DrawSearchMarkers(platform::DeviceContext& dc, CTarlonDoc* doc);
    // The document's exclusion runs, shaded under the raw curve with the "Exclude Region" style.
    void DrawExcludeRegions(platform::DeviceContext& dc, CTarlonDoc* doc, float factor, const float* raw, int first,
                            int last, int16_t log);

    // The height above the X axis (logical units, 0 .. plot height) at which a count is drawn.
    // On the logarithmic axis the one rule of every curve, marker and shading: a count c stands
    // log10(c) + 1 decades above the axis, so the axis reads 0.1, 1, 10, 100, 1000, 10000 at its
    // six ticks, and counts at or below 0.1 (empty channels) lie on the axis.
    double CountHeight(double count, bool logarithmic) const;
    static double LogDecades(double count);

    // ---- Conversions ---------------------------------------------------------------------------
    float ClientXToChannel(int x, int y, CTarlonDoc* doc);
    float LogicalYToScaleFraction(int y, CTarlonDoc* doc);
    int CountToLogicalY(float count);

    // ---- Members of the renderers (kept after a drawing for the mouse and annotation code) ----
    platform::CRect m_rcClient;
    int m_nXLabelHeight = 0, m_nXLabelWidth = 0;
    int m_nYLabelWidth = 0, m_nYLabelHeight = 0;
    int m_nTickTextHeight = 0, m_nTickTextWidth = 0;
    int m_nTitleHeight = 0, m_nTitleWidth = 0;
    int m_nDateTextHeight = 0, m_nDateTextWidth = 0;
    int m_nModelTextHeight = 0, m_nModelTextWidth = 0;
    int m_nGateTextHeight = 0, m_nGateTextWidth = 0;
    int m_nTickLength = 72;   // a twentieth of an inch on the logical page
    int m_nLabelGap = 14;     // a hundredth of an inch
    float m_fOriginX = 0.0f, m_fOriginY = 0.0f;
    int m_nPlotWidth = 0, m_nPlotHeight = 0;
    int m_nPlotRight = 0, m_nPlotTop = 0;
    float m_fXScale = 0.0f;   // logical units per channel
    float m_fYScale = 0.0f;   // logical units per count, or per decade on the logarithmic axis
    // The one-parameter region window's layout (set by its renderer).
    int m_n1PBandHeight = 0;
    float m_f1PXMargin = 0.0f, m_f1PYMargin = 0.0f;
    float m_f1PXScale = 0.0f, m_f1PYScale = 0.0f;
    // The band under a two-parameter plot (set by its renderer).
    int m_n2PBandHeight = 0;

    // ---- Mouse (view/viewmouse.cpp) ------------------------------------------------------------
    // The handlers of the left button and the pointer: the current draw tool gets each event.
    // flags: MK_LBUTTON, MK_SHIFT, MK_CONTROL; the point in client pixels.
    void OnLButtonDown(unsigned flags, const QPoint& point);
    void OnLButtonUp(unsigned flags, const QPoint& point);
    void OnLButtonDblClk(unsigned flags, const QPoint& point);
    void OnMouseMove(unsigned flags, const QPoint& point);
    // The mouse stays with this view from a tool's press until its release.
    void SetCapture() { m_bCapture = true; }
    void ReleaseCapture() { m_bCapture = false; }
    bool HasCapture() const { return m_bCapture; }
    void SetToolCursor(Qt::CursorShape shape);
    void SetHandleCursor(HandleCursor cursor);
    // Shows or hides (a second call with the same rectangle) the dotted net of a net selection.
    void DrawFocusRect(const platform::CRect& client);
    const platform::CRect* NetRectShown() const { return m_bNetShown ? &m_rcNet : nullptr; }
    // Copies of the selected objects into the document; the copies become the selection.
    void CloneSelection();
    // Slot 0 while a gate is drawn, else the first free slot 1..15, else -1.
    int FindFree1PRegionSlot(CTarlonDoc* doc);
    int FindFree2PRegionSlot(CTarlonDoc* doc);
    // The drawing commands: a new two-parameter region or gate (polygon tool), a new
    // one-parameter region or gate (rectangle tool).
    void OnAdd2PRegion();
    void OnDraw2PGate();
    void OnSetRegionOn1P();
    void OnSetGateOn1P();
    // Whether a logical point may be the next vertex of the polygon being drawn: in a
    // two-parameter window it must lie two map channels or more from the last vertex.
    bool PointTo2PChannels(int x, int y, CTarlonDoc* doc);
    // A new polygon starts: no vertex is recorded yet, so its next point is never refused.
    void StartPolygonVertices();

    // ---- Life of the view (view/viewlife.cpp) --------------------------------------------------
    // The window goes: the document forgets it is active and modified, and the gating window is
    // told that a gate or region window closed.
    void OnDestroy();
    // After a file is loaded: the objects are tiled or cascaded and every view redrawn.
    void TileViewObjects();
    void CascadeViewObjects();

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
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    // The Properties command: the select tool's double-click for the one selected object.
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
    // The graph and data boxes in force: the "noterr" boxes while the confidence fits are due.
    const float* GraphBox(const CTarlonDoc* doc) const;
    const float* DataBox(const CTarlonDoc* doc) const;
    // Selects a scaled plot font and the colour of a text element.
    void SelectElementFont(platform::DeviceContext& dc, const CTarlonDoc* doc, int element, int weight,
                           bool minimum = true, bool perDisplay = false);
    void CreateGdiTable();
    void MapViewCommands();
    bool ClipboardHasRegionObjects() const;
    // Channels of a logical point of the two-parameter plot, limited to the map.
    QPoint MapChannels(int x, int y, const CTarlonDoc* doc) const;
    void CascadeOrTileRedraw();
    void MapDrawingCommands();
    void Begin1PRegionMode(CTarlonDoc* doc);
    // The region definition after a tool's release or double-click.
    void ApplyDrawnRegions(CTarlonDoc* doc);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool m_bCapture = false;
    bool m_bNetShown = false;
    platform::CRect m_rcNet;
    QPoint m_ptLastVertex{-1, -1};  // map channels of the last accepted vertex
};

// The client point of the last left-button press in any view, and whether the button is down.
extern QPoint g_ptLastClick;
extern int g_bButtonDown;
