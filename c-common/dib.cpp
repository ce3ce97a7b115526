/*
 * Builds packed DIBs from QImages, decodes them back, and wraps them as BMP files. BuildDib lays
 * down a 40-byte header, a colour table and bottom-up rows, and ReadDibHeader is the gate the
 * readers pass before they trust an offset. The size helpers (DibRowBytes, DibNumColors,
 * DIBColorTableBytes) must agree with what BuildDib writes, because DibToImage and BmpFileBytes
 * find the pixel bits by adding up header and table sizes. WriteHuge is separate and sends any
 * buffer out in pieces.
 */
#include "c-common/dib.h"

#include "platform/atomicfile.h"

#include <QColor>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ccommon {

namespace {

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter: 0x36,
// 0x04 gives 0x0436. The caller must have checked that the bytes exist.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kCoreHeader = 12;

// The 16 colours of a 4-bit display, in their usual order.
const Palette& SixteenColors() {
    // The order matters: the position is the pixel value stored in a 4-bit DIB, and
    // CreateSystemPalette starts with the same 16.
    static const Palette p = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return p;
}

// Gives exactly 2^bits entries. BuildDib writes a used-colour count of 0, so readers assume a full
// table and a shorter one would shift the pixel bits. At 4 bits a palette of 20 is cut to 16, and
// one of 3 gets 13 blacks added.
Palette ColorTableFor(int bits, const Palette& palette) {
    const std::size_t n = static_cast<std::size_t>(1) << bits;
    Palette table;
    if (!palette.empty()) {
        table.assign(palette.begin(), palette.begin() + static_cast<long>(std::min(n, palette.size())));
    } else if (bits == 1) {
        table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (bits == 4) {
        table = SixteenColors();
    } else {
        table = CreateSystemPalette();
    }
    while (table.size() < n) table.push_back(qRgb(0, 0, 0));
    return table;
}

// Expects bits 1, 4 or 8 with a table of 2^bits entries, or 24 with an empty table.
PackedDib BuildDib(const QImage& source, int bits, const Palette& table) {
    const int w = source.width();
    const int h = source.height();
    const uint32_t row = DibRowBytes(w, static_cast<uint16_t>(bits));
    PackedDib dib;
    dib.reserve(kInfoHeader + table.size() * 4 + static_cast<std::size_t>(row) * static_cast<std::size_t>(h));
    Put32(dib, kInfoHeader);
    Put32(dib, static_cast<uint32_t>(w));
    // A positive height marks the rows as bottom-up, which is why the pixel loop below starts at h
    // - 1.
    Put32(dib, static_cast<uint32_t>(h));
    Put16(dib, 1);
    Put16(dib, static_cast<uint16_t>(bits));
    Put32(dib, BI_RGB);
    Put32(dib, row * static_cast<uint32_t>(h));
    // Four zero fields: both resolutions, the used-colour count and the important-colour count.
    // With the used count 0, DibNumColors derives the table size from the bit depth.
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, 0);
    for (const QRgb c : table) {
        dib.push_back(static_cast<uint8_t>(qBlue(c)));
        dib.push_back(static_cast<uint8_t>(qGreen(c)));
        dib.push_back(static_cast<uint8_t>(qRed(c)));
        dib.push_back(0);
    }
    QImage img;
    if (bits <= 8) {
        QVector<QRgb> colors(table.begin(), table.end());
        // Indexed8 holds one index per byte even when the DIB has 1 or 4 bits; the loop below
        // packs the indices.
        img = source.convertToFormat(QImage::Format_Indexed8, colors, Qt::ThresholdDither | Qt::AvoidDither);
    } else {
        img = source.convertToFormat(QImage::Format_RGB32);
    }
    std::vector<uint8_t> line(row);
    for (int y = h - 1; y >= 0; --y) {  // rows bottom-up
        // The buffer is reused for each row and the packing below ORs bits in, so old bits would
        // leak into the next row. The clearing also leaves the padding bytes zero.
        std::fill(line.begin(), line.end(), 0);
        const uchar* src = img.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                const QRgb c = reinterpret_cast<const QRgb*>(src)[x];
                line[static_cast<std::size_t>(x) * 3] = static_cast<uint8_t>(qBlue(c));
                line[static_cast<std::size_t>(x) * 3 + 1] = static_cast<uint8_t>(qGreen(c));
                line[static_cast<std::size_t>(x) * 3 + 2] = static_cast<uint8_t>(qRed(c));
            } else {
                const uint8_t idx = src[x];
                const int perByte = 8 / bits;
                const std::size_t at = static_cast<std::size_t>(x / perByte);
                // The leftmost pixel sits in the highest bits. At 4 bits x = 0 shifts by 4 and x =
                // 1 by 0; at 1 bit x = 10 lands in byte 1 with a shift of 5.
                const int shift = 8 - bits * (x % perByte + 1);
                line[at] = static_cast<uint8_t>(line[at] | ((idx & ((1 << bits) - 1)) << shift));
            }
        }
        dib.insert(dib.end(), line.begin(), line.end());
    }
    return dib;
}

}  // namespace

