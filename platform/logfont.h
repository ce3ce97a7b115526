// A font description in the fields of the Windows LOGFONT record, as the settings files and the
// document files keep fonts. The drawing layer turns it into a QFont.
#pragma once

#include <cstdint>

namespace platform {

struct LogFont {
    int32_t lfHeight = 0;  // negative: character height in logical units
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;  // tenths of a degree
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;  // 400 normal, 700 bold
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};

// A colour as 0x00BBGGRR.
using ColorRef = uint32_t;

}  // namespace platform
