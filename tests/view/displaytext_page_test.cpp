// A UTF-8 sample name on the page: measured and drawn as its characters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <string>

#include "platform/devicecontext.h"

namespace {

// The page measures and draws a UTF-8 title as its characters, not as the bytes' Latin-1 pairs.
TEST(DisplayText, PageDrawsUtf8TitlesAsText) {
    static int argc = 1;
    static char name[] = "test_view";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    const std::string title = "\xC3\x89" "chantillon \xC3\xBC";  // "Échantillon ü"
    const platform::LogFont font = platform::MakeLogFont(-20, "Arial");
    const platform::RecordingBackend rec(QSize(400, 100));
    const QFontMetricsF fm(platform::FontFromLogFont(font, 20));
    EXPECT_DOUBLE_EQ(rec.TextSize(font, 20, title).width(), fm.horizontalAdvance(QString::fromUtf8("Échantillon ü")));

    // Drawn through the device context, the picture is the one of the characters themselves.
    auto draw = [&](const std::string& bytes) {
        QImage image(400, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        platform::PainterBackend backend(painter);
        platform::DeviceContext dc(backend);
        dc.SelectFont(font);
        dc.TextOut(5, 5, bytes);
        return image;
    };
    EXPECT_EQ(draw(title), draw("\xC9" "chantillon \xFC"));
    EXPECT_NE(draw(title), draw("\xC3\x89" "chantillon \xC3\xBC x"));
}

// A font of any height asked for (a document's or a settings file's, scaled to the device) is made
// at a size a device can draw, 1 to kMaxFontPixels pixels, whether the height is of the cell
// (positive: the em is scaled so that the cell fits) or of the characters; no size overflows.
TEST(DisplayText, FontsOfAnyHeightAreMadeAtADrawableSize) {
    static int argc = 1;
    static char name[] = "test_view";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    const double inf = std::numeric_limits<double>::infinity();
    for (const int lfHeight : {2000000, -2000000}) {
        const platform::LogFont font = platform::MakeLogFont(lfHeight, "Arial");
        for (const double pixels : {117637.0, 5e9, 1e300, inf, -inf, std::nan(""), 0.2, -40.0}) {
            SCOPED_TRACE(std::to_string(lfHeight) + " at " + std::to_string(pixels));
            const int size = platform::FontFromLogFont(font, pixels).pixelSize();
            EXPECT_GE(size, 1);
            EXPECT_LE(size, platform::kMaxFontPixels);
        }
        // An ordinary height: 20 pixels of characters, or a cell of 20 pixels (a smaller em).
        const int size = platform::FontFromLogFont(font, 20).pixelSize();
        if (lfHeight < 0) EXPECT_EQ(size, 20);
        else EXPECT_TRUE(size > 12 && size < 20) << size;
    }
}

}  // namespace
