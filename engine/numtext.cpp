#include "engine/numtext.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/arrays.h"

std::string SigDigitsText(double value, int digits) {
    if (digits < 1) digits = 1;
    if (digits > 17) digits = 17;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    std::string text(buf);
    // "%g" drops the point of a whole number; these texts keep it, unless the number is written
    // with an exponent or is not a number at all.
    if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) text += '.';
    return text;
}
