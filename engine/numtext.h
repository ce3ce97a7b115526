// Short number texts shared by the interpretation and the curves file.
#pragma once

#include <cstddef>
#include <string>

// The value rounded to `digits` significant digits, trailing zeros dropped, and a whole number
// keeping its decimal point: with 3 digits 12 gives "12." and 12.34 gives "12.3"; with 8 digits
// 256 gives "256.". Values too large or too small for plain notation keep the exponent form of
// "%g" ("1.23e+09"); infinities and NaN are written as "%g" writes them.
std::string SigDigitsText(double value, int digits);

