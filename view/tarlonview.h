// The one view of the analysis documents. Every child window of an analysis, whatever its
// document mode, shows one CTarlonView. The view owns only its drawing state and its selection;
// the region objects belong to the document.
#pragma once

#include "engine/pathtext.h"
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/devicecontext.h"
#include "platform/docview.h"
#include "platform/geometry.h"
#include "view/drawobj.h"

class CTarlonDoc;
namespace platform {
class CTableDialog;
}
class QClipboard;
class ClipboardPicture;
class QStatusBar;
class QMouseEvent;
class QDragEnterEvent;
class QDropEvent;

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

// Picture export state shared by the views and the application's exports.
extern int16_t g_GraphPixelRect[4];     // graph box of the last rendered picture: left, top, right, bottom
extern int g_nCurrentExportType;        // kind of the export in progress (15: 4-bit pictures)
extern std::string g_strPictureName;    // the proposed picture name without extension
extern std::string g_strChosenFileName; // the picture file name with extension, without folder
extern int g_bExportPictureNoDialog;    // 1 for F2 and the automatic exports
extern int g_bExportingAllFiles;        // 1 while the all-files export runs
extern int g_bPictureDlgCancelled;      // 1 while no picture name has been accepted
extern PathText g_szLastStatsExportPath; // the last cell-cycle statistics file chosen

// What the view tells the Parameter Selection window and its region set-up, which sit above it.
// Until that window exists an empty entry means there is no such window to tell.
// The three statistics files: each keeps its own name, proposed by its own dialog.
enum class StatsFileKind { CellCycle, Region1P, Region2P };

struct ViewHooks {
    std::function<int(int count, const QPoint* vertices, CTarlonDoc*, int flag)> set2PRegionFromVertices;
    std::function<void(const platform::CRect&, CTarlonDoc*)> set1PRegionFromRect;
    std::function<void(CTarlonDoc*)> updateGatingDialog;
    std::function<bool()> gatingWindowExists;
    std::function<void(CTarlonDoc*)> onGate1PRegionDeleted;
    std::function<void(CTarlonDoc*)> onGate2PRegionDeleted;
    // The picture name dialog: the folder, the proposed file name and the picture type; gives the
    // chosen path (its extension may choose another type), or empty when cancelled. Unset, the
    // proposed name is taken as it stands.
    std::function<std::string(const std::string& folder, const std::string& proposed, int type)> choosePictureFile;
    // The statistics file dialog of one of the three statistics files (cell-cycle rows, one- and
    // two-parameter region rows): it proposes that file's own name, and its OK makes the chosen
    // name that file's; gives the chosen file, or empty when cancelled.
    std::function<std::string(StatsFileKind which)> chooseStatsFile;
    // The save dialog of the all-files output: the folder and the proposed name; gives the chosen
    // path, or empty when cancelled.
    std::function<std::string(const std::string& folder, const std::string& proposed)> chooseAllExportFile;
    // Starts the report-picture converter with the picture's path; false when it cannot start.
    std::function<bool(const std::string& program, const std::string& picture)> startConverter;

    // ---- Region and gate set-up (the Parameter Selection window's gate tables) ----------------
    // Stores a drawn two-parameter gate polygon (logical points); 0 when it is refused.
    std::function<int(int count, const QPoint* vertices, CTarlonDoc*)> set2PGateFromVertices;
    // Stores a one-parameter gate from a logical rectangle; 0 when the window has no gate index.
    std::function<int(const platform::CRect&, CTarlonDoc*)> set1PGateFromRect;
    // The gate-passes-every-event flag of a gate is cleared in the other windows.
    std::function<void(int gate, CTarlonDoc*)> clearGateEverything1P;
    std::function<void(int gate, CTarlonDoc*)> clearGateEverything2P;
    // The Parameter Selection window wants to be shown again (restored) after a drawing.
    std::function<bool()> gatingWindowWantsShow;
    std::function<void()> restoreGatingWindow;
    // A region or gate edited in a view: Parameter Selection, when it is shown, comes back in
    // front of the main window the click brought up (a maximised window leaves no caption to
    // press), without taking the keys from the view.
    std::function<void()> raiseGatingWindow;

};

