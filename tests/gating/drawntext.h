// The texts a view draws, measured as they come out of its paint: the view draws its page into an
// image of its own size with the image's fonts, as its paint does, and each text is found there.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/devicecontext.h"
#include "view/tarlonview.h"

namespace gatingtest {

struct DrawnText {
    std::string text;             // without its trailing blanks
    QRectF box;                   // the room it takes on the view (pixels)
    int ink = 0;                  // the height of its characters in the painted image (pixels)
    platform::ColorRef colour = 0;
};

// The page as painted: its texts, and the first rectangle drawn (a histogram's plot frame).
struct DrawnPage {
    std::vector<DrawnText> texts;
    QRectF frame;
};

// A painter's back end that notes each text it draws and the room the text takes on its device.
class NotingPainter : public platform::PainterBackend {
public:
    NotingPainter(QPainter& painter, DrawnPage& page) : PainterBackend(painter), page_(page) {}
    void Draw(const platform::Primitive& p) override {
        PainterBackend::Draw(p);
        if (p.kind == platform::Primitive::Rectangle && page_.frame.isNull() && p.device.size() == 2)
            page_.frame = QRectF(p.device[0], p.device[1]).normalized();
        if (p.kind != platform::Primitive::Text || p.font.lfEscapement != 0 || p.device.empty()) return;
        std::string text = p.text;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text.empty()) return;
        const QSizeF s = TextSize(p.font, p.deviceFontPixels, text);
        QPointF topLeft = p.device[0];
        if ((p.textAlign & platform::TA_HMASK) == platform::TA_RIGHT) topLeft.rx() -= s.width();
        if ((p.textAlign & platform::TA_HMASK) == platform::TA_CENTER) topLeft.rx() -= s.width() / 2;
        page_.texts.push_back({text, QRectF(topLeft, s), 0, p.textColor});
    }

private:
    DrawnPage& page_;
};

// The height from the first to the last row of `box` in the image that holds ink (a pixel with a
// channel clearly below the paper's white); 0 when none does.
inline int InkRows(const QImage& image, const QRect& box) {
    const QRect r = box.intersected(image.rect());
    int first = -1, last = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) < 230) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The view's page as its paint draws it, with the height of each text's characters.
inline DrawnPage DrawPage(CTarlonView& view) {
    QImage image(view.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawnPage page;
    {
        QPainter painter(&image);
        NotingPainter backend(painter, page);
        view.DrawOn(backend);
    }
    for (DrawnText& t : page.texts) t.ink = InkRows(image, t.box.toAlignedRect().adjusted(1, 0, -1, 0));
    return page;
}

// Whether a text holds a capital letter or a digit (characters as tall as a line's text gets).
inline bool HasCapitalOrDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace gatingtest