// Rounds up to whole 32-bit words: 10 pixels at 1 bit take 4 bytes, 5 pixels at 24 bits (120 bits)
// take 16. The product is formed in 64 bits so that it cannot wrap, and a negative width counts as
// 0.
uint32_t DibRowBytes(int32_t width, uint16_t bits) {
    const uint64_t w = static_cast<uint64_t>(std::max(width, 0));
    return static_cast<uint32_t>(((w * bits + 31) / 32) * 4);
}

// Proves only that the header itself lies inside the block. Colour table, pixel rows and the
// plausibility of the fields are left to the caller.
std::optional<DibHeader> ReadDibHeader(const uint8_t* dib, std::size_t size) {
    if (!dib || size < 4) return std::nullopt;
    DibHeader h;
    h.headerSize = Get32(dib);
    if (h.headerSize == kCoreHeader) {
        if (size < kCoreHeader) return std::nullopt;
        // The core header has unsigned 16-bit sizes, so the height is never negative here.
        // Compression and used colours keep their defaults of 0, meaning uncompressed with a full
        // table.
        h.width = Get16(dib + 4);
        h.height = Get16(dib + 6);
        h.planes = Get16(dib + 8);
        h.bitCount = Get16(dib + 10);
        return h;
    }
    // Longer headers are accepted too, since their first 40 bytes have the same layout; headerSize
    // then tells where the colour table begins.
    if (h.headerSize < kInfoHeader || size < h.headerSize) return std::nullopt;
    h.width = static_cast<int32_t>(Get32(dib + 4));
    // May be negative, which means top-down rows; callers take the absolute value for the size.
    h.height = static_cast<int32_t>(Get32(dib + 8));
    h.planes = Get16(dib + 12);
    h.bitCount = Get16(dib + 14);
    h.compression = Get32(dib + 16);
    h.sizeImage = Get32(dib + 20);
    h.clrUsed = Get32(dib + 32);
    return h;
}

// Gets no block size, so the header must have passed ReadDibHeader first: up to 36 bytes are read.
uint16_t DibNumColors(const uint8_t* header) {
    if (!header) return 0;
    const uint32_t size = Get32(header);
    uint16_t bits;
    if (size == kCoreHeader) {
        bits = Get16(header + 10);
    } else {
        const uint32_t used = Get32(header + 32);
        // Clamped because a plain cast would turn 0x10000 into 0. A count given with 24 or 32 bits
        // is honoured as well, so the table is still skipped when locating the pixels.
        if (used != 0) return static_cast<uint16_t>(std::min<uint32_t>(used, 0xFFFF));
        bits = Get16(header + 14);
    }
    switch (bits) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

uint32_t DIBColorTableBytes(const uint8_t* header) {
    if (!header) return 0;
    const uint32_t per = Get32(header) == kCoreHeader ? 3 : 4;
    return DibNumColors(header) * per;
}

int GetSystemColorCount() { return 256; }

// With 256 entries the parts add up as 16 + 4 static colours, 216 cube colours and 20 greys.
Palette CreateSystemPalette() {
    const int n = GetSystemColorCount();
    if (n < 1) return {};
    // The 20 static colours first, then a 6 x 6 x 6 colour cube and greys to fill 256 entries.
    Palette p = SixteenColors();
    p.insert(p.end(), {qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164)});
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; static_cast<int>(p.size()) < n; ++i) {
        // The greys run from 8 (i = 0) over 20 (i = 1) to 243 (i = 19), so they never repeat pure
        // black or white.
        const int v = 8 + (i * 248) / 20;
        p.push_back(qRgb(v, v, v));
    }
    p.resize(static_cast<std::size_t>(n));
    return p;
}

std::optional<PackedDib> DibFromBitmap(const QImage& bitmap, uint32_t compression, uint16_t bits,
                                       const Palette& palette, int pictureType) {
    (void)compression;  // the bits are always written uncompressed
    if (bitmap.isNull()) return std::nullopt;
    // The order of these steps decides the depth: a 32-bit bitmap with bits 0 becomes 8, the
    // report type then forces 4 over any request, and leftovers such as 2 become 8. The result is
    // never 24, so there is always a colour table.
    int depth = bits == 0 ? bitmap.depth() : bits;
    if (depth > 8) depth = 8;
    if (pictureType == kReportPictureType) depth = 4;
    if (depth != 1 && depth != 4) depth = 8;
    return BuildDib(bitmap, depth, ColorTableFor(depth, palette));
}

std::optional<PackedDib> BitmapToDIB(const QImage& bitmap, const Palette& palette) {
    if (bitmap.isNull()) return std::nullopt;
    const int d = bitmap.depth();
    // Rounds up to the next depth a DIB can hold here: a 16-bit image becomes 24, which carries no
    // colour table.
    const int depth = d <= 1 ? 1 : d <= 4 ? 4 : d <= 8 ? 8 : 24;
    if (depth == 24) return BuildDib(bitmap, 24, {});
    return BuildDib(bitmap, depth, ColorTableFor(depth, palette));
}