// The report record written beside a picture of a cell-cycle document (3720 bytes) from the
// saved result blocks; `aneuploidFirst` chooses the error blocks' order.
constexpr std::size_t kReportRecordSize = 3720;
std::vector<uint8_t> BuildReportRecord(int16_t aneuploidFirst, int16_t left, int16_t top, int16_t right,
                                       int16_t bottom);
// 1 when written, 0 when the file cannot be made (no message).
int16_t WriteReportRecord(const std::string& path, int16_t aneuploidFirst, int16_t left, int16_t top,
                          int16_t right, int16_t bottom);
ViewHooks& TheViewHooks();

// The hint of a greyed "Draw 2P Gate" in a two-parameter window whose Parameter Selection has
// closed.
inline constexpr const char* kDraw2PGateHint =
    "Draw 2P Gate works while Parameter Selection is open: open the data file again (File, Open) to draw a gate";

class CTarlonView : public platform::CView {
public:
    // The smallest client area a view allows, in pixels (set beside the view's construction).
    static const int kMinPageWidth;
    static const int kMinPageHeight;
    // A two-parameter map is drawn whole in less: three maps side by side (the two sides and the
    // result of a subtraction) fit a 1024-pixel window.
    static constexpr int kMin2PPageSize = 240;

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
    // The title was cut to the lines a small window holds on the screen (its last line ends
    // with a mark).
    bool m_bTitleCut = false;
    void DrawXAxisLabel(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawYAxisLabel(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawTitle(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawAxesAndTicks(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    // The Tic font and colour; on the screen made no smaller than ReadableFont.
    void SelectTickFont(platform::DeviceContext& dc, const CTarlonDoc* doc, int weight);
    void DrawInfoTexts(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawEventCountLine(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    // The top of a text (left..right, `height` high) moved down below the interpretation's
    // lines when, on the screen, it would run into them; else `top`.
    int ClearOfInterpretation(platform::DeviceContext& dc, CTarlonDoc* doc, int weight, double left, double right,
                              int top, int height);
    // On the screen a one-line text wider than `width` in the selected font: as much of it as
    // fits, with "..." marking that the rest shows in a larger window; elsewhere the text whole.
    static std::string ScreenLine(platform::DeviceContext& dc, const std::string& text, double width);
    void DrawResultPanel(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawInterpretationBox(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    void DrawSummaryBox(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    // The model table on the screen in the readable font (selected): the columns and rows that
    // fit the box (x, top: its top-left corner; height, width), the model the panel shows first,
    // and a mark when some are left for a larger window.
    void DrawReadableSummary(platform::DeviceContext& dc, CTarlonDoc* doc, double x, double top, double height,
                             double width, int columns);

    // Texts kept apart at every window size. FitFont makes a font smaller (never larger) until a
    // line of it is at most maxHeight high and each text is at most as wide as the width paired
    // with it (logical units); the font is left selected.
    static platform::LogFont FitFont(platform::DeviceContext& dc, platform::LogFont font, double maxHeight,
                                     const std::vector<std::pair<std::string, double>>& texts);
    // Lines of text laid out in a box of the page: the font, the left edge and the step from one
    // line to the next (logical units), and the lines with their colour codes.
    struct TextLines {
        platform::LogFont font;
        double left = 0.0;
        double right = 0.0;
        double step = 0.0;
        // The step below an empty line, when it is less than `step` (0: the same).
        double blankStep = 0.0;
        std::vector<std::pair<std::string, int>> lines;
    };
    // The interpretation's lines, fitted into its box; false when none is drawn. On the screen
    // the font goes no smaller than ReadableFont: a line too long for the box at that size
    // takes the room left of the box over the plot and then goes on over more lines, broken
    // between words, below the box.
    bool InterpretationLayout(platform::DeviceContext& dc, CTarlonDoc* doc, int weight, TextLines& out);
    bool LayOutInterpretation(platform::DeviceContext& dc, CTarlonDoc* doc, int weight, TextLines& out);
    // The result panel's lines; false when no panel is drawn. On the screen the font goes no
    // smaller than ReadableFont: lines that would need a smaller one to fit the panel's box take
    // room from the graph to the left of it instead.
    bool ResultPanelLayout(platform::DeviceContext& dc, CTarlonDoc* doc, int weight, TextLines& out);
    bool LayOutResultPanel(platform::DeviceContext& dc, CTarlonDoc* doc, int weight, TextLines& out);
    // The panel's and the interpretation's layouts of the histogram being drawn (DrawHistogram
    // lays each out once).
    bool m_bDrawingHistogram = false;
    struct LayoutOfDrawing {
        bool laidOut = false;
        bool shown = false;
        TextLines lines;
    };
    LayoutOfDrawing m_panelOfDrawing;
    LayoutOfDrawing m_interpOfDrawing;
    // The layout of this drawing kept in `kept`, laid out by `layOut` the first time it is asked
    // for; the font a layout leaves selected is selected again when the kept one is given (the
    // text colour is not: whoever draws after a layout sets its own).
    bool LayoutOnce(platform::DeviceContext& dc, LayoutOfDrawing& kept, TextLines& out,
                    const std::function<bool(TextLines&)>& layOut);
    // Where the result panel's lines begin on the page (logical units), the page's right edge
    // when no panel is drawn: the boxes beside it end before it.
    double ResultPanelLeft(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    // The font made large enough that its capitals and digits, as the device draws them, are at
    // least kPanelMinPixels high (never smaller than given); left selected.
    static platform::LogFont ReadableFont(platform::DeviceContext& dc, platform::LogFont font);
    static constexpr int kPanelMinPixels = 8;
    // The last line of a block shown in part on the screen, the longest wording that fits first,
    // and its colour code.
    static constexpr const char* kMoreMarks[] = {"(more in a larger window)", "(more: enlarge window)",
                                                 "(more: enlarge)", "(more...)"};
    static constexpr int kMoreMarkColour = 5;
    // The longest of those wordings no wider than `width` in the selected font (the shortest
    // when none is).
    static std::string MoreMark(platform::DeviceContext& dc, double width);
    // The result panel's lines that fit a box `height` high at the step `closest`, the most
    // telling first, and the mark that more shows in a larger window.
    static void ShowPanelLinesThatFit(platform::DeviceContext& dc, TextLines& out, double height, double closest,
                                      double boxWidth);
    // Lines whose fitted font draws smaller than that take the readable font, and a step that
    // keeps them apart; false (the fitted font left selected) when it is readable already.
    static bool TakeReadableFont(platform::DeviceContext& dc, TextLines& out);
    // Lowers the plot's top below the interpretation when the data would reach into its lines,
    // but never below half the plot's height: a lower interpretation is drawn over the data.
    void KeepPlotBelowInterpretation(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);

    // A plot font: the stored LOGFONT with its height x -20 / display scale x draw scale, at
    // least 180 logical units (unless minimum is false), and the given weight.
    platform::LogFont ScaledFont(const platform::LogFont& stored, const CTarlonDoc* doc, int weight,
                                 bool minimum = true) const;

    // ---- Two-parameter density map (view/densityplot.cpp) ---------------------------------------
    // The map of a two-parameter document: cells in 16 logarithmic density levels, the axes, the
    // region numbers and, in gate and region windows, the band with the region statistics table.
    // Pictures and prints (CTarlonApp::m_bRenderToBitmap) also get the region polygons, which on
    // the screen are the document's editable draw objects.
    void Draw2PPlot(platform::DeviceContext& dc, CTarlonDoc* doc);
    // Frame, ticks, titles and cell count of a two-parameter window around the map rectangle
    // (left, y0 the lower edge, right, y1 the upper edge); xs and ys are logical units per channel.
    void Draw2PAxes(platform::DeviceContext& dc, CTarlonDoc* doc, int left, int y0, int right, int y1,
                    int fontHeight, int xs, int ys, int weight);

    // ---- One-parameter gate and region windows (view/regionwindow.cpp) --------------------------
    void Draw1PRegionPlot(platform::DeviceContext& dc, CTarlonDoc* doc);
    void Draw1PAxes(platform::DeviceContext& dc, CTarlonDoc* doc, int left, int y0, int right, int y1, int xFull,
                    int yFull, int fontHeight, int u, int v, int weight);
    // The layout of a one-parameter window for the current render target, without drawing, so a
    // region rectangle can be placed before the window is first painted.
    void Compute1PLayout(int regionCount, CTarlonDoc* doc, int weight);
    // The marker line at the pointer's channel (the document's edited value) across the plot of
    // the last drawing, drawn inverting so it shows over the curve, the frame and the regions.
    void DrawSearchMarkers(platform::DeviceContext& dc, CTarlonDoc* doc);
    // Whether the marker is on show: while the pointer moves over a one-parameter window.
    bool m_bSearchMarkerShown = false;

    // ---- Shared by the gate and region windows (view/windowframe.cpp) -------------------------
    // Pictures' and clipboard bitmaps' text scale divisor: the window's width over the picture's.
    float PictureTextColumns() const;
    // Sets CTarlonApp::m_fGraphColumns for the render target; gives the font weight.
    int GateWindowTextScale(bool map);
    // The font height: the print tables (`direct` for direct printing) or the window's size.
    int GateWindowFontHeight(const CTarlonDoc* doc, const int (&direct)[5]) const;
    // The frame's ticks and numbers; gives the last Y number.
    std::string DrawFrameTicks(platform::DeviceContext& dc, int left, int y0, int right, int y1, int xFull, int yFull,
                               bool yMinorTicks);
    // The Y title turned to read downwards, centred beside the frame in the strip left of it
    // less `gap` (numbers and ticks), in the Y label's colour.
    void DrawTurnedYTitle(platform::DeviceContext& dc, const CTarlonDoc* doc, int fontHeight, int weight, int left,
                          int gap, int band);

    // The gate text a line under `gateTop` and the cell count two lines under `countTop`, inside
    // a gate window's frame from x to right, in the selected font (on the screen at least at
    // the readable size).
    void DrawGateTexts(platform::DeviceContext& dc, int x, int right, int gateTop, int countTop, const std::string& gate,
                       const std::string& count);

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
    // The right button edits the annotation under the pointer.
    void OnRButtonDown(unsigned flags, const QPoint& point);
    // The Up and Down arrows: selected regions move by 40 logical units, else the Y scale halves
    // (Up) or doubles (Down).
    void OnMoveYScaleUp();
    void OnMoveYScaleDown();
    // The region slots (the exclusion rectangles while the Exclude Region dialog is open) whose
    // objects are selected; false when none is.
    bool GetSelectedRegions(bool (&marks)[16], CTarlonDoc* doc);
    // The selected regions move by a distance in logical units and are defined again.
    void MoveSelectedRegionsX(const bool (&marks)[16], CTarlonDoc* doc, int dx);
    void MoveSelectedRegionsY(const bool (&marks)[16], CTarlonDoc* doc, int dy);
    // The quick gate (key q) while a two-parameter gate is drawn: a box over the whole map whose
    // lower edge rises from (3, 0) to a level found from the map's densest cell; the next
    // double-click draws it as the gate. False when the map has no event to place it by.
    bool OnQuickGate();
    bool CanQuickGate() const;
    void OnMoveRegionLeft();
    void OnMoveRegionRight();
    // Channels of a client point on this view's two-parameter plot of a document.
    int Map2PChannelX(int x, const CTarlonDoc* doc) const;
    int Map2PChannelY(int y, const CTarlonDoc* doc) const;
    // A channel point of a region window to client pixels, in place: both axes in two-parameter
    // windows, only x in one-parameter windows. Shows "Error in MeanToDP conversion" when a
    // coordinate comes out negative (the point stays converted).
    void MeanToDP(QPoint& point, CTarlonDoc* doc);
    // The region objects re-made from the region definitions once a region changed under the
    // window (a rescale, a deleted or pasted region): each rectangle's top and bottom go back to
    // its stored fractions of the Y full scale; each polygon's vertices go back to its stored
    // channels (with keepX a vertex keeps the object's x).
    void Sync1PRegionObjects(CTarlonDoc* doc);
    void Sync2PRegionObjects(CTarlonDoc* doc, bool keepX);
    // The pointer read-out of region and gate windows, "" elsewhere.
    std::string PointerReadout(const QPoint& point, const CTarlonDoc* doc);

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

    // ---- Annotations (view/annotations.cpp) ------------------------------------------------------
    // Add New Annotation: the dialog on a new entry; after OK the annotation is picked up in the
    // plot's middle and the next press places it.
    void OnAddNewAnnotation();
    bool CanAddAnnotation() const;
    // Runs the annotation dialog on entry m_nCurrentLabel (g_sAnnotationEditMode says add or
    // edit); true when it ended with OK.
    bool RunAnnotationDialog(CTarlonDoc* doc);
    // Every annotation but the one being moved, with its hit geometry kept in the document.
    void DrawAnnotations(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    // The current annotation at a channel and count with a raster operation.
    void DrawAnnotationAtPosition(platform::DeviceContext& dc, int rop, CTarlonDoc* doc, float x, float y);
    // The index of the annotation under a logical point, or a negative code.
    int HitTestAnnotation(CTarlonDoc* doc, int x, int y);
    // The count (height) of a logical y on the histogram plot.
    float LogicalYToCount(int y) const;

    // ---- Life of the view (view/viewlife.cpp) --------------------------------------------------
    // The window goes: the document forgets it is active and modified, and the gating window is
    // told that a gate or region window closed.
    void OnDestroy();
    // After a file is loaded: the objects are tiled or cascaded and every view redrawn.
    void TileViewObjects();
    void CascadeViewObjects();

    // ---- Pictures ---------------------------------------------------------------------------------
    // The graph drawn off screen at the picture size of g_rcExportPicture (a height of 479, the
    // report size, renders 480), the texts keeping their size on the window; sets
    // g_GraphPixelRect. A null image (after a message) when the bitmap cannot be made.
    QImage RenderToBitmap();
    // Draws the window's page as a picture of the given size on a device of that size (the
    // picture's page is the window's grown with the picture; texts keep their window size).
    void DrawPicture(platform::DcBackend& backend, int width, int height);
    // g_GraphPixelRect from the graph box in force (left, top, right, bottom in pixels).
    static void SetGraphPixelRect(const CTarlonDoc* doc, int width, int height);
    // Renders and writes the picture `name` into `folder` in a format (a BMP for the report);
    // false after a message naming the file.
    bool SavePicture(const std::string& folder, const std::string& name, int type);
    // The same in the folder the picture goes to (the gate and region windows' own folders).
    static bool MakePictureFileNameIn(const std::string& folder, const std::string& base, int type, bool withRecord);
    // The engines: kind 0 the current window, 1 one-parameter and 2 two-parameter windows.
    void ExportPicture(bool askName) { ExportPictureEngine(0, askName); }
    void ExportPictureEngine(int kind, bool askName);
    // The commands: a picture size (size command), the report picture, and F2.
    void OnExportPictureSize(int width, int height);
    void OnExportPictureDreportPcx();
    void OnExportPictureOfCurrentFile();
    // The picture Copy: the window's graph at the screen's size as a PNG picture, the same as a
    // DIB ("image/bmp", bit depth as for pictures) and, when the result panel has lines, its text.
    void CopyPicture(QClipboard& clipboard);
    // The window rendered at screen size as the clipboard's picture; null when rendering failed.
    std::unique_ptr<ClipboardPicture> RenderClipboardPicture();
    // The result panel's lines of `doc` as one text followed by a space, at most 4634 bytes.
    static std::string CopyStatisticsText(const CTarlonDoc& doc);
    // True when the window's kind has its renderer (gate and region windows need theirs).
    bool CanRenderPicture() const;

    // ---- Printing (view/printgraph.cpp) -----------------------------------------------------------
    // Prints the view's graph as the next graph of the page (directly into its slot, or into the
    // page bitmap of the alternative method). The print commands, the application's print-all
    // and F6, and the batch call it.
    void PrintGraph();
    void PrintCurrentWindow() { PrintGraph(); }
    // F5: prints the graph, first warning once a run that the alternative method keeps the graphs
    // in memory until the page is full.
    void OnPrintCurrentWindow();
    void OnFilePrint() { PrintGraph(); }
    // Ends the page in progress.
    void OnEjectPrintoutInQueue();
    // Direct printing of one graph; false when nothing was printed (no printer, the document or
    // page could not be started).
    bool PrintGraphOnPage();
    // Draws the graph into its cell of the application's page bitmap (made on the page's first
    // graph); false after a message when it could not be placed.
    bool MakeMultiGraphBitmap(bool maximise);
    // Prints a page bitmap over the printable area as one page; false when nothing was printed.
    static bool PrintPageBitmap(const QImage& bitmap);
    // Whether the view's graph can be printed: a renderer exists for its window kind.
    bool CanPrintGraph() const { return CanRenderPicture(); }

    // ---- Statistics exports (view/statsexport.cpp) -------------------------------------------------
    // The statistics file of the cell-cycle rows: with `ask` (and without the quick-fit switch)
    // chosen in the statistics file dialog; false when the dialog was cancelled.
    bool AskStatsExportFileName(bool ask);
    bool Ask1PRegionStatsFileName();
    bool Ask2PRegionStatsFileName();
    // One cell-cycle row, or the region rows, of the active document appended to a file.
    bool WriteStatsExport(const std::string& file);
    bool Write1PRegionStatsExport(const std::string& file);
    bool Write2PRegionStatsExport(const std::string& file);
    bool WriteRegionStatsExport(const std::string& file, bool twoParameter);
    // The file of the all-files output folder for the current model and its curves.
    bool MakeAllFilesExportName(bool ask);
    // The base name followed by ".All" (or ".n.All") that names no file of the folder yet.
    static std::string SetAllExportBaseName(const std::string& folder, const std::string& base);
    bool WriteCurvesFile();
    // The entries of the commands and of the application's all-files exports.
    bool ExportAllSixModels(bool ask);
    bool ExportAllModelsStats(bool ask) { return ExportAllSixModels(ask); }
    bool ExportCurrentModelStatsTo(bool ask);
    bool Export1PRegionStats();
    bool Export2PRegionStats();
    void ExportRegionStatsOfWindow(CTarlonDoc* doc);
    void OnExportCellCycleStatOfCurrentFile();
    void OnExportCurrentModel() { ExportCurrentModelStatsTo(true); }
    void OnExportAllSixModels() { ExportAllSixModels(true); }
    void OnExportCurrentModelStats() { ExportCurrentModelAndGraphs(false); }
    bool ExportCurrentModelAndGraphs(bool ask);
    void OnExport1PRegionStatOfCurrentFile() { Export1PRegionStats(); }
    void OnExport2PRegionStatOfCurrentFile() { Export2PRegionStats(); }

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

    // ---- Model dialogs ------------------------------------------------------------------------
    static void ShowModelDialog(CTarlonDoc* doc);
    static void HideModelDialog(CTarlonDoc* doc);

    // ---- Edit commands ------------------------------------------------------------------------
    void OnEditSelectAll();
    void OnEditClear();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    // Why Paste has nothing to paste into this window, or null when it has.
    const char* PasteRefusal() const;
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
    // The width the title wraps at: the graph box's, on the screen ending before a result panel
    // that took room from the graph.
    double TitleWidth(platform::DeviceContext& dc, CTarlonDoc* doc, int weight);
    const float* DataBox(const CTarlonDoc* doc) const;
    // Selects a scaled plot font and the colour of a text element.
    void SelectElementFont(platform::DeviceContext& dc, const CTarlonDoc* doc, int element, int weight,
                           bool minimum = true, bool perDisplay = false);
    void CreateGdiTable();
    void MapViewCommands();
    void MapPictureCommands();
    void MapPrintCommands();
    void MapStatsCommands();
    bool ClipboardHasRegionObjects() const;
    // Channels of a logical point of the two-parameter plot, limited to the map.
    QPoint MapChannels(int x, int y, const CTarlonDoc* doc) const;
    void CascadeOrTileRedraw();
    void MapDrawingCommands();
    void MapEditingCommands();
    void MoveSelectedRegions(const bool (&marks)[16], CTarlonDoc* doc, int dx, int dy);
    void Begin1PRegionMode(CTarlonDoc* doc);
    // The region definition after a tool's release or double-click.
    void ApplyDrawnRegions(CTarlonDoc* doc);
    // The marked two-parameter slots are stored again from their vertices (slot 0 also as the
    // window's gate when storeGate).
    void Reapply2PRegions(CTarlonDoc* doc, const bool* marked, bool storeGate);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The pointer left the window: the marker that followed it goes.
    void leaveEvent(QEvent* event) override;
    // Host histogram text dragged from another program into a histogram window opens as a new
    // analysis, read by the same checked reader as a pasted histogram.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_bCapture = false;
    bool m_bNetShown = false;
    platform::CRect m_rcNet;
    QPoint m_ptLastVertex{-1, -1};  // map channels of the last accepted vertex
};

// What the last two-parameter drawing left for the mouse code: the map margin in channels and the
// height of a line of the table font (logical units).
extern int g_nPlotMargin;
extern int g_nTextLineHeight;
// The height of a line of the last one-parameter window's font.
extern int g_nTextHeight;
// The reference lines of the two-parameter shift and subtraction tools over a map: drawn while
// the flag is set, around the document's G0 X mean and SD and at a Y channel.
extern int g_bShow2PReferenceMarks;
extern float g_f2PReferenceY;

// Whether a document is drawn, exported and printed as two-parameter data: a two-parameter gate
// or region window, a correlated two-parameter histogram ('C') or a subtraction result ('S').
// The one rule every path asks.
bool IsTwoParameterData(const CTarlonDoc* doc);
// Whether a window has a region of its kind defined (a region slot 1..15 in use): what the
// region statistics exports need.
bool HasDefinedRegion(const CTarlonDoc* doc, bool twoParameter);
// The name a document's pictures and curves files are named from, cleaned to join a folder: the
// name proposed for its analysis (the same for every file of a batch, whether its document took
// that name or the next free one), else the document's own name without its extension.
std::string OutputBaseName(const CTarlonDoc& doc);

// The density level 0..15 of a map cell: logarithmic, the largest count at 15 and a count of 1 at
// 0. Counts and the maximum are unsigned 16-bit values.
int DensityLevel(unsigned count, unsigned maxCount);
// The height of the band under a two-parameter map for R used regions.
int RegionBandHeight(int usedRegions, int lineHeight);

// The client point of the last left-button press in any view, and whether the button is down.
extern QPoint g_ptLastClick;
extern int g_bButtonDown;

// Interaction state shared by all views (one UI thread).
extern int g_n1PPlotMargin;            // one-parameter margin in channels
extern int g_nPlotBoxLeft, g_nPlotBoxRight, g_nPlotBoxTop, g_nPlotBoxBottom;  // pointer clamp box
extern int g_bProjectionDrag;          // the projection line's end is dragged
extern int g_bAnnotationPicked;        // an annotation is picked up: the next press drops it
extern int g_bAnnotationGhostStart;    // the picked annotation is shown in the plot's middle
extern int g_bAnnotationGhostMoving;   // the picked annotation's outline follows the pointer
extern int g_bAnnotationHit;           // the last press hit an annotation
extern float g_fAnnotationGhostX, g_fAnnotationGhostY;  // outline position: channel and count
extern float g_fAnnotationStartX, g_fAnnotationStartY;  // where the annotation was picked up
extern short g_sAnnotationEditMode;    // the annotation dialog edits (1) or adds (0) an entry
extern int g_bQuickGateDrawn;          // the gate polygon was drawn from the quick-gate box
extern int g_bQuickGatePending;        // the next gate stored is the quick-gate box itself
extern platform::CRect g_rcQuickGate;  // the quick-gate box in client pixels
extern int g_nQuickGateCornerY;        // client y of the box's fifth corner
// Resets the drag states a new view starts without.
void ResetViewDragStates();
// Picks an annotation up: it waits in the plot's middle, then its outline follows the pointer
// (from channel x, count y) until the next press drops it.
void PickUpAnnotation(float x, float y);
// The document's Exclude Region dialog while it has a window, else null.
platform::CTableDialog* OpenExcludeDialog(CTarlonDoc* doc);
