#include "c-common/picturefiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include <Magick++.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "engine/wholefile.h"

namespace ccommon {
namespace {

constexpr PictureTypeInfo kTypes[] = {
    {kPictureBmp, "BMP", "BMP", ".BMP", 2},
    {kPictureClp, "CLP", "CLP", ".CLP", 5},
    {kPictureJpg, "JPG", "JPG", ".JPG", 0x110015},
    {kPicturePct, "PCT", "PCT", ".PCT", 30},
    {kPicturePcx, "PCX", "PCX", ".PCX", 31},
    {kPicturePng, "PNG", "PNG", ".PNG", 33},
    {kPicturePsd, "PSD", "PSD", ".PSD", 36},
    {kPictureTif, "TIF", "TIF", ".TIF", 0x10028},
    {kPictureWmf, "WMF", "WMF", ".WMF", 44},
    {kPictureReport, "DREPORTPCX", "PCX", ".PCX", 0},
};

// `progressive`: JPEG written in progressive scans (the "Progressive JPEG" the type names).
std::optional<std::vector<uint8_t>> QtEncode(const QImage& image, const char* format, std::string* error,
                                             bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image)) {
        if (error) *error = std::string("the ") + format + " writer failed: " + writer.errorString().toStdString();
        return std::nullopt;
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Encodes through Magick++. The picture is made 8-bit true colour first: a palette or 1-bit
// bitmap written as PSD gives a file whose header readers refuse. `compression` is the codec's
// compression (PackBits for TIFF is its run-length compression).
std::optional<std::vector<uint8_t>> MagickEncode(const std::vector<uint8_t>& bmp, const char* format,
                                                 std::string* error,
                                                 Magick::CompressionType compression = Magick::UndefinedCompression) {
    static std::once_flag started;
    std::call_once(started, [] { Magick::InitializeMagick(nullptr); });
    try {
        Magick::Image image(Magick::Blob(bmp.data(), bmp.size()));
        if (std::strcmp(format, "PSD") == 0 || std::strcmp(format, "TIFF") == 0) {
            image.type(Magick::TrueColorType);
            image.depth(8);
            image.matte(false);
        }
        if (compression != Magick::UndefinedCompression) image.compressType(compression);
        image.magick(format);
        Magick::Blob out;
        image.write(&out);
        const auto* data = static_cast<const uint8_t*>(out.data());
        if (!data || out.length() == 0) {
            if (error) *error = std::string("the ") + format + " writer gave no data";
            return std::nullopt;
        }
        return std::vector<uint8_t>(data, data + out.length());
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace

const PictureTypeInfo* FindPictureType(int type) {
    for (const PictureTypeInfo& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

int PictureTypeFromText(std::string& text, bool report) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const PictureTypeInfo& t : kTypes) {
        if (t.type == kPictureReport && !report) continue;
        if (text == t.text) return t.type;
    }
    text = "JPG";
    return kPictureJpg;
}

std::vector<uint8_t> WmfFromDib(const PackedDib& dib) {
    const auto h = ReadDibHeader(dib.data(), dib.size());
    const int16_t w = h ? static_cast<int16_t>(std::clamp<int32_t>(h->width, 0, 0x7FFF)) : 0;
    const int16_t ht = h ? static_cast<int16_t>(std::clamp<int32_t>(h->height < 0 ? -h->height : h->height, 0, 0x7FFF)) : 0;
    std::vector<uint8_t> out;
    // Placeable header: key, handle 0, bounds, 96 units per inch (one unit a pixel), reserved,
    // and the XOR of its first ten words.
    Put32(out, 0x9AC6CDD7u);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(w));
    Put16(out, static_cast<uint16_t>(ht));
    Put16(out, 96);
    Put32(out, 0);
    uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(out[i] | (out[i + 1] << 8));
    Put16(out, sum);

    // Records (sizes in 16-bit words): window origin and extent, the stretched DIB, the end.
    std::vector<uint8_t> records;
    uint32_t largest = 0;
    auto record = [&](uint16_t function, const std::vector<uint16_t>& params, const PackedDib* bits, uint32_t rop) {
        const std::size_t bitsBytes = bits ? bits->size() + (bits->size() & 1) : 0;
        const uint32_t words = static_cast<uint32_t>(3 + params.size() + (rop ? 2 : 0) + bitsBytes / 2);
        largest = std::max(largest, words);
        Put32(records, words);
        Put16(records, function);
        if (rop) Put32(records, rop);
        for (uint16_t p : params) Put16(records, p);
        if (bits) {
            records.insert(records.end(), bits->begin(), bits->end());
            if (bits->size() & 1) records.push_back(0);
        }
    };
    record(0x020B, {0, 0}, nullptr, 0);                                               // SETWINDOWORG y, x
    record(0x020C, {static_cast<uint16_t>(ht), static_cast<uint16_t>(w)}, nullptr, 0);  // SETWINDOWEXT y, x
    // STRETCHDIB: raster operation SRCCOPY, colour use DIB_RGB_COLORS, source height, width,
    // y, x, destination height, width, y, x, then the packed DIB.
    record(0x0F43,
           {0, static_cast<uint16_t>(ht), static_cast<uint16_t>(w), 0, 0, static_cast<uint16_t>(ht),
            static_cast<uint16_t>(w), 0, 0},
           &dib, 0x00CC0020u);
    record(0x0000, {}, nullptr, 0);                                                    // end of file

    // Metafile header: on disk, 9 words, version 3.0, whole size in words, no objects.
    const uint32_t totalWords = static_cast<uint32_t>(9 + records.size() / 2);
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, totalWords);
    Put16(out, 0);
    Put32(out, largest);
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

std::vector<uint8_t> ClpFromDib(const PackedDib& dib) {
    // File id 0xC350, one format; its entry: CF_DIB (8), data length, data offset, 79-byte name.
    constexpr uint32_t kEntry = 2 + 4 + 4 + 79;
    std::vector<uint8_t> out;
    Put16(out, 0xC350);
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, static_cast<uint32_t>(dib.size()));
    Put32(out, 4 + kEntry);
    out.resize(out.size() + 79, 0);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

std::optional<std::vector<uint8_t>> EncodePicture(const PackedDib& dib, int type, std::string* error) {
    const auto bmp = BmpFileBytes(dib);
    if (!bmp) {
        if (error) *error = "the picture is not a whole bitmap";
        return std::nullopt;
    }
    switch (type) {
    case kPictureBmp:
    case kPictureReport:
        return bmp;
    case kPictureClp:
        return ClpFromDib(dib);
    case kPictureWmf:
        return WmfFromDib(dib);
    case kPictureJpg:
    case kPicturePng: {
        const QImage image = DibToImage(dib);
        if (image.isNull()) {
            if (error) *error = "the picture is not a whole bitmap";
            return std::nullopt;
        }
        return QtEncode(image, type == kPictureJpg ? "JPEG" : "PNG", error, type == kPictureJpg);
    }
    case kPictureTif:
        // Qt's TIFF writer has no PackBits; the codec library writes it.
        return MagickEncode(*bmp, "TIFF", error, Magick::RLECompression);
    case kPicturePct:
        return MagickEncode(*bmp, "PICT", error);
    case kPicturePcx:
        return MagickEncode(*bmp, "PCX", error);
    case kPicturePsd:
        return MagickEncode(*bmp, "PSD", error);
    default:
        if (error) *error = "unknown picture type " + std::to_string(type);
        return std::nullopt;
    }
}

bool WritePictureFile(const std::string& path, const PackedDib& dib, int type, std::string* error) {
    const auto bytes = EncodePicture(dib, type, error);
    if (!bytes) return false;
    return WriteWholeFile(path, std::string(bytes->begin(), bytes->end()), error);
}

}  // namespace ccommon
