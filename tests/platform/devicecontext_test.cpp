/*
 * Draws through a device context into a recording backend and checks what was recorded. The tests
 * build the backend first and the context on top of it, then set the page mapping with MapPage
 * before drawing or measuring. A recorded primitive keeps its logical points, the mapped device
 * points and the pen, brush, font and modes in force when it was drawn, so one draw call shows
 * both the mapping and the state handling.
 */
#include <gtest/gtest.h>

#include "platform/devicecontext.h"

using namespace platform;

namespace {

// The view's page mapping: a logical page of W x H units, origin bottom left, y up, over a
// device of cx x cy pixels.
void MapPage(DeviceContext& dc, int W, int H, int cx, int cy) {
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(W, H);
    // The origin at cy together with the negative y extent turns the axis over: device y = cy - y
    // * cy / H. With H 10800 and cy 600, logical y 1440 gives 600 - 80 = 520.
    dc.SetViewportOrg(0, cy);
    dc.SetViewportExt(cx, -cy);
}

}  // namespace

TEST(DeviceContext, RectangleLandsWhereTheMappingPutsIt) {
    RecordingBackend rec(QSize(800, 600));
    DeviceContext dc(rec);
    MapPage(dc, 14400, 10800, 800, 600);  // 18 logical units a pixel both ways
    dc.SelectPen(SolidPen(RGB(255, 0, 0), 36));
    dc.SelectBrush(SolidBrush(RGB(0, 0, 255)));
    dc.Rectangle(0, 0, 1440, 1440);

    const auto rects = rec.OfKind(Primitive::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    const Primitive& p = *rects[0];
    EXPECT_EQ(p.logical[0], QPoint(0, 0));
    EXPECT_EQ(p.logical[1], QPoint(1440, 1440));
    EXPECT_DOUBLE_EQ(p.device[0].x(), 0.0);
    EXPECT_DOUBLE_EQ(p.device[0].y(), 600.0);  // logical y 0 is the bottom edge
    EXPECT_DOUBLE_EQ(p.device[1].x(), 80.0);
    EXPECT_DOUBLE_EQ(p.device[1].y(), 520.0);  // y grows upwards
    EXPECT_EQ(p.pen.color, RGB(255, 0, 0));
    // The pen width is scaled like the coordinates: 36 logical units at 18 a pixel make 2 pixels.
    EXPECT_DOUBLE_EQ(p.devicePenWidth, 2.0);
    EXPECT_EQ(p.brush.color, RGB(0, 0, 255));

    QPoint back(80, 520);
    // The point is converted in place by the inverse mapping: 80 * 18 = 1440 and (600 - 520) * 18
    // = 1440.
    dc.DPtoLP(back);
    EXPECT_EQ(back, QPoint(1440, 1440));
}

TEST(DeviceContext, RecordsStateOfEveryPrimitive) {
    RecordingBackend rec(QSize(100, 100));
    DeviceContext dc(rec);
    MapPage(dc, 1000, 1000, 100, 100);
    dc.SetROP2(R2_MASKPEN);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_BOTTOM);
    dc.SelectFont(MakeLogFont(-100, "Arial", 700, 900));
    dc.MoveTo(10, 20);
    dc.LineTo(30, 40);
    dc.TextOut(500, 500, "G0/G1");
    const std::array<uint8_t, 8> rows{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    dc.SelectBrush(PatternBrush(rows));
    const std::vector<QPoint> tri{{0, 0}, {100, 0}, {50, 100}};
    dc.Polygon(tri);

    // MoveTo only sets the current position and records nothing, so the line, the text and the
    // polygon are the three primitives, in drawing order.
    ASSERT_EQ(rec.primitives.size(), 3u);
    const Primitive& line = rec.primitives[0];
    EXPECT_EQ(line.kind, Primitive::Line);
    EXPECT_EQ(line.logical[0], QPoint(10, 20));
    EXPECT_EQ(line.rop2, R2_MASKPEN);
    EXPECT_EQ(dc.GetCurrentPosition(), QPoint(30, 40));

    const Primitive& text = rec.primitives[1];
    EXPECT_EQ(text.text, "G0/G1");
    EXPECT_EQ(text.textAlign, TA_CENTER | TA_BOTTOM);
    EXPECT_EQ(text.bkMode, TRANSPARENT);
    EXPECT_EQ(text.font.lfEscapement, 900);
    EXPECT_DOUBLE_EQ(text.deviceFontPixels, 10.0);  // 100 logical units at 10 a pixel

    const Primitive& poly = rec.primitives[2];
    EXPECT_FALSE(poly.clipped);
    EXPECT_EQ(poly.brush.style, BS_PATTERN);
    EXPECT_EQ(poly.brush.pattern, rows);
    EXPECT_EQ(poly.device.size(), 3u);
}

TEST(DeviceContext, SaveAndRestoreBringBackTheWholeState) {
    RecordingBackend rec;
    DeviceContext dc(rec);
    MapPage(dc, 1000, 1000, 100, 100);
    const int saved = dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.SelectPen(NullPen());
    dc.SetROP2(R2_NOT);
    dc.RestoreDC(saved);
    EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
    // No pen or drawing mode was chosen before SaveDC, so the solid pen and R2_COPYPEN seen here
    // are a new context's defaults coming back.
    EXPECT_EQ(dc.CurrentPen().style, PS_SOLID);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    EXPECT_FALSE(dc.HasClip());
    dc.RestoreDC(5);  // nothing saved under that number: no change, no crash
    EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
}

TEST(DeviceContext, TextExtentIsInLogicalUnits) {
    RecordingBackend rec;
    DeviceContext dc(rec);
    MapPage(dc, 1000, 1000, 100, 100);
    dc.SelectFont(MakeLogFont(-200, "Arial"));
    const QSize s = dc.GetTextExtent("ABCD");
    EXPECT_EQ(s.height(), 200);
    // The width depends on the font in use, so only its sign is checked, while the height follows
    // from the 200 units asked for.
    EXPECT_GT(s.width(), 0);
}