QImage DibToImage(const PackedDib& dib) {
    const auto h = ReadDibHeader(dib.data(), dib.size());
    // The limits keep the size arithmetic in range: 30000 x 30000 at 32 bits is 3.6e9 bytes, which
    // fits even 32 unsigned bits. They also keep std::abs away from the lowest int, which has no
    // positive counterpart.
    if (!h || h->compression != BI_RGB || h->width <= 0 || h->height == 0 || h->width > 30000 ||
        h->height > 30000 || h->height < -30000) {
        return QImage();
    }
    const uint16_t bits = h->bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return QImage();
    const std::size_t tableBytes = DIBColorTableBytes(dib.data());
    const std::size_t per = h->headerSize == kCoreHeader ? 3 : 4;
    const int height = std::abs(h->height);
    const std::size_t row = DibRowBytes(h->width, bits);
    const std::size_t bitsAt = h->headerSize + tableBytes;
    // bitsAt is compared first, because the unsigned subtraction after it would wrap if the table
    // ran past the block.
    if (bitsAt > dib.size() || row * static_cast<std::size_t>(height) > dib.size() - bitsAt) return QImage();
    Palette table;
    for (std::size_t i = 0; i < tableBytes / per; ++i) {
        const uint8_t* c = dib.data() + h->headerSize + i * per;
        table.push_back(qRgb(c[2], c[1], c[0]));
    }
    QImage img(h->width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Bottom-up rows are flipped: with height 3, image row 0 comes from stored row 2.
        const int srcRow = h->height > 0 ? height - 1 - y : y;
        const uint8_t* src = dib.data() + bitsAt + row * static_cast<std::size_t>(srcRow);
        QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < h->width; ++x) {
            if (bits >= 24) {
                // Steps 3 or 4 bytes per pixel; the fourth byte of a 32-bit pixel is ignored.
                const uint8_t* px = src + static_cast<std::size_t>(x) * (bits / 8);
                out[x] = qRgb(px[2], px[1], px[0]);
            } else {
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (x % perByte + 1);
                const std::size_t idx = (src[x / perByte] >> shift) & ((1 << bits) - 1);
                // A used-colour count can make the table shorter than 2^bits, so an index past its
                // end is drawn black.
                out[x] = idx < table.size() ? table[idx] : qRgb(0, 0, 0);
            }
        }
    }
    return img;
}

int FreeDIB(PackedDib& dib) {
    // Swapping with an empty temporary releases the memory at once, where clear() would keep the
    // capacity. The caller's block is empty afterwards.
    PackedDib().swap(dib);
    return 0;
}

std::size_t WriteHuge(const PieceWriter& write, const void* buffer, std::size_t count) {
    if (!write || (!buffer && count > 0)) return 0;
    constexpr std::size_t kPiece = 0x8000;
    const auto* p = static_cast<const uint8_t*>(buffer);
    std::size_t left = count;
    // Strictly greater, so the last piece of 1 to 0x8000 bytes goes to the final write: 0x18000
    // bytes make two pieces here and one below. A short piece stops the run, but pieces already
    // written stay written.
    while (left > kPiece) {
        if (write(p, kPiece) != kPiece) return 0;
        p += kPiece;
        left -= kPiece;
    }
    return write(p, left) == left ? count : 0;
}

std::size_t WriteHuge(std::FILE* file, const void* buffer, std::size_t count) {
    if (!file) return 0;
    // The item size is 1, so fwrite returns bytes, as PieceWriter requires.
    return WriteHuge([file](const uint8_t* data, std::size_t n) { return std::fwrite(data, 1, n, file); }, buffer,
                     count);
}

std::optional<std::vector<uint8_t>> BmpFileBytes(const PackedDib& dib) {
    const auto h = ReadDibHeader(dib.data(), dib.size());
    if (!h) return std::nullopt;
    const uint64_t fileSize = 14 + static_cast<uint64_t>(dib.size());
    // The file header stores the size in 32 bits.
    if (fileSize > 0xFFFFFFFFu) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(fileSize));
    bytes.push_back('B');
    bytes.push_back('M');
    Put32(bytes, static_cast<uint32_t>(fileSize));
    Put16(bytes, 0);
    Put16(bytes, 0);
    // Offset of the pixel bits from the start of the file: 14 + 40 + 1024 = 1078 for a full 8-bit
    // table, 54 for 24 bits without one.
    Put32(bytes, static_cast<uint32_t>(14 + h->headerSize + DIBColorTableBytes(dib.data())));
    bytes.insert(bytes.end(), dib.begin(), dib.end());
    return bytes;
}

std::optional<PackedDib> ReadBmpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 14 + kCoreHeader || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    const uint32_t fileSize = Get32(bytes.data() + 2);
    // The stored size decides where the DIB ends: bytes after it are dropped, and a file shorter
    // than it claims is refused.
    if (fileSize < 14 + kCoreHeader || fileSize > bytes.size()) return std::nullopt;
    PackedDib dib(bytes.begin() + 14, bytes.begin() + fileSize);
    if (!ReadDibHeader(dib.data(), dib.size())) return std::nullopt;
    return dib;
}

}  // namespace ccommon
