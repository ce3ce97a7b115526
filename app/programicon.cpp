/*
 * Draws the program icon in code, once for each of several pixel sizes, and gathers the pixmaps in
 * one shared QIcon.
 */
#include "app/programicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int size) {
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates are given on a 32 by 32 grid and scaled: at size 16, s is 0.5 and the 30-unit
    // paper becomes 15 pixels wide.
    const double s = size / 32.0;
    // The paper.
    p.setPen(QPen(QColor(40, 60, 110), 1.2 * s));
    p.setBrush(QColor(250, 252, 255));
    p.drawRoundedRect(QRectF(1.0 * s, 1.0 * s, 30.0 * s, 30.0 * s), 4.0 * s, 4.0 * s);
    // The histogram: G0/G1 peak, S plateau, G2/M peak, on the axis.
    QPainterPath curve;
    curve.moveTo(4 * s, 27 * s);
    curve.cubicTo(8 * s, 27 * s, 8 * s, 5 * s, 10.5 * s, 5 * s);
    curve.cubicTo(13 * s, 5 * s, 12 * s, 21 * s, 15 * s, 21 * s);
    curve.lineTo(19 * s, 21 * s);
    curve.cubicTo(21 * s, 21 * s, 21 * s, 14 * s, 22.5 * s, 14 * s);
    curve.cubicTo(24 * s, 14 * s, 24 * s, 27 * s, 28 * s, 27 * s);
    // Only the copy is closed, for the fill; stroking the open curve draws no line along its base.
    QPainterPath filled = curve;
    filled.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 150, 230));
    p.drawPath(filled);
    p.setPen(QPen(QColor(20, 40, 140), 1.6 * s));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.setPen(QPen(QColor(30, 30, 30), 1.4 * s));
    p.drawLine(QPointF(3 * s, 27.5 * s), QPointF(29 * s, 27.5 * s));
    return pix;
}

}  // namespace

const QIcon& ProgramIcon() {
    // Built on the first call, which must come after the QApplication exists because QPixmap needs
    // it.
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64}) i.addPixmap(DrawIcon(size));
        return i;
    }();
    return icon;
}
