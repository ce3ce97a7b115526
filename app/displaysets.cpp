// The four display sets in the settings files: curve styles, display flags, fonts and page
// boxes, each kind four times (sets 1..4), the current set also copied into the members, saved
// blocks and globals the views draw from.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/settingslines.h"
#include "app/tarlonapp.h"
#include "engine/arrays.h"
#include "engine/hooks.h"
#include "platform/messagebox.h"
#include "platform/terminate.h"

using platform::ColorRef;
using platform::LogFont;
using settingsfmt::Int;
using settingsfmt::Real;

namespace {

// Fill patterns 100..115, by their names.
const char* const kPatternNames[16] = {
    "Hollow", "Solid", "Horiz. Stripes", "Vert. Stripes", "For. Diagonal", "Rev. Diagonal",
    "Cross", "Diag. Cross", "Little Crosses", "Houndstooth", "Squares", "Circles", "Triangles",
    "Diamonds", "Checkerboard", "Doggy"};
// Id of the first name in kPatternNames. A pattern id less this value is its index there, so
// "Cross" at index 6 is id 106.
constexpr int kFirstPattern = 100;

// Curves 20200..20215: the key and the default style.
struct CurveKey {
    // Text before the equals sign in a Regions section; the reader adds the sign itself.
    const char* name;
    const char* def;
};
// The position in this table is the curve index used by the pattern and colour arrays, and also
// the order of lines in the section. Moving a row would both reassign its style and change the
// file layout. Colours are decimal with red in the low byte: 4194432 is 0x400080, that is red 128,
// green 0, blue 64.
const CurveKey kCurveKeys[kCurves] = {
    {"Raw Data", "Hollow,0"},
    {"Total Fit", "Hollow,4194432"},
    {"Diploid G1 Phase", "Diag. Cross,16711680"},
    {"Diploid S Phase", "For. Diagonal,16711935"},
    {"Diploid G2 Phase", "Cross,10485760"},
    {"Aneuploid #1 G1 Phase", "Horiz. Stripes,237568"},
    {"Aneuploid #1 S Phase", "Rev. Diagonal,8388863"},
    {"Aneuploid #1 G2 Phase", "Little Crosses,65280"},
    {"Aneuploid #2 G1 Phase", "Vert. Stripes,0"},
    {"Aneuploid #2 S Phase", "Diag. Cross,16711680"},
    {"Aneuploid #2 G2 Phase", "Cross,8388863"},
    {"Exclude Region", "For. Diagonal,255"},
    {"Background Fit", "Houndstooth,15780004"},
    {"5X Curve", "Hollow,15780004"},
    {"10X Curve", "Hollow,15780004"},
    {"Noise Peak", "Diamonds,15780004"},
};

// The tallest font height a settings file may give (either sign): the page draws a height h as
// 20 h twips, and 1638 is 32760 twips, 22 3/4 inches, taller than any page the program prints.
constexpr int32_t kMaxSettingsFontHeight = 1638;

struct FontKey {
    const char* key;
    // Index into m_pFont, and the base of the slot in m_pDisplayFont. It differs from the row's
    // place in the table.
    int element;
    const char* def;
};
// Row order is the order of lines in the file, while the element column says where the font is
// kept; "Tic Font" comes eleventh but is element 2. A default needs all fifteen fields, since
// ParseFontText ends the program on fewer.
const FontKey kFontKeys[kFontElements] = {
    {"X Label Font", 0, "-17,0,0,0,400,0,0,0,0,3,2,1,34,Arial,8388736"},
    {"Y Label Font", 1, "-17,0,2700,0,400,0,0,0,0,3,2,1,34,Arial,8388736"},
    {"Title Font", 3, "-20,0,0,0,700,0,0,0,0,3,2,1,34,Arial,16711680"},
    {"Data Font", 4, "-17,0,0,0,400,0,0,0,0,3,2,1,34,Arial,0"},
    {"Date Font", 5, "-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial,0"},
    {"Model Font", 7, "-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial,0"},
    {"Summary Font", 11, "-18,0,0,0,400,0,0,0,0,3,2,1,34,Arial,0"},
    {"Interp Font", 10, "-18,0,0,0,400,0,0,0,0,3,2,1,34,Arial,0"},
    {"Axis Font", 8, "16,0,0,0,160,0,0,0,0,3,2,1,34,Arial,0"},
    {"Peak Label Font", 9, "16,0,0,0,160,0,0,0,0,3,2,1,34,Arial,0"},
    {"Tic Font", 2, "-17,0,0,0,700,255,0,0,0,3,2,1,34,Arial,16711680"},
    {"Gate Font", 6, "-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial,0"},
};

// Page boxes: section stem, key stem, current copy, defaults Top, Bottom, Left, Right.
struct BoxKind {
    const char* stem;
    // Points at a global array of at least four floats, which receives the edges of the current
    // set.
    float* current;
    float def[4];
};
// The row number is the box argument of the page box functions and part of the index into
// m_fDisplayBox. The defaults follow the order of kEdges.
const BoxKind kBoxes[kPageBoxes] = {
    {"graph", g_GraphBox, {0.0f, 0.7f, 0.0f, 0.8f}},
    {"noterr_graph", g_NoterrGraphBox, {0.0f, 0.99f, 0.0f, 0.75f}},
    {"data", g_DataBox, {0.0f, 0.99f, 0.8f, 0.99f}},
    {"noterr_data", g_NoterrDataBox, {0.0f, 0.99f, 0.8f, 0.99f}},
    {"interp", g_InterpBox, {0.08f, 0.3f, 0.35f, 0.69f}},
    {"summary", g_SummaryBox, {0.76f, 0.99f, 0.05f, 0.69f}},
};
const char* const kEdges[4] = {"Top", "Bottom", "Left", "Right"};

// The first set has no number and the others count from 2: set 0 gives "Regions" and set 1 gives
// "Regions2".
std::string Section(const char* stem, int set) {
    return set == 0 ? std::string(stem) : std::string(stem) + std::to_string(set + 1);
}

void Header(std::string& out, const std::string& name) { out += "[" + name + "]\r\n"; }
void Key(std::string& out, const std::string& key, const std::string& value) {
    out += key + "=" + value + "\r\n";
}

// Splits at any of the separators; empty fields are dropped.
std::vector<std::string> Fields(std::string_view text, std::string_view separators) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    // The bound includes text.size() so that a final separator ends the loop cleanly: pos then
    // equals the size, the empty tail is dropped and pos moves past the end. For example
    // "Hollow,,0" yields "Hollow" and "0".
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(separators, pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) fields.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return fields;
}

