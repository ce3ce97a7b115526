// The device context every drawing of the program goes through.
//
// The drawing code works on a logical page mapped onto the device by
// a window and a viewport (y grows upwards when the viewport extent is negative), a selected pen,
// brush and font, a current position, text alignment, background mode, raster operation and a
// clip rectangle. DeviceContext keeps exactly that state and turns each call into one Primitive
// (logical and device coordinates plus the state in force) that a back end consumes:
//
//   - PainterBackend draws it with a QPainter (screen buffers, pictures, printers);
//   - RecordingBackend stores it, so that tests read back what was drawn, where and how.
//
// Coordinates are ints in logical units, as the drawing code computes them.
#pragma once

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/logfont.h"

class QPainter;
class QPaintDevice;

namespace platform {

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Pen styles.
constexpr uint32_t PS_SOLID = 0;
constexpr uint32_t PS_DASH = 1;
constexpr uint32_t PS_DOT = 2;
constexpr uint32_t PS_DASHDOT = 3;
constexpr uint32_t PS_DASHDOTDOT = 4;
constexpr uint32_t PS_NULL = 5;
constexpr uint32_t PS_INSIDEFRAME = 6;

// Brush styles and hatches.
constexpr uint32_t BS_SOLID = 0;
constexpr uint32_t BS_NULL = 1;
constexpr uint32_t BS_HOLLOW = BS_NULL;
constexpr uint32_t BS_HATCHED = 2;
constexpr uint32_t BS_PATTERN = 3;
constexpr uint32_t HS_HORIZONTAL = 0;
constexpr uint32_t HS_VERTICAL = 1;
constexpr uint32_t HS_FDIAGONAL = 2;
constexpr uint32_t HS_BDIAGONAL = 3;
constexpr uint32_t HS_CROSS = 4;
constexpr uint32_t HS_DIAGCROSS = 5;

// Raster operations (binary, of the pen or brush with the destination).
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;        // invert the destination
constexpr int R2_XORPEN = 7;
constexpr int R2_MASKPEN = 9;    // pen AND destination
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment flags.
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_RIGHT = 2;
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;
constexpr unsigned TA_HMASK = 6;
constexpr unsigned TA_VMASK = 24;

// Device capabilities.
enum DeviceCap : int {
    HORZSIZE = 4,     // millimetres
    VERTSIZE = 6,
    HORZRES = 8,      // pixels
    VERTRES = 10,
    BITSPIXEL = 12,
    NUMCOLORS = 24,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    SIZEPALETTE = 104,
};

constexpr ColorRef RGB(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

// A pen: style, width in logical units (0 = one device pixel) and colour.
struct Pen {
    uint32_t style = PS_SOLID;
    int width = 0;
    ColorRef color = 0;
    bool operator==(const Pen&) const = default;
};

// A brush: solid, hollow, hatched or an 8x8 monochrome pattern. In a pattern, row 0 is the top
// row and bit 7 the leftmost pixel; a 0 bit takes the text colour, a 1 bit the background
// colour (as a monochrome bitmap brush does).
struct Brush {
    uint32_t style = BS_SOLID;
    ColorRef color = 0xFFFFFF;
    uint32_t hatch = 0;
    std::array<uint8_t, 8> pattern{};
    bool operator==(const Brush&) const = default;
};

Pen SolidPen(ColorRef color, int width = 0);
Pen NullPen();
Brush SolidBrush(ColorRef color);
Brush NullBrush();
Brush PatternBrush(const std::array<uint8_t, 8>& rows);

// A LOGFONT with the face name set and everything else as the settings give it.
LogFont MakeLogFont(int height, const char* face, int weight = 400, int escapement = 0);

// One drawing call, as the back ends receive it.
struct Primitive {
    enum Kind { Line, Polyline, Polygon, Rectangle, Ellipse, RoundRect, FillRect, Text, Pixel, Image };
    Kind kind = Line;
    std::vector<QPoint> logical;    // the points as given (rectangles: two corners)
    std::vector<QPointF> device;    // the same points mapped to the device
    Pen pen;
    Brush brush;
    LogFont font;
    std::string text;               // Text: the characters drawn
    double devicePenWidth = 0;      // the pen width on the device (0 = cosmetic)
    double deviceFontPixels = 0;    // the font's height on the device, in pixels
    unsigned textAlign = 0;
    int bkMode = OPAQUE;
    ColorRef textColor = 0;
    ColorRef bkColor = 0xFFFFFF;
    int rop2 = R2_COPYPEN;
    bool clipped = false;
    QRectF deviceClip;              // the clip rectangle in force (device), when clipped
    int roundW = 0, roundH = 0;     // RoundRect: corner ellipse in logical units
    const void* image = nullptr;    // Image: the QImage drawn (valid during the call only)
};

class DcBackend {
public:
    virtual ~DcBackend() = default;
    virtual void Draw(const Primitive& p) = 0;
    // Device size in pixels and resolution in dots per inch.
    virtual QSize DeviceSize() const = 0;
    virtual int DotsPerInchX() const { return 96; }
    virtual int DotsPerInchY() const { return 96; }
    virtual int BitsPerPixel() const { return 32; }
    virtual bool IsPrinting() const { return false; }
    // Text size in device pixels for a font of the given pixel height (no rotation).
    virtual QSizeF TextSize(const LogFont& font, double pixelHeight, const std::string& text) const;
    // The height in device pixels of the text's characters themselves as the device draws them
    // (from the top of the highest to the bottom of the lowest), for a font of the given pixel
    // height: what a reader sees, where TextSize gives the room a line takes.
    virtual double InkHeight(const LogFont& font, double pixelHeight, const std::string& text) const;
};

// Draws with a QPainter on a paint device (not owned). Raster operations other than copy need
// a raster device (a QImage); on other devices they draw as copies.
class PainterBackend : public DcBackend {
public:
    explicit PainterBackend(QPainter& painter, bool printing = false);
    void Draw(const Primitive& p) override;
    QSize DeviceSize() const override;
    int DotsPerInchX() const override;
    int DotsPerInchY() const override;
    int BitsPerPixel() const override;
    bool IsPrinting() const override { return printing_; }
    // Measured with the fonts of the painter's device, as Draw draws the text.
    QSizeF TextSize(const LogFont& font, double pixelHeight, const std::string& text) const override;
    double InkHeight(const LogFont& font, double pixelHeight, const std::string& text) const override;

private:
    QPainter& painter_;
    bool printing_;
};

// Stores every primitive; the device is a page of the given size and resolution.
class RecordingBackend : public DcBackend {
public:
    explicit RecordingBackend(QSize deviceSize = QSize(800, 600), int dpi = 96, bool printing = false)
        : size_(deviceSize), dpi_(dpi), printing_(printing) {}
    void Draw(const Primitive& p) override { primitives.push_back(p); primitives.back().image = nullptr; }
    QSize DeviceSize() const override { return size_; }
    int DotsPerInchX() const override { return dpi_; }
    int DotsPerInchY() const override { return dpi_; }
    bool IsPrinting() const override { return printing_; }
    // Without a running QGuiApplication the text size is estimated from the height (0.6 em a
    // character), so recordings work in plain tests too.
    QSizeF TextSize(const LogFont& font, double pixelHeight, const std::string& text) const override;

    std::vector<Primitive> primitives;

    // The primitives of one kind, in drawing order.
    std::vector<const Primitive*> OfKind(Primitive::Kind kind) const;

private:
    QSize size_;
    int dpi_;
    bool printing_;
};

class DeviceContext {
public:
    explicit DeviceContext(DcBackend& backend);

    DcBackend& Backend() { return backend_; }
    bool IsPrinting() const { return backend_.IsPrinting(); }
    int GetDeviceCaps(int index) const;

    // ---- Mapping --------------------------------------------------------------------------
    int SetMapMode(int mode);
    // test seam: the mapping mode, for inspection
    int GetMapMode() const { return mapMode_; }
    QPoint SetWindowOrg(int x, int y);
    QSize SetWindowExt(int cx, int cy);
    QPoint SetViewportOrg(int x, int y);
    QSize SetViewportExt(int cx, int cy);
    // test seam: the window origin, for inspection
    QPoint GetWindowOrg() const { return windowOrg_; }
    // test seam: the window extent, for inspection
    QSize GetWindowExt() const { return windowExt_; }
    QPointF LogicalToDevice(double x, double y) const;
    QPointF DeviceToLogicalF(double x, double y) const;
    // In place, truncating toward zero, as the conversions of the drawing code expect.
    void LPtoDP(QPoint& p) const;
    void DPtoLP(QPoint& p) const;
    void LPtoDP(QRect& r) const;  // both corners (the rectangle is not normalised)
    void DPtoLP(QRect& r) const;
    // Logical units per device unit along each axis (absolute).
    double ScaleX() const;
    double ScaleY() const;

    // ---- Objects --------------------------------------------------------------------------
    Pen SelectPen(const Pen& pen);      // returns the previous one
    Brush SelectBrush(const Brush& brush);
    LogFont SelectFont(const LogFont& font);
    // test seam: the selected pen, for inspection
    const Pen& CurrentPen() const { return pen_; }
    const LogFont& CurrentFont() const { return font_; }

    // ---- Attributes -----------------------------------------------------------------------
    int SetROP2(int rop);
    // test seam: the raster operation, for inspection
    int GetROP2() const { return rop2_; }
    int SetBkMode(int mode);
    ColorRef SetBkColor(ColorRef c);
    ColorRef SetTextColor(ColorRef c);
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return textAlign_; }

    // ---- Clipping (a clip set by a drawing is given back with the state that held it) -----
    // test seam: whether a clip is set, for inspection
    bool HasClip() const { return clipped_; }

    // Saves and restores the whole state (mapping, objects, attributes, clip, position).
    int SaveDC();
    void RestoreDC(int saved = -1);

    // ---- Drawing --------------------------------------------------------------------------
    QPoint MoveTo(int x, int y);
    QPoint MoveTo(const QPoint& p) { return MoveTo(p.x(), p.y()); }
    void LineTo(int x, int y);
    void LineTo(const QPoint& p) { LineTo(p.x(), p.y()); }
    // test seam: the pen position, for inspection
    QPoint GetCurrentPosition() const { return position_; }
    void Polyline(const QPoint* points, int count);
    void Polyline(const std::vector<QPoint>& pts) { Polyline(pts.data(), static_cast<int>(pts.size())); }
    void Polygon(const QPoint* points, int count);
    void Polygon(const std::vector<QPoint>& pts) { Polygon(pts.data(), static_cast<int>(pts.size())); }
    // Rectangles take two opposite corners in logical units.
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const QRect& r) { Rectangle(r.left(), r.top(), r.right(), r.bottom()); }
    void Ellipse(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int w, int h);
    // Fills with a brush, without an outline and whatever the selected pen.
    void FillRect(const QRect& r, const Brush& brush);
    void FillSolidRect(const QRect& r, ColorRef color) { FillRect(r, SolidBrush(color)); }
    void TextOut(int x, int y, const std::string& text);
    // The text's width and height in logical units with the selected font.
    QSize GetTextExtent(const std::string& text) const;
    // The height of the text's characters as drawn with the selected font, in device pixels.
    double GetTextInkPixels(const std::string& text) const;
    // Draws an image stretched over a logical rectangle.
    void StretchImage(const QRect& dest, const void* qimage);

private:
    struct State {
        int mapMode;
        QPoint windowOrg, viewportOrg;
        QSize windowExt, viewportExt;
        Pen pen;
        Brush brush;
        LogFont font;
        int rop2, bkMode;
        ColorRef bkColor, textColor;
        unsigned textAlign;
        bool clipped;
        QRectF clip;
        QPoint position;
    };
    State Capture() const;
    void Apply(const State& s);
    Primitive Begin(Primitive::Kind kind) const;
    double DeviceFontPixels(const LogFont& f) const;
    void MapPoints(Primitive& p) const;
    void Emit(Primitive& p);

    DcBackend& backend_;
    int mapMode_ = MM_TEXT;
    QPoint windowOrg_{0, 0};
    QSize windowExt_{1, 1};
    QPoint viewportOrg_{0, 0};
    QSize viewportExt_{1, 1};
    Pen pen_;
    Brush brush_;
    LogFont font_;
    int rop2_ = R2_COPYPEN;
    int bkMode_ = OPAQUE;
    ColorRef bkColor_ = 0xFFFFFF;
    ColorRef textColor_ = 0;
    unsigned textAlign_ = TA_LEFT | TA_TOP;
    bool clipped_ = false;
    QRectF clip_;
    QPoint position_{0, 0};
    std::vector<State> saved_;
};

// The tallest font drawn, in device pixels: a page of 11 inches at 1200 dots per inch is 13200.
inline constexpr double kMaxFontPixels = 16384.0;

// The QFont of a LOGFONT at a pixel height (the height of the character cell when lfHeight is
// positive, of the character itself when negative), held to 1 .. kMaxFontPixels.
QFont FontFromLogFont(const LogFont& font, double pixelHeight);

// The face name a LOGFONT holds (its fixed field up to the first NUL).
std::string FaceOf(const LogFont& font);

}  // namespace platform
