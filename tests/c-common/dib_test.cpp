/*
 * Checks the DIB conversion, the BMP file round trip, chunked writing and banded printing against
 * small generated images. One two-colour bitmap is turned into DIBs of several depths, whose
 * header, colour table and total size are checked before they are converted back or sent through a
 * file. The printing test feeds such a DIB to a recording print target and compares the rectangles
 * it was handed.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "c-common/dib.h"
#include "c-common/printing.h"
#include "tests/support/tempdir.h"

using namespace ccommon;

namespace {
// The red diagonals shift by one pixel per row, so flipped or misaligned rows would not compare
// equal.
QImage TestBitmap() {
    QImage img(37, 11, QImage::Format_RGB32);  // odd width: rows need padding
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, ((x + y) % 3 == 0) ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
    return img;
}
}  // namespace

TEST(Dib, DepthsAndColourTables) {
    const QImage img = TestBitmap();
    const auto d8 = DibFromBitmap(img, BI_RGB, 0, {}, 0);
    ASSERT_TRUE(d8);
    EXPECT_EQ(ReadDibHeader(d8->data(), d8->size())->bitCount, 8);
    EXPECT_EQ(DibNumColors(d8->data()), 256);
    EXPECT_EQ(DIBColorTableBytes(d8->data()), 1024u);
    // A 37-byte row is padded to 40, so the total is 40 + 1024 + 40 * 11 = 1504 bytes.
    EXPECT_EQ(d8->size(), 40u + 1024u + DibRowBytes(37, 8) * 11u);

    // The depth argument is 0 here as well; the picture type alone brings the table down to 16
    // colours.
    const auto d4 = DibFromBitmap(img, BI_RGB, 0, {}, kReportPictureType);
    ASSERT_TRUE(d4);
    EXPECT_EQ(DibNumColors(d4->data()), 16);

    const auto d24 = BitmapToDIB(img, {});
    ASSERT_TRUE(d24);
    EXPECT_EQ(DIBColorTableBytes(d24->data()), 0u);
    EXPECT_EQ(DibToImage(*d24), img);
    EXPECT_EQ(DibToImage(*d8), img);  // red and white are in the palette

    EXPECT_FALSE(DibFromBitmap(QImage(), BI_RGB, 0, {}, 0));
}

TEST(Dib, UsedColourCountGivesThePaletteSize) {
    auto d8 = *DibFromBitmap(TestBitmap(), BI_RGB, 8, {}, 0);
    // Sets just the low byte of the little-endian field at offset 32; 200 entries of 4 bytes make
    // 800.
    d8[32] = 200;  // biClrUsed
    EXPECT_EQ(DIBColorTableBytes(d8.data()), 800u);
}

TEST(Dib, WrittenAndReadBackByteExact) {
    testsupport::TempDir dir;
    for (const auto& dib : {*DibFromBitmap(TestBitmap(), BI_RGB, 0, {}, 0), *BitmapToDIB(TestBitmap(), {}),
                            *DibFromBitmap(TestBitmap(), BI_RGB, 1, {}, 0)}) {
        const std::string path = dir.file("p.bmp");
        const auto bytes = BmpFileBytes(dib);
        ASSERT_TRUE(bytes);
        testsupport::WriteFileBytes(path, std::string(bytes->begin(), bytes->end()));
        const auto back = ReadBmpFile(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, dib);
        const std::string file = testsupport::ReadFileBytes(path);
        // The file adds the 14-byte BMP file header in front of the DIB.
        EXPECT_EQ(file.size(), dib.size() + 14);
        EXPECT_EQ(file.substr(0, 2), "BM");
    }
    // A cut file is refused.
    const std::string file = testsupport::ReadFileBytes(dir.file("p.bmp"));
    testsupport::WriteFileBytes(dir.file("cut.bmp"), file.substr(0, file.size() - 1));
    EXPECT_FALSE(ReadBmpFile(dir.file("cut.bmp")));
}

TEST(Dib, WriteHugeWritesInPieces) {
    std::vector<uint8_t> buffer(0x8001, 7);
    struct Case {
        std::size_t count;
        std::vector<std::size_t> pieces;
        std::size_t result;
    };
    // Pieces hold at most 0x8000 bytes, so 0x8001 leaves a second piece of 1; a count of 0 still
    // calls the writer once.
    for (const Case& c : {Case{0x8000, {0x8000}, 0x8000}, Case{0x8001, {0x8000, 1}, 0x8001}, Case{0, {0}, 0}}) {
        std::vector<std::size_t> pieces;
        const auto n = WriteHuge([&](const uint8_t*, std::size_t k) { pieces.push_back(k); return k; }, buffer.data(), c.count);
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(n, c.result);
    }
    // A short piece ends the write with 0.
    EXPECT_EQ(WriteHuge([](const uint8_t*, std::size_t k) { return k - 1; }, buffer.data(), 0x8001), 0u);
}

namespace {
// A printer that asks for bands: the page in two halves.
class BandedTarget : public PrintTarget {
public:
    QSize PageSize() const override { return QSize(200, 100); }
    bool SupportsBands() const override { return true; }
    // Returns y = 0, then y = 50, then an empty rectangle that ends the page; band_ is not reset,
    // so one target serves one banded page.
    QRect NextBand() override {
        if (band_ >= 2) return QRect();
        return QRect(0, 50 * band_++, 200, 50);
    }
    bool StretchImage(const QRect& dest, const QImage&, const QRect& source) override {
        calls.emplace_back(dest, source);
        return true;
    }
    bool EndPage() override { ++ends; return true; }
    std::vector<std::pair<QRect, QRect>> calls;
    int ends = 0;

private:
    int band_ = 0;
};
}  // namespace

TEST(Printing, BandsStretchTheirPartOfTheDib) {
    const auto dib = *BitmapToDIB(QImage(20, 10, QImage::Format_RGB32), {});
    BandedTarget t;
    EXPECT_EQ(PrintDIB(&t, &dib, 1, 0, 0, "x"), kPrintOk);
    ASSERT_EQ(t.calls.size(), 2u);
    EXPECT_EQ(t.calls[0].first, QRect(0, 0, 200, 50));
    EXPECT_EQ(t.calls[0].second, QRect(0, 0, 20, 5));
    // The page is ten times the image's size, so the band at y = 50 takes source rows 5 to 9.
    EXPECT_EQ(t.calls[1].second, QRect(0, 5, 20, 5));
    EXPECT_EQ(t.ends, 0);  // banded printing ends its page through the bands
    EXPECT_EQ(PrintDIB(&t, nullptr, 1, 0, 0, "x"), kPrintNoDib);
    EXPECT_EQ(PrintDIB(nullptr, &dib, 1, 0, 0, "x"), kPrintNoDc);
}
