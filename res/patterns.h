// The sixteen 8x8 fill patterns of the histogram curves, as bitmap resources of the program.
//
// Screen bitmaps have the ids 100..115 (the pattern numbers the settings files name); printers
// get the coarser bitmaps 1100..1115 (pattern + 1000), whose strokes stay visible at printer
// resolution. Pattern 100 ("Hollow") means "no fill"; its bitmap is
// empty.
//
// A bitmap is returned as the rows of a monochrome brush: row 0 at the top, bit 7 the leftmost
// pixel, a 0 bit takes the ink (text) colour and a 1 bit the background colour, as a monochrome
// pattern brush paints.
#pragma once

#include <array>
#include <cstdint>

namespace res {

constexpr int kFirstPatternId = 100;
constexpr int kLastPatternId = 115;
constexpr int kPrintPatternOffset = 1000;
constexpr int kHollowPattern = 100;

using PatternRows = std::array<uint8_t, 8>;

// The bitmap of a screen (100..115) or print (1100..1115) pattern id; null for any other id.
const PatternRows* LoadPatternBitmap(int id);

// The name of a pattern id 100..115 (string-table entries 100..115), e.g. "Diag. Cross"; null for
// any other id.
const char* PatternName(int id);

}  // namespace res
