/*
 * Gives drawing code a device context with selected pen, brush, font, colours and a logical
 * coordinate system, and draws the result through Qt. Each drawing method of DeviceContext fills a
 * Primitive with the current state in Begin, adds its logical points and passes it to Emit, which
 * works out the device points and hands it to the DcBackend. PainterBackend draws it with a
 * QPainter; RecordingBackend offers its primitives for inspection. Text is measured by the backend
 * in device pixels, and GetTextExtent turns that into logical units. SaveDC and RestoreDC keep
 * whole copies of the state on a stack.
 */
#include "platform/devicecontext.h"

#include <QColor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/arrays.h"
#include "platform/displaytext.h"

namespace platform {

Pen SolidPen(ColorRef color, int width) { return Pen{PS_SOLID, width, color}; }
Pen NullPen() { return Pen{PS_NULL, 0, 0}; }
Brush SolidBrush(ColorRef color) { return Brush{BS_SOLID, color, 0, {}}; }
Brush NullBrush() { return Brush{BS_NULL, 0, 0, {}}; }
// No colours are given here: MakeQBrush takes them from the text and background colours in force
// when the shape is drawn.
Brush PatternBrush(const std::array<uint8_t, 8>& rows) { return Brush{BS_PATTERN, 0, 0, rows}; }

// A negative height is the character height and a positive one the whole cell, which
// FontFromLogFont tells apart by the sign. Escapement is in tenths of a degree, so 900 is a
// quarter turn.
LogFont MakeLogFont(int height, const char* face, int weight, int escapement) {
    LogFont f;
    f.lfHeight = height;
    f.lfEscapement = escapement;
    f.lfOrientation = escapement;
    f.lfWeight = weight;
    f.lfOutPrecision = 3;
    f.lfClipPrecision = 2;
    f.lfQuality = 1;
    f.lfPitchAndFamily = 0x22;
    TextCopy(f.lfFaceName, face ? face : "");
    return f;
}

namespace {

QColor ToQColor(ColorRef c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// The face array may be filled to its last byte without a terminator, so the search for the end is
// held to the array's size.
std::string FaceOf(const LogFont& font) {
    const std::size_t n = ::strnlen(font.lfFaceName, sizeof font.lfFaceName);
    return std::string(font.lfFaceName, n);
}

namespace {

// A font height in whole device pixels, held to what a device can draw (a glyph taller than any
// page or screen shows nothing more); the sizes are worked out in floating point, so no height
// overflows on its way.
int FontPixels(double v) { return static_cast<int>(std::lround(std::isfinite(v) ? std::clamp(v, 1.0, kMaxFontPixels) : 1.0)); }

// Weight 0 means "no wish" and becomes the normal 400; other values are held to 100 to 900, so
// 1000 becomes 900.
int FontWeight(const LogFont& font) {
    return font.lfWeight == 0 ? 400 : std::clamp(static_cast<int>(font.lfWeight), 100, 900);
}

}  // namespace

// `pixelHeight` gives the size and is already in device pixels; of font.lfHeight only the sign is
// read here, to choose between character and cell height.
QFont FontFromLogFont(const LogFont& font, double pixelHeight) {
    QFont f(QString::fromStdString(FaceOf(font)));
    const int px = FontPixels(pixelHeight);
    f.setPixelSize(px);
    if (font.lfHeight > 0 && QGuiApplication::instance()) {
        // A positive height is the character cell; scale the em so that the cell fits.
        const QFontMetricsF fm(f);
        // Example: at 20 pixels the font's line measures 25, so the size becomes 20 * 20 / 25 = 16
        // and the cell comes out near the 20 asked for.
        if (fm.height() > 0) f.setPixelSize(FontPixels(static_cast<double>(px) * px / fm.height()));
    }
    f.setWeight(static_cast<QFont::Weight>(FontWeight(font)));
    f.setItalic(font.lfItalic != 0);
    f.setUnderline(font.lfUnderline != 0);
    f.setStrikeOut(font.lfStrikeOut != 0);
    return f;
}

QSizeF DcBackend::TextSize(const LogFont& font, double pixelHeight, const std::string& text) const {
    if (!QGuiApplication::instance()) {
        // Qt cannot measure fonts without an application object, so 0.6 of the height is taken for
        // each byte: "abc" at 10 pixels gives 18 by 10. Bytes are counted, not characters.
        return QSizeF(0.6 * pixelHeight * static_cast<double>(text.size()), pixelHeight);
    }
    const QFontMetricsF fm(FontFromLogFont(font, pixelHeight));
    return QSizeF(fm.horizontalAdvance(DisplayText(text)),
                  fm.height());
}

double DcBackend::InkHeight(const LogFont& font, double pixelHeight, const std::string& text) const {
    // Without a running QGuiApplication: a capital's height, about 0.7 of the font's.
    if (!QGuiApplication::instance()) return 0.7 * pixelHeight;
    // The tight rectangle encloses what this very text paints, so "x" comes out lower than "X",
    // whereas TextSize gives both the same line height.
    return QFontMetricsF(FontFromLogFont(font, pixelHeight)).tightBoundingRect(DisplayText(text)).height();
}

QSizeF RecordingBackend::TextSize(const LogFont& font, double pixelHeight, const std::string& text) const {
    return DcBackend::TextSize(font, pixelHeight, text);
}

// test seam: the recorded drawing calls of a kind, for inspection
std::vector<const Primitive*> RecordingBackend::OfKind(Primitive::Kind kind) const {
    // The pointers lead into `primitives`, so they are to be used before more is drawn or the list
    // is cleared.
    std::vector<const Primitive*> out;
    for (const Primitive& p : primitives) {
        if (p.kind == kind) out.push_back(&p);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// PainterBackend
// ---------------------------------------------------------------------------------------------

PainterBackend::PainterBackend(QPainter& painter, bool printing) : painter_(painter), printing_(printing) {}

// A painter that is not active has no device; the default QSize is then invalid, with width and
// height -1.
QSize PainterBackend::DeviceSize() const {
    const QPaintDevice* d = painter_.device();
    return d ? QSize(d->width(), d->height()) : QSize();
}
int PainterBackend::DotsPerInchX() const {
    const QPaintDevice* d = painter_.device();
    // Without a device the usual screen resolution of 96 dots per inch is assumed, so callers that
    // divide by it still get a number.
    return d ? d->logicalDpiX() : 96;
}
int PainterBackend::DotsPerInchY() const {
    const QPaintDevice* d = painter_.device();
    return d ? d->logicalDpiY() : 96;
}
int PainterBackend::BitsPerPixel() const {
    const QPaintDevice* d = painter_.device();
    return d ? d->depth() : 32;
}

namespace {

// Measuring a text lays it out anew each time, and a page measures its texts over and over (the
// fonts fitted to the boxes, the readable size searched for, every repaint of every window of a
// batch): what a kind of device measured for a text in a font is kept. The key holds all that
// FontFromLogFont and the device's fonts read (the device's kind and resolution, the face, the
// whole-pixel height, cell or character height, weight, style), so a kept measure is the one the
// device gives. The number kept is bounded: past it the store starts again.
enum class Measure : char { Size = 'S', Ink = 'I' };

std::string MeasureKey(Measure what, const QPaintDevice& device, const LogFont& font, double pixelHeight,
                       const std::string& text) {
    const int fields[] = {static_cast<int>(what),
                          device.devType(),
                          device.logicalDpiX(),
                          device.logicalDpiY(),
                          FontPixels(pixelHeight),
                          font.lfHeight > 0 ? 1 : 0,
                          FontWeight(font),
                          font.lfItalic != 0 ? 1 : 0,
                          font.lfUnderline != 0 ? 1 : 0,
                          font.lfStrikeOut != 0 ? 1 : 0};
    std::string key(reinterpret_cast<const char*>(fields), sizeof fields);
    key += FaceOf(font);
    // The zero byte marks where the face ends, which FaceOf guarantees holds none itself. Without
    // it, face "Ab" with text "c" and face "A" with text "bc" would share a key.
    key += '\0';
    key += text;
    return key;
}

constexpr std::size_t kMostMeasuresKept = 8192;

// The store is thread_local, so no lock is needed, and each instantiation has its own. Values are
// returned as copies, which stay good when the store is cleared later.
template <typename Value, typename Measurer>
Value KeptMeasure(const std::string& key, Measurer measure) {
    thread_local std::unordered_map<std::string, Value> kept;
    if (const auto found = kept.find(key); found != kept.end()) return found->second;
    // The whole store goes at once, which needs no record of age; texts still in use are simply
    // measured again on their next call.
    if (kept.size() >= kMostMeasuresKept) kept.clear();
    const Value value = measure();
    kept.emplace(key, value);
    return value;
}

}  // namespace

QSizeF PainterBackend::TextSize(const LogFont& font, double pixelHeight, const std::string& text) const {
    QPaintDevice* d = painter_.device();
    // These fallback sizes are not kept: they depend on whether the application exists, which the
    // key does not record.
    if (d == nullptr || !QGuiApplication::instance()) return DcBackend::TextSize(font, pixelHeight, text);
    return KeptMeasure<QSizeF>(MeasureKey(Measure::Size, *d, font, pixelHeight, text), [&] {
        // The metrics are made for the painter's own device, as in Draw, so that text is measured
        // as it will be drawn there.
        const QFontMetricsF fm(FontFromLogFont(font, pixelHeight), d);
        return QSizeF(fm.horizontalAdvance(DisplayText(text)), fm.height());
    });
}

double PainterBackend::InkHeight(const LogFont& font, double pixelHeight, const std::string& text) const {
    QPaintDevice* d = painter_.device();
    if (d == nullptr || !QGuiApplication::instance()) return DcBackend::InkHeight(font, pixelHeight, text);
    return KeptMeasure<double>(MeasureKey(Measure::Ink, *d, font, pixelHeight, text), [&] {
        return QFontMetricsF(FontFromLogFont(font, pixelHeight), d).tightBoundingRect(DisplayText(text)).height();
    });
}

namespace {

QPen MakeQPen(const Pen& pen, double deviceWidth) {
    if (pen.style == PS_NULL) return QPen(Qt::NoPen);
    QPen q(ToQColor(pen.color));
    q.setWidthF(deviceWidth);
    // Width 0 makes a cosmetic pen, which Qt draws one pixel wide however the painter is scaled.
    q.setCosmetic(deviceWidth <= 0);
    switch (pen.style) {
        case PS_DASH: q.setStyle(Qt::DashLine); break;
        case PS_DOT: q.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: q.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: q.setStyle(Qt::DashDotDotLine); break;
        default: q.setStyle(Qt::SolidLine); break;
    }
    // A flat cap ends the line at its end point; Qt's default square cap would carry a wide line
    // half its width further.
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    return q;
}

QBrush MakeQBrush(const Brush& b, ColorRef textColor, ColorRef bkColor) {
    switch (b.style) {
        case BS_SOLID: return QBrush(ToQColor(b.color));
        case BS_HATCHED: {
            // Horizontal is both the answer for its own hatch and the fallback for a value the
            // cases below do not name.
            Qt::BrushStyle st = Qt::HorPattern;
            switch (b.hatch) {
                case HS_VERTICAL: st = Qt::VerPattern; break;
                case HS_FDIAGONAL: st = Qt::FDiagPattern; break;
                case HS_BDIAGONAL: st = Qt::BDiagPattern; break;
                case HS_CROSS: st = Qt::CrossPattern; break;
                case HS_DIAGCROSS: st = Qt::DiagCrossPattern; break;
                default: break;
            }
            return QBrush(ToQColor(b.color), st);
        }
        case BS_PATTERN: {
            QImage img(8, 8, QImage::Format_RGB32);
            const QRgb fg = ToQColor(textColor).rgb();
            const QRgb bg = ToQColor(bkColor).rgb();
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // The highest bit is the leftmost pixel, and a set bit takes the background
                    // colour, a clear one the text colour. A row of 0x80 thus gives one background
                    // pixel followed by seven in the text colour.
                    img.setPixel(x, y, ((b.pattern[y] >> (7 - x)) & 1) ? bg : fg);
                }
            }
            return QBrush(img);
        }
        default: return QBrush(Qt::NoBrush);
    }
}

}  // namespace

// Everything is taken from the primitive, and the painter's state is saved first and restored
// last, so clip, rotation and composition mode do not carry over to the next call.
void PainterBackend::Draw(const Primitive& p) {
    if (p.rop2 == R2_NOP) return;
    QPainter& g = painter_;
    g.save();
    // The raster operations work on image pixels, so they are set for an image device only; on
    // others, such as a printer, these shapes are drawn plainly.
    const bool raster = g.device() && g.device()->devType() == QInternal::Image;
    Pen pen = p.pen;
    Brush brush = p.brush;
    if (raster) {
        switch (p.rop2) {
            case R2_MASKPEN: g.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
            case R2_NOT: g.setCompositionMode(QPainter::RasterOp_NotDestination); break;
            case R2_XORPEN: g.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
            case R2_NOTXORPEN: g.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
            default: break;
        }
    }
    // Black and white need no composition mode, just other colours, so they work on every device.
    // A null brush stays null, or a hollow shape would be filled.
    if (p.rop2 == R2_BLACK || p.rop2 == R2_WHITE) {
        const ColorRef c = p.rop2 == R2_BLACK ? 0 : 0xFFFFFF;
        pen.color = c;
        if (brush.style != BS_NULL) brush = SolidBrush(c);
    }
    // Intersecting keeps a clip the painter already had; replacing it would let the shape draw
    // outside that area.
    if (p.clipped) g.setClipRect(p.deviceClip, Qt::IntersectClip);
    g.setPen(MakeQPen(pen, p.devicePenWidth));
    g.setBrush(MakeQBrush(brush, p.textColor, p.bkColor));
    g.setBackground(QBrush(ToQColor(p.bkColor)));
    g.setBackgroundMode(p.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    g.setRenderHint(QPainter::Antialiasing, false);

    // A lambda, because Pixel and Text have a single point and reading device[1] for them would
    // run past the end. Normalizing is needed as a mirrored axis or swapped corners give a
    // negative size.
    const auto rect = [&] { return QRectF(p.device[0], p.device[1]).normalized(); };
    switch (p.kind) {
        case Primitive::Line:
            g.drawLine(p.device[0], p.device[1]);
            break;
        case Primitive::Polyline:
            g.drawPolyline(p.device.data(), static_cast<int>(p.device.size()));
            break;
        case Primitive::Polygon:
            // With the odd-even rule, areas a self-crossing outline covers twice stay empty.
            g.drawPolygon(p.device.data(), static_cast<int>(p.device.size()), Qt::OddEvenFill);
            break;
        case Primitive::Rectangle:
            g.drawRect(rect());
            break;
        case Primitive::Ellipse:
            g.drawEllipse(rect());
            break;
        case Primitive::RoundRect: {
            // The corner ellipse is given in logical units; scale it as the rectangle scales.
            const QRectF r = rect();
            // Qt wants radii, the primitive holds full corner widths, hence the half. Example:
            // roundW 20 on a rectangle 100 wide that is 50 wide on the device gives 20 * 0.5 * 50
            // / 100 = 5. The lower bound of 1 prevents a division by zero for an empty rectangle.
            const double lw = std::max(1, std::abs(p.logical[1].x() - p.logical[0].x()));
            const double lh = std::max(1, std::abs(p.logical[1].y() - p.logical[0].y()));
            g.drawRoundedRect(r, std::abs(p.roundW) * 0.5 * r.width() / lw,
                              std::abs(p.roundH) * 0.5 * r.height() / lh);
            break;
        }
        case Primitive::FillRect:
            g.fillRect(rect(), MakeQBrush(brush, p.textColor, p.bkColor));
            break;
        case Primitive::Pixel:
            g.setPen(QPen(ToQColor(p.pen.color)));
            g.drawPoint(p.device[0]);
            break;
        case Primitive::Image:
            // The image is held as an untyped pointer, so it must really be a QImage and still
            // exist when the primitive is drawn. A null pointer draws nothing.
            if (p.image) g.drawImage(rect(), *static_cast<const QImage*>(p.image));
            break;
        case Primitive::Text: {
            const QFont f = FontFromLogFont(p.font, p.deviceFontPixels);
            g.setFont(f);
            const QFontMetricsF fm(f, g.device());
            const QString s = DisplayText(p.text);
            const double w = fm.horizontalAdvance(s);
            // With the origin moved to the reference point and the axes turned, the alignment
            // offsets below run along the text and hold at any angle. Qt turns clockwise for
            // positive angles and escapement counts the other way, hence the minus sign.
            g.translate(p.device[0]);
            // In floating point: the stored angle may be any 32-bit number, even its lowest.
            g.rotate(-static_cast<double>(p.font.lfEscapement) / 10.0);
            double dx = 0;
            if ((p.textAlign & TA_HMASK) == TA_CENTER) dx = -w / 2;
            else if ((p.textAlign & TA_HMASK) == TA_RIGHT) dx = -w;
            // `base` is the baseline's distance below the reference point. With ascent 12 and
            // descent 3 it is 12 for top alignment, the default, 0 for TA_BASELINE and -3 for
            // TA_BOTTOM.
            double base = fm.ascent();
            if ((p.textAlign & TA_VMASK) == TA_BASELINE) base = 0;
            else if ((p.textAlign & TA_VMASK) == TA_BOTTOM) base = -fm.descent();
            // The background covers the whole text cell, from the ascent line down over the font's
            // full height. It has to come before the text, and the transparent mode set below
            // keeps Qt from painting a second one.
            if (p.bkMode == OPAQUE) g.fillRect(QRectF(dx, base - fm.ascent(), w, fm.height()), ToQColor(p.bkColor));
            g.setPen(QPen(ToQColor(p.textColor)));
            g.setBackgroundMode(Qt::TransparentMode);
            g.drawText(QPointF(dx, base), s);
            break;
        }
    }
    g.restore();
}

// ---------------------------------------------------------------------------------------------
// DeviceContext
// ---------------------------------------------------------------------------------------------

DeviceContext::DeviceContext(DcBackend& backend) : backend_(backend) {
    font_ = MakeLogFont(-16, "Arial");
}

int DeviceContext::GetDeviceCaps(int index) const {
    const QSize s = backend_.DeviceSize();
    switch (index) {
        case HORZRES: return s.width();
        case VERTRES: return s.height();
        case LOGPIXELSX: return backend_.DotsPerInchX();
        case LOGPIXELSY: return backend_.DotsPerInchY();
        // Pixels are turned into millimetres and cut to whole ones: 960 pixels at 96 per inch give
        // 254.
        case HORZSIZE: return backend_.DotsPerInchX() > 0 ? static_cast<int>(s.width() * 25.4 / backend_.DotsPerInchX()) : 0;
        case VERTSIZE: return backend_.DotsPerInchY() > 0 ? static_cast<int>(s.height() * 25.4 / backend_.DotsPerInchY()) : 0;
        case BITSPIXEL: return backend_.BitsPerPixel();
        // Only devices of up to 8 bits report a colour count, 256 at 8 bits; deeper ones report
        // -1.
        case NUMCOLORS: return backend_.BitsPerPixel() <= 8 ? (1 << backend_.BitsPerPixel()) : -1;
        case SIZEPALETTE: return 0;
        default: return 0;
    }
}

// Only MM_TEXT resets the extents, to one unit per pixel. Other modes start from the extents in
// force, and the origins stay in every case.
int DeviceContext::SetMapMode(int mode) {
    const int old = mapMode_;
    mapMode_ = mode;
    if (mode == MM_TEXT) {
        windowExt_ = QSize(1, 1);
        viewportExt_ = QSize(1, 1);
    }
    return old;
}

QPoint DeviceContext::SetWindowOrg(int x, int y) {
    const QPoint old = windowOrg_;
    windowOrg_ = QPoint(x, y);
    return old;
}

QSize DeviceContext::SetWindowExt(int cx, int cy) {
    const QSize old = windowExt_;
    if (mapMode_ == MM_ANISOTROPIC || mapMode_ == MM_ISOTROPIC) {
        // Extents divide in the conversions and scales, so a zero is ignored. The old extent is
        // returned whether or not the new one was taken.
        if (cx != 0 && cy != 0) windowExt_ = QSize(cx, cy);
    }
    return old;
}

// In MM_ISOTROPIC the result depends on the window extent at the time of the call, so SetWindowExt
// has to come first; changing the window afterwards does not fit the viewport again.
QSize DeviceContext::SetViewportExt(int cx, int cy) {
    const QSize old = viewportExt_;
    if (mapMode_ == MM_ANISOTROPIC || mapMode_ == MM_ISOTROPIC) {
        if (cx != 0 && cy != 0) {
            viewportExt_ = QSize(cx, cy);
            if (mapMode_ == MM_ISOTROPIC) {
                // Equal scales on both axes: the larger scale gives way.
                const double sx = std::abs(static_cast<double>(cx) / windowExt_.width());
                const double sy = std::abs(static_cast<double>(cy) / windowExt_.height());
                if (sx > sy) {
                    // Example: a window of 100 by 100 in a viewport of 200 by 100 has scales 2 and
                    // 1, so the width shrinks to 1 * 100 = 100. The sign of cx is put back, or a
                    // mirrored axis would flip.
                    viewportExt_.setWidth(static_cast<int>(std::lround((cx < 0 ? -1 : 1) * sy * std::abs(windowExt_.width()))));
                } else if (sy > sx) {
                    viewportExt_.setHeight(static_cast<int>(std::lround((cy < 0 ? -1 : 1) * sx * std::abs(windowExt_.height()))));
                }
            }
        }
    }
    return old;
}

QPoint DeviceContext::SetViewportOrg(int x, int y) {
    const QPoint old = viewportOrg_;
    viewportOrg_ = QPoint(x, y);
    return old;
}

// Example: window origin 0 and extent 1000, viewport origin 10 and extent 500 take x = 200 to 200
// * 500 / 1000 + 10 = 110. The result is not rounded, so shapes keep fractions of a pixel.
QPointF DeviceContext::LogicalToDevice(double x, double y) const {
    const double dx = (x - windowOrg_.x()) * viewportExt_.width() / static_cast<double>(windowExt_.width()) + viewportOrg_.x();
    const double dy = (y - windowOrg_.y()) * viewportExt_.height() / static_cast<double>(windowExt_.height()) + viewportOrg_.y();
    return QPointF(dx, dy);
}

QPointF DeviceContext::DeviceToLogicalF(double x, double y) const {
    const double lx = (x - viewportOrg_.x()) * windowExt_.width() / static_cast<double>(viewportExt_.width()) + windowOrg_.x();
    const double ly = (y - viewportOrg_.y()) * windowExt_.height() / static_cast<double>(viewportExt_.height()) + windowOrg_.y();
    return QPointF(lx, ly);
}

namespace {
int RoundToInt(double v) {
    // Converting an out-of-range double to int is undefined, so the value is brought into range
    // first: 1e12 becomes 2147483647, while infinity and NaN become 0.
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -2147483647.0, 2147483647.0);
    return static_cast<int>(std::lround(v));
}
}  // namespace

// The conversions round to the nearest unit, as the platform's conversions did.
void DeviceContext::LPtoDP(QPoint& p) const {
    const QPointF d = LogicalToDevice(p.x(), p.y());
    p = QPoint(RoundToInt(d.x()), RoundToInt(d.y()));
}
void DeviceContext::DPtoLP(QPoint& p) const {
    const QPointF l = DeviceToLogicalF(p.x(), p.y());
    p = QPoint(RoundToInt(l.x()), RoundToInt(l.y()));
}
// The two corners are converted on their own and not put in order, so a mirrored axis gives a
// right edge below the left. Qt's right() and bottom() are the last pixel inside, and they are
// converted as such.
void DeviceContext::LPtoDP(QRect& r) const {
    QPoint a(r.left(), r.top()), b(r.right(), r.bottom());
    LPtoDP(a);
    LPtoDP(b);
    r.setCoords(a.x(), a.y(), b.x(), b.y());
}
void DeviceContext::DPtoLP(QRect& r) const {
    QPoint a(r.left(), r.top()), b(r.right(), r.bottom());
    DPtoLP(a);
    DPtoLP(b);
    r.setCoords(a.x(), a.y(), b.x(), b.y());
}

// Logical units per device pixel: window 1000 over viewport 500 gives 2. The sign is dropped
// because widths and font heights must stay positive on a mirrored axis.
double DeviceContext::ScaleX() const {
    return std::abs(static_cast<double>(windowExt_.width()) / viewportExt_.width());
}
double DeviceContext::ScaleY() const {
    return std::abs(static_cast<double>(windowExt_.height()) / viewportExt_.height());
}

// This and the setters below return the former value, so a caller can put it back when done.
// Objects are held by value, and a selected pen need not outlive the call.
Pen DeviceContext::SelectPen(const Pen& pen) { return std::exchange(pen_, pen); }
Brush DeviceContext::SelectBrush(const Brush& brush) { return std::exchange(brush_, brush); }
LogFont DeviceContext::SelectFont(const LogFont& font) { return std::exchange(font_, font); }

int DeviceContext::SetROP2(int rop) { return std::exchange(rop2_, rop); }
int DeviceContext::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }
ColorRef DeviceContext::SetBkColor(ColorRef c) { return std::exchange(bkColor_, c); }
ColorRef DeviceContext::SetTextColor(ColorRef c) { return std::exchange(textColor_, c); }
unsigned DeviceContext::SetTextAlign(unsigned align) { return std::exchange(textAlign_, align); }

// The values must stand in the order State declares its members. A new attribute belongs here and
// in Apply; missing from either, it would not survive SaveDC and RestoreDC.
DeviceContext::State DeviceContext::Capture() const {
    return State{mapMode_, windowOrg_, viewportOrg_, windowExt_, viewportExt_, pen_, brush_, font_,
                 rop2_, bkMode_, bkColor_, textColor_, textAlign_, clipped_, clip_, position_};
}

// The members are set directly: the setters would ignore extents outside the scalable modes, and
// SetMapMode would overwrite them for MM_TEXT.
void DeviceContext::Apply(const State& s) {
    mapMode_ = s.mapMode;
    windowOrg_ = s.windowOrg;
    viewportOrg_ = s.viewportOrg;
    windowExt_ = s.windowExt;
    viewportExt_ = s.viewportExt;
    pen_ = s.pen;
    brush_ = s.brush;
    font_ = s.font;
    rop2_ = s.rop2;
    bkMode_ = s.bkMode;
    bkColor_ = s.bkColor;
    textColor_ = s.textColor;
    textAlign_ = s.textAlign;
    clipped_ = s.clipped;
    clip_ = s.clip;
    position_ = s.position;
}

// The returned number is the stack's depth, 1 for the first save, and can be passed to RestoreDC
// as it is.
int DeviceContext::SaveDC() {
    saved_.push_back(Capture());
    return static_cast<int>(saved_.size());
}

// A negative argument counts back from the latest save, a positive one is a number SaveDC
// returned. Zero and numbers outside the stack change nothing.
void DeviceContext::RestoreDC(int saved) {
    if (saved_.empty()) return;
    std::size_t keep;
    if (saved < 0) {
        const std::size_t back = static_cast<std::size_t>(-static_cast<long>(saved));
        if (back > saved_.size()) return;
        // With three states saved, -1 gives keep = 2, the index of the latest. A positive 2 gives
        // keep = 1 below, so the second state returns and the third is dropped with it.
        keep = saved_.size() - back;
    } else {
        if (saved < 1 || static_cast<std::size_t>(saved) > saved_.size()) return;
        keep = static_cast<std::size_t>(saved) - 1;
    }
    // Applying comes before the resize, which destroys the state being read.
    Apply(saved_[keep]);
    saved_.resize(keep);
}

double DeviceContext::DeviceFontPixels(const LogFont& f) const {
    // Height 0 asks for a default of 16 device pixels; multiplying by the scale cancels the
    // division below. Otherwise -200 at 10 units per pixel gives 20 pixels.
    const double h = f.lfHeight == 0 ? 16.0 * ScaleY() : std::abs(static_cast<double>(f.lfHeight));
    return h / ScaleY();
}

// Copies the state into the primitive, so a pen or font selected later does not alter one that has
// been recorded.
Primitive DeviceContext::Begin(Primitive::Kind kind) const {
    Primitive p;
    p.kind = kind;
    p.pen = pen_;
    p.brush = brush_;
    p.font = font_;
    // A width of 0 or less becomes 0, the one-pixel line of MakeQPen. Other widths follow the
    // horizontal scale alone, so a line is equally thick in both directions: 30 units at scale 10
    // give 3 pixels.
    p.devicePenWidth = pen_.width <= 0 ? 0.0 : pen_.width / ScaleX();
    p.deviceFontPixels = DeviceFontPixels(font_);
    p.textAlign = textAlign_;
    p.bkMode = bkMode_;
    p.textColor = textColor_;
    p.bkColor = bkColor_;
    p.rop2 = rop2_;
    p.clipped = clipped_;
    // The clip is handed over as it is, already in device pixels; a later change of mapping does
    // not move it.
    p.deviceClip = clip_;
    return p;
}

// Device points match the logical ones in number and order, which Draw relies on when it reads
// both for a rounded rectangle.
void DeviceContext::MapPoints(Primitive& p) const {
    p.device.clear();
    p.device.reserve(p.logical.size());
    for (const QPoint& l : p.logical) p.device.push_back(LogicalToDevice(l.x(), l.y()));
}

void DeviceContext::Emit(Primitive& p) {
    MapPoints(p);
    backend_.Draw(p);
}

QPoint DeviceContext::MoveTo(int x, int y) {
    const QPoint old = position_;
    position_ = QPoint(x, y);
    return old;
}

void DeviceContext::LineTo(int x, int y) {
    Primitive p = Begin(Primitive::Line);
    // The line starts at the old position, so it must be read before the next statement moves it
    // to the end point. Successive calls thereby draw a connected path.
    p.logical = {position_, QPoint(x, y)};
    position_ = QPoint(x, y);
    Emit(p);
}

void DeviceContext::Polyline(const QPoint* points, int count) {
    // Fewer than two points draw nothing. The current position is neither used nor moved, unlike
    // in LineTo.
    if (!points || count < 2) return;
    Primitive p = Begin(Primitive::Polyline);
    p.logical.assign(points, points + count);
    Emit(p);
}

void DeviceContext::Polygon(const QPoint* points, int count) {
    if (!points || count < 2) return;
    Primitive p = Begin(Primitive::Polygon);
    p.logical.assign(points, points + count);
    // The outline is not closed here; drawPolygon joins the last point to the first.
    Emit(p);
}

void DeviceContext::Rectangle(int left, int top, int right, int bottom) {
    Primitive p = Begin(Primitive::Rectangle);
    // Any two opposite corners will do, as Draw puts them in order.
    p.logical = {QPoint(left, top), QPoint(right, bottom)};
    Emit(p);
}

void DeviceContext::Ellipse(int left, int top, int right, int bottom) {
    Primitive p = Begin(Primitive::Ellipse);
    p.logical = {QPoint(left, top), QPoint(right, bottom)};
    Emit(p);
}

void DeviceContext::RoundRect(int left, int top, int right, int bottom, int w, int h) {
    Primitive p = Begin(Primitive::RoundRect);
    p.logical = {QPoint(left, top), QPoint(right, bottom)};
    // The full width and height of the corner ellipse, in logical units; Draw scales and halves
    // them.
    p.roundW = w;
    p.roundH = h;
    Emit(p);
}

void DeviceContext::FillRect(const QRect& r, const Brush& brush) {
    Primitive p = Begin(Primitive::FillRect);
    // The given brush stands in for the selected one in this primitive alone; the selected brush
    // and pen of the context stay as they are.
    p.brush = brush;
    p.pen = NullPen();
    p.logical = {QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom())};
    Emit(p);
}

void DeviceContext::TextOut(int x, int y, const std::string& text) {
    Primitive p = Begin(Primitive::Text);
    // Only the reference point is stored. Where the text lies around it follows from textAlign and
    // the measured width when it is drawn.
    p.logical = {QPoint(x, y)};
    p.text = text;
    Emit(p);
}

// Measured in device pixels and scaled back: 40 pixels at 2 units per pixel give 80. The text's
// own width and height are returned, whatever the font's escapement.
QSize DeviceContext::GetTextExtent(const std::string& text) const {
    const QSizeF d = backend_.TextSize(font_, DeviceFontPixels(font_), text);
    return QSize(RoundToInt(d.width() * ScaleX()), RoundToInt(d.height() * ScaleY()));
}

// Stays in device pixels, unlike GetTextExtent, so the two results must not be compared without
// ScaleY.
double DeviceContext::GetTextInkPixels(const std::string& text) const {
    return backend_.InkHeight(font_, DeviceFontPixels(font_), text);
}

void DeviceContext::StretchImage(const QRect& dest, const void* qimage) {
    Primitive p = Begin(Primitive::Image);
    p.logical = {QPoint(dest.left(), dest.top()), QPoint(dest.right(), dest.bottom())};
    // Only the pointer is stored, so the caller keeps the image alive for as long as the primitive
    // may be drawn.
    p.image = qimage;
    Emit(p);
}

}  // namespace platform