// Decimal long as the settings give it, cut to 32 bits.
ColorRef ColourValue(const std::string& field) {
    return static_cast<ColorRef>(settingsfmt::LeadingInt(field));
}

std::string Letter(char c) { return std::string(1, c); }

// Every number of a font read from a settings file (a file edited by hand, or damaged) is held
// to what it can mean, as placements and page boxes are held when they are read: a height or
// width no page or screen can show takes the key's default, angles (tenths of a degree) stay
// within a full turn either way and the weight within the 0..1000 a font has.
void HoldFontNumbers(LogFont& font, const char* keyDefault) {
    // Both signs are accepted because a font height may be negative, as most defaults above are.
    // The same limit serves for the width.
    const auto drawable = [](int32_t v) { return v >= -kMaxSettingsFontHeight && v <= kMaxSettingsFontHeight; };
    if (!drawable(font.lfHeight) || !drawable(font.lfWidth)) {
        LogFont standard;
        ColorRef unused = 0;
        // The key's default is parsed just when one of the two sizes is out of range, and its
        // colour is discarded. Height and width are then judged separately, so a font with height
        // 5000 and width 0 keeps its width.
        CTarlonApp::ParseFontText(keyDefault, standard, unused);
        if (!drawable(font.lfHeight)) font.lfHeight = standard.lfHeight;
        if (!drawable(font.lfWidth)) font.lfWidth = standard.lfWidth;
    }
    font.lfEscapement = std::clamp<int32_t>(font.lfEscapement, -3600, 3600);
    font.lfOrientation = std::clamp<int32_t>(font.lfOrientation, -3600, 3600);
    font.lfWeight = std::clamp<int32_t>(font.lfWeight, 0, 1000);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Curve styles and font texts
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ParseCurveStyle(const char* text, ColorRef& color, int& patternId) {
    // Both outputs are set before anything can fail, so a null text, too few fields or an unknown
    // name leaves pattern 100 and colour 0.
    patternId = kFirstPattern;
    color = 0;
    const auto fields = Fields(text ? text : "", ",\t\n");
    if (fields.size() < 2) return;
    for (int i = 0; i < 16; ++i) {
        // The match is exact, including case and punctuation. Names may contain spaces because a
        // space is not one of the separators.
        if (fields[0] == kPatternNames[i]) {
            patternId = kFirstPattern + i;
            // A colour with a leading minus becomes 0 instead of wrapping to a large unsigned
            // value. Thus "Cross,10485760" gives pattern 106 with 0xA00000, and "Cross,-5" gives
            // pattern 106 with 0.
            color = fields[1].front() == '-' ? 0 : ColourValue(fields[1]);
            return;
        }
    }
}

void CTarlonApp::ParseFontText(const char* text, LogFont& font, ColorRef& color) {
    const auto f = Fields(text ? text : "", ",");
    // Fifteen is the least the indexing below needs: thirteen numbers, the face name at f[13] and
    // the colour at f[14]. Further fields are ignored. Empty fields are dropped by Fields and so
    // do not count.
    if (f.size() < 15) {
        platform::ShowMessage("Warning : Error loading font information from tarlon.ini!",
                              "Tarlon", kMsgOk);
        platform::TerminateProgram(1);
    }
    // The height is read as a real and cut toward zero, so -17.9 becomes -17. Clamping comes
    // before the cast because converting a double outside the int32_t range is undefined.
    const double height = std::trunc(settingsfmt::LeadingReal(f[0]));
    font.lfHeight = static_cast<int32_t>(std::clamp(height, -2147483648.0, 2147483647.0));
    font.lfWidth = settingsfmt::LeadingInt(f[1]);
    font.lfEscapement = settingsfmt::LeadingInt(f[2]);
    font.lfOrientation = settingsfmt::LeadingInt(f[3]);
    font.lfWeight = settingsfmt::LeadingInt(f[4]);
    // These addresses follow the field order of the text, f[5] to f[12]. Each value is cut to its
    // low byte, so 256 is stored as 0.
    uint8_t* bytes[8] = {&font.lfItalic,       &font.lfUnderline,    &font.lfStrikeOut,
                         &font.lfCharSet,      &font.lfOutPrecision, &font.lfClipPrecision,
                         &font.lfQuality,      &font.lfPitchAndFamily};
    for (int i = 0; i < 8; ++i)
        *bytes[i] = static_cast<uint8_t>(settingsfmt::LeadingInt(f[5 + i]) & 0xFF);
    TextCopy(font.lfFaceName, f[13]);
    color = ColourValue(f[14]);
}

void CTarlonApp::FormatFontText(char* buffer, std::size_t size, const LogFont& font,
                                ColorRef color) {
    // Nothing can be written without room for the terminator. After this check the buffer holds a
    // valid string at every exit.
    if (buffer == nullptr || size == 0) return;
    buffer[0] = '\0';
    // The order must stay that of ParseFontText, which finds each value by position.
    const long long numbers[13] = {font.lfHeight,        font.lfWidth,        font.lfEscapement,
                                   font.lfOrientation,   font.lfWeight,       font.lfItalic,
                                   font.lfUnderline,     font.lfStrikeOut,    font.lfCharSet,
                                   font.lfOutPrecision,  font.lfClipPrecision, font.lfQuality,
                                   font.lfPitchAndFamily};
    std::vector<std::string> pieces;
    for (long long n : numbers) pieces.push_back(Int(n) + ",");
    pieces.emplace_back(TextView(font.lfFaceName));
    std::string colour(",");
    colour += Int(static_cast<long long>(color));
    pieces.push_back(colour);
    // Pieces go in whole, and the first one that does not fit ends the text. The test uses >= to
    // leave a byte for the terminator: with size 6, "-17," fits, but "0," would make 6 characters
    // and is left out.
    std::size_t len = 0;
    for (const std::string& p : pieces) {
        if (len + p.size() >= size) return;  // keep what fits
        std::memcpy(buffer + len, p.data(), p.size());
        len += p.size();
        buffer[len] = '\0';
    }
}

// ---------------------------------------------------------------------------------------------
// Section readers and writers
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ReadRegionsSection(SettingsLines& in, int set) {
    // Steps past the section's header line; the loop then takes one line for each curve.
    in.Next();
    // m_nCurrentDisplay counts from 1 and must already be known when this runs, because it decides
    // whether the set is also copied to the members the views use.
    const bool current = set + 1 == m_nCurrentDisplay;
    for (int c = 0; c < kCurves; ++c) {
        char style[120];
        const std::string key = std::string(kCurveKeys[c].name) + "=";
        ReadSettingString(style, sizeof style, in.Next(), key.c_str(), kCurveKeys[c].def);
        ParseCurveStyle(style, m_crDisplayCurveColor[set][c], m_nDisplayCurvePattern[set][c]);
        if (current) {
            m_nCurvePattern[c] = m_nDisplayCurvePattern[set][c];
            m_crCurveColor[c] = m_crDisplayCurveColor[set][c];
        }
    }
}

void CTarlonApp::WriteRegionsSection(std::string& out, int set) const {
    Header(out, Section("Regions", set));
    for (int c = 0; c < kCurves; ++c) {
        // An id outside the list is drawn as no pattern, and is written so: "Hollow".
        const int id = m_nDisplayCurvePattern[set][c];
        const bool listed = id >= kFirstPattern && id <= kFirstPattern + 15;
        // An unlisted id changes just the name that is written; the curve's colour is written as
        // stored.
        Key(out, kCurveKeys[c].name,
            std::string(kPatternNames[listed ? id - kFirstPattern : 0]) + "," +
                Int(static_cast<long long>(m_crDisplayCurveColor[set][c])));
    }
}

void CTarlonApp::ReadDisplayFlagsSection(SettingsLines& in, int set) {
    // Lines are taken strictly in sequence, one per key, so the order of the reads below must
    // match WriteDisplayFlagsSection.
    in.Next();
    DisplayFlagSet& d = m_nDisplayCurveFlags[set];
    // Taking the field as a reference to char[2] makes sizeof give 2, room for one letter and its
    // terminator. A pointer parameter would give the size of the pointer instead.
    auto readLetter = [&](char (&field)[2], const char* key, const char* def) {
        ReadSettingString(field, sizeof field, in.Next(), key, def);
    };
    d.DashedTotalFit = ReadSettingInt(in.Next(), "Dashed_Total_Fit=", 1);
    d.CircleDataPoint = ReadSettingInt(in.Next(), "Circle_Data_Point=", 1);
    d.RawDataLine = ReadSettingInt(in.Next(), "Raw_Data_Line=", 1);
    readLetter(d.NFormat, "NFormat=", "D");
    readLetter(d.Shadechar, "Shadechar=", "A");
    d.ToShowData = ReadSettingInt(in.Next(), "ToShowData=", 1);
    d.summaryerr = ReadSettingInt(in.Next(), "summaryerr=", 1);
    readLetter(d.errchar, "errchar=", "Y");
    readLetter(d.interpchar, "interpchar=", "Y");
    d.ShowModelName = ReadSettingInt(in.Next(), "ShowModelName=", 1);
    d.ShowDate = ReadSettingInt(in.Next(), "ShowDate=", 1);
    d.ShowGate = ReadSettingInt(in.Next(), "ShowGate=", 1);
    d.ShowExclude = ReadSettingInt(in.Next(), "ShowExclude=", 1);
    d.X5_onscreen = ReadSettingInt(in.Next(), "X5_onscreen=", 0);
    d.X10_onscreen = ReadSettingInt(in.Next(), "X10_onscreen=", 0);
    d.Minor_tic_onscreen = ReadSettingInt(in.Next(), "Minor_tic_onscreen=", 0);

    // The table of the set is complete at this point. What follows copies it to the live state and
    // is skipped for the other three sets.
    if (set + 1 != m_nCurrentDisplay) return;
    // The blocks hold 16-bit values, so a large number is limited rather than wrapped: 40000
    // becomes 32767. Unlike the dialog's Short, this does not reduce values to 0 or 1.
    auto toShort = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    m_bDashedTotalFit = d.DashedTotalFit;
    m_bCircleDataPoint = d.CircleDataPoint;
    m_bRawDataLine = d.RawDataLine;
    cFlagChars_Saved.NFormat = d.NFormat[0];
    cAnalysisVars_Saved.Shadechar = d.Shadechar[0];
    cShowFlags.ToShowData = toShort(d.ToShowData);
    m_bShowData = d.ToShowData;
    cAnalysisVars_Saved.summaryerr = toShort(d.summaryerr);
    cAnalysisVars_Saved.errchar = d.errchar[0];
    cAnalysisVars_Saved.interpchar = d.interpchar[0];
    m_cInterpChar = d.interpchar[0];
    m_bShowModelName = d.ShowModelName;
    m_bShowDate = d.ShowDate;
    m_bShowGate = d.ShowGate;
    m_bShowExclude = d.ShowExclude;
    // The 5X and 10X switches each live in four places, the tic flags and the scale flags with a
    // saved copy of each. They are set together so that those copies agree.
    cTicFlags_Saved.X5_onscreen = cTicFlags.X5_onscreen = toShort(d.X5_onscreen);
    cScaleFlags_Saved.X5Copy = cScaleFlags.X5Copy = toShort(d.X5_onscreen);
    cTicFlags_Saved.X10_onscreen = cTicFlags.X10_onscreen = toShort(d.X10_onscreen);
    cScaleFlags_Saved.X10Copy = cScaleFlags.X10Copy = toShort(d.X10_onscreen);
    cTicFlags_Saved.Minor_tic_onscreen = cTicFlags.Minor_tic_onscreen =
        toShort(d.Minor_tic_onscreen);
}

void CTarlonApp::WriteDisplayFlagsSection(std::string& out, int set) const {
    const DisplayFlagSet& d = m_nDisplayCurveFlags[set];
    const char nformat = d.NFormat[0];
    Header(out, Section("DisplayFlags", set));
    Key(out, "Dashed_Total_Fit", Int(d.DashedTotalFit));
    Key(out, "Circle_Data_Point", Int(d.CircleDataPoint));
    Key(out, "Raw_Data_Line", Int(d.RawDataLine));
    // 'D' and 'M' are written as they are and any other letter as 'R'. Shading falls back to 'N'
    // in the same way, and the two yes or no letters to "N", so a stray character does not reach
    // the file.
    Key(out, "NFormat", (nformat == 'D' || nformat == 'M') ? Letter(nformat) : "R");
    Key(out, "Shadechar",
        (d.Shadechar[0] == 'A' || d.Shadechar[0] == 'S') ? Letter(d.Shadechar[0]) : "N");
    Key(out, "ToShowData", Int(d.ToShowData));
    Key(out, "summaryerr", Int(d.summaryerr));
    Key(out, "errchar", d.errchar[0] == 'Y' ? "Y" : "N");
    Key(out, "interpchar", d.interpchar[0] == 'Y' ? "Y" : "N");
    Key(out, "ShowModelName", Int(d.ShowModelName));
    Key(out, "ShowDate", Int(d.ShowDate));
    Key(out, "ShowGate", Int(d.ShowGate));
    Key(out, "ShowExclude", Int(d.ShowExclude));
    Key(out, "X5_onscreen", Int(d.X5_onscreen));
    Key(out, "X10_onscreen", Int(d.X10_onscreen));
    Key(out, "Minor_tic_onscreen", Int(d.Minor_tic_onscreen));
}

void CTarlonApp::ReadFontsSection(SettingsLines& in, int set) {
    in.Next();
    const bool current = set + 1 == m_nCurrentDisplay;
    for (const FontKey& k : kFontKeys) {
        char text[260];
        const std::string key = std::string(k.key) + "=";
        ReadSettingString(text, sizeof text, in.Next(), key.c_str(), k.def);
        // Fonts lie grouped by element, with the sets side by side: element 11 in set 2 is slot 11
        // * 4 + 2 = 46. WriteFontsSection uses the same formula.
        const int slot = k.element * kDisplaySets + set;
        ParseFontText(text, m_pDisplayFont[slot], m_pDisplayFontColor[slot]);
        // Limits are applied before the copy below, so the current fonts receive the corrected
        // numbers too.
        HoldFontNumbers(m_pDisplayFont[slot], k.def);
        if (current) {
            m_pFont[k.element] = m_pDisplayFont[slot];
            m_pFontColor[k.element] = m_pDisplayFontColor[slot];
        }
    }
}

void CTarlonApp::WriteFontsSection(std::string& out, int set) const {
    Header(out, Section("Fonts", set));
    for (const FontKey& k : kFontKeys) {
        char text[260];
        const int slot = k.element * kDisplaySets + set;
        // FormatFontText stops at whole pieces when the buffer is full, so text is terminated
        // whatever the face name's length.
        FormatFontText(text, sizeof text, m_pDisplayFont[slot], m_pDisplayFontColor[slot]);
        Key(out, k.key, text);
    }
}

void CTarlonApp::ReadPageBoxSection(SettingsLines& in, int box, int set) {
    in.Next();
    const BoxKind& b = kBoxes[box];
    for (int edge = 0; edge < 4; ++edge) {
        const std::string key = std::string(kEdges[edge]) + "_" + b.stem + "_coordinate=";
        // Each box takes sixteen floats, four edges of four sets: box 2, edge 1, set 3 is 2 * 16 +
        // 1 * 4 + 3 = 39. The writer uses the same index.
        float& v = m_fDisplayBox[box * 16 + edge * 4 + set];
        // A value such as 1.5 ends up as 1.0. Infinity and NaN take the edge's default instead,
        // and the test for them is needed because std::clamp would pass NaN through.
        v = ReadSettingFloat(in.Next(), key.c_str(), b.def[edge]);
        // Edges are fractions of the page: one outside it would be drawn (and converted to
        // device units) far off any page.
        v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : b.def[edge];
        // The current copy is filled after the value has been limited, so the global box holds
        // fractions from 0 to 1.
        if (set + 1 == m_nCurrentDisplay) b.current[edge] = v;
    }
}

void CTarlonApp::WritePageBoxSection(std::string& out, int box, int set) const {
    const BoxKind& b = kBoxes[box];
    // The set number goes after the whole stem, giving "DWindows_graph_coordinate" for set 0 and
    // "DWindows_graph_coordinate2" for set 1. The keys inside, such as "Top_graph_coordinate",
    // carry no number.
    Header(out, Section((std::string("DWindows_") + b.stem + "_coordinate").c_str(), set));
    for (int edge = 0; edge < 4; ++edge)
        Key(out, std::string(kEdges[edge]) + "_" + b.stem + "_coordinate",
            Real(m_fDisplayBox[box * 16 + edge * 4 + set]));
}
