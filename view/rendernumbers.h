// Small helpers of the gate and region window renderers: coordinates truncated toward zero as
// the drawing code passes them on, and the table cells' number formats.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace render {

// Toward zero; not-a-number gives 0 and values beyond the int range stop at its ends.
inline int Trunc(double v) {
    if (!std::isfinite(v)) return v > 0 ? 2147483647 : (v < 0 ? -2147483647 : 0);
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483647.0) return -2147483647;
    return static_cast<int>(v);
}

// A table cell in a printf format of one floating-point value ("%5.2f").
inline std::string Cell(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

inline std::string Cell(long long value) { return std::to_string(value); }

}  // namespace render
