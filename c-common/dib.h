// Device-independent bitmaps: a packed DIB is one block holding a BITMAPINFOHEADER (40 bytes;
// the 12-byte core header is also read), the colour table and the pixel rows (bottom-up, each
// padded to 4 bytes). Bitmaps on this platform are QImages.
#pragma once

#include <QImage>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ccommon {

using PackedDib = std::vector<uint8_t>;

// Little-endian values appended to a byte block (file headers and records).
inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v & 0xFFFF));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
// A palette: colours as 0xAARRGGBB.
using Palette = std::vector<QRgb>;

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr int kReportPictureType = 15;

// Header fields of a DIB (either header form), read with bounds checks.
struct DibHeader {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
};
std::optional<DibHeader> ReadDibHeader(const uint8_t* dib, std::size_t size);

// Colour count: the used-colour count of a 40-byte header when not 0, else 2, 16 or 256 for 1,
// 4 or 8 bits per pixel, else 0.
uint16_t DibNumColors(const uint8_t* header);
// Colour-table size in bytes (4 a colour, 3 with the core header).
uint32_t DIBColorTableBytes(const uint8_t* header);
// Row size of the pixel bits in bytes.
uint32_t DibRowBytes(int32_t width, uint16_t bits);

// The system palette of the display: the 256 colours of an 8-bit display (the 20 static colours
// and a colour cube). Empty when there is no usable colour count.
Palette CreateSystemPalette();
int GetSystemColorCount();

// A packed DIB of a bitmap. bits 0 takes the bitmap's depth; depths above 8 become 8; the report
// picture (type 15) always gets 4. Colours are matched to the palette (the default palette
// when empty). Nothing for a null bitmap.
std::optional<PackedDib> DibFromBitmap(const QImage& bitmap, uint32_t compression, uint16_t bits,
                                       const Palette& palette, int pictureType);
// A packed DIB for printing: depth 1, 4, 8 or 24 after the bitmap's, no compression.
std::optional<PackedDib> BitmapToDIB(const QImage& bitmap, const Palette& palette);
// The image of a packed DIB (uncompressed 1, 4, 8, 24 and 32 bits); null on a damaged DIB.
QImage DibToImage(const PackedDib& dib);
// Frees nothing (the block frees itself); kept for the callers' sequence. Returns 0.
int FreeDIB(PackedDib& dib);

// Writes a large buffer in pieces of at most 0x8000 bytes; the count when all was written, else
// 0. The writer returns the bytes it wrote of one piece.
using PieceWriter = std::function<std::size_t(const uint8_t* data, std::size_t n)>;
std::size_t WriteHuge(const PieceWriter& write, const void* buffer, std::size_t count);
std::size_t WriteHuge(std::FILE* file, const void* buffer, std::size_t count);

// A BMP file: the 14-byte file header ("BM", file size, two zero words, offset of the bits)
// and the packed DIB, byte for byte. Nothing for a damaged DIB or one above 4 GB.
std::optional<std::vector<uint8_t>> BmpFileBytes(const PackedDib& dib);
// The packed DIB of a BMP file; nothing when the file is not a whole BMP file.
std::optional<PackedDib> ReadBmpFile(const std::string& path);


}  // namespace ccommon
