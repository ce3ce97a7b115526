#include "res/patterns.h"

namespace res {

namespace {

// Each pattern drawn as eight rows of eight pixels: '#' is ink, '.' is background.
using Art = const char* [8];

constexpr Art kScreenArt[16] = {
    // 100 Hollow
    {"........", "........", "........", "........", "........", "........", "........", "........"},
    // 101 Solid
    {"########", "########", "########", "########", "########", "########", "########", "########"},
    // 102 Horiz. Stripes
    {"########", "........", "........", "........", "########", "........", "........", "........"},
    // 103 Vert. Stripes
    {"#...#...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#..."},
    // 104 For. Diagonal (top left to bottom right)
    {"#...#...", ".#...#..", "..#...#.", "...#...#", "#...#...", ".#...#..", "..#...#.", "...#...#"},
    // 105 Rev. Diagonal (bottom left to top right)
    {"...#...#", "..#...#.", ".#...#..", "#...#...", "...#...#", "..#...#.", ".#...#..", "#...#..."},
    // 106 Cross
    {"########", "#...#...", "#...#...", "#...#...", "########", "#...#...", "#...#...", "#...#..."},
    // 107 Diag. Cross
    {"#.....#.", ".#...#..", "..#.#...", "...#....", "..#.#...", ".#...#..", "#.....#.", ".......#"},
    // 108 Little Crosses
    {"........", "..#.....", ".###....", "..#.....", "........", "......#.", ".....###", "......#."},
    // 109 Houndstooth
    {"####...#", "####..#.", "####.#..", "#####...", "#...####", ".#..####", "..#.####", "...#####"},
    // 110 Squares
    {"........", ".###....", ".#.#....", ".###....", "........", ".....###", ".....#.#", ".....###"},
    // 111 Circles
    {"..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#", ".#....#.", "..####.."},
    // 112 Triangles
    {"...#....", "..#.#...", ".#...#..", "#######.", "........", "........", "........", "........"},
    // 113 Diamonds
    {"...#....", "..#.#...", ".#...#..", "#.....#.", ".#...#..", "..#.#...", "...#....", "........"},
    // 114 Checkerboard
    {"##..##..", "##..##..", "..##..##", "..##..##", "##..##..", "##..##..", "..##..##", "..##..##"},
    // 115 Doggy (a small dog walking to the right)
    {"......#.", "#....###", ".#######", "..#####.", "..#...#.", "..#...#.", "........", "........"},
};

// One row of ink marks as the bits of a monochrome brush (ink = 0, leftmost pixel = bit 7).
constexpr uint8_t BrushRow(const char* art) {
    unsigned bits = 0xFF;
    for (int x = 0; x < 8; ++x) {
        if (art[x] == '#') bits &= ~(0x80u >> x);
    }
    return static_cast<uint8_t>(bits);
}

// The printer's version: every stroke widened by one pixel to the right (wrapping, so the
// pattern still tiles), which keeps the motif but doubles its line weight.
constexpr uint8_t Widen(uint8_t row) {
    const unsigned ink = static_cast<uint8_t>(~row);
    const unsigned wide = (ink | (ink >> 1) | ((ink & 1u) << 7)) & 0xFFu;
    return static_cast<uint8_t>(~wide);
}

struct Tables {
    PatternRows screen[16]{};
    PatternRows print[16]{};
};

constexpr Tables MakeTables() {
    Tables t{};
    for (int p = 0; p < 16; ++p) {
        for (int y = 0; y < 8; ++y) {
            const uint8_t row = BrushRow(kScreenArt[p][y]);
            t.screen[p][y] = row;
            // Solid, hollow and the checkerboard are as coarse as they get already.
            t.print[p][y] = (p == 0 || p == 1 || p == 14) ? row : Widen(row);
        }
    }
    return t;
}

constexpr Tables kTables = MakeTables();

static_assert(kTables.screen[0][0] == 0xFF, "hollow has no ink");
static_assert(kTables.screen[1][0] == 0x00, "solid is all ink");
static_assert(kTables.screen[3][0] == 0x77, "vertical stripes in columns 0 and 4");
static_assert(kTables.print[3][0] == 0x33, "the print stripes are two pixels wide");

const char* const kPatternNames[16] = {
    "Hollow", "Solid", "Horiz. Stripes", "Vert. Stripes", "For. Diagonal", "Rev. Diagonal",
    "Cross", "Diag. Cross", "Little Crosses", "Houndstooth", "Squares", "Circles", "Triangles",
    "Diamonds", "Checkerboard", "Doggy"};

}  // namespace

const PatternRows* LoadPatternBitmap(int id) {
    if (id >= kFirstPatternId && id <= kLastPatternId) return &kTables.screen[id - kFirstPatternId];
    const int print = id - kPrintPatternOffset;
    if (print >= kFirstPatternId && print <= kLastPatternId) return &kTables.print[print - kFirstPatternId];
    return nullptr;
}

const char* PatternName(int id) {
    if (id < kFirstPatternId || id > kLastPatternId) return nullptr;
    return kPatternNames[id - kFirstPatternId];
}

}  // namespace res
