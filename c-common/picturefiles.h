// Picture files in the nine export formats. Every picture starts as a packed DIB (the bit depth
// the export type gives it) and is encoded from it: BMP, WMF and CLP by our own writers, JPEG
// (progressive) and PNG by Qt's image writers, PCX, PSD, PICT and TIFF (PackBits) by the
// Magick++ codec library. A file is always written through a temporary file and a rename, so a
// failed export leaves nothing half written and never damages a picture already there.
#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "c-common/dib.h"

namespace ccommon {

// The picture types of the exports.
enum PictureType : int {
    kPictureBmp = 1, kPictureClp = 2, kPictureJpg = 3, kPicturePct = 4, kPicturePcx = 5,
    kPicturePng = 6, kPicturePsd = 7, kPictureTif = 8, kPictureWmf = 9,
    kPictureReport = kReportPictureType,   // the report picture: a PCX made by tools/dibtopcx
};

struct PictureTypeInfo {
    int type;
    const char* text;        // the settings text ("JPG"; "DREPORTPCX" for the report)
    const char* extText;     // the extension text ("PCX" for the report)
    const char* extension;   // the file-name extension with its dot
    int formatCode;          // the format code of the type (0 for the report)
};

// The row of a type; null for a type outside the table.
const PictureTypeInfo* FindPictureType(int type);
// Upper-cases `text` in place and gives its type. Any other text becomes "JPG" (type 3); the
// report text counts only when `report` is true.
int PictureTypeFromText(std::string& text, bool report);

// A Windows metafile (with the placeable header) holding the DIB stretched over its size.
std::vector<uint8_t> WmfFromDib(const PackedDib& dib);
// A clipboard file holding the DIB as its one format (CF_DIB).
std::vector<uint8_t> ClpFromDib(const PackedDib& dib);
// The bytes of the picture in a format (types 1..9 and the report, which is a BMP until it is
// converted); nothing, with a reason in `error`, when the format cannot be encoded.
std::optional<std::vector<uint8_t>> EncodePicture(const PackedDib& dib, int type, std::string* error);
// Encodes and writes the picture through a temporary file and a rename.
bool WritePictureFile(const std::string& path, const PackedDib& dib, int type, std::string* error);

}  // namespace ccommon
