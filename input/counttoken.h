// The counts of a text histogram, one token at a time: the rule every reader of counts written
// as text applies (histogram files and the histogram text pasted from the host), so that a count
// reads the same wherever it is written, and whatever is not a count is refused by name instead
// of being read as some other number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class CountToken {
    Count,        // a whole number from 0 to kMaxCount
    NotANumber,   // no number, or a number followed by anything ("12abc", "0x1A", "inf")
    NotWhole,     // a number with a fraction ("1.5", "2e-1")
    OutOfRange,   // a whole number below 0 or above kMaxCount ("-3", "3e9")
    Ambiguous,    // a decimal comma before exactly three digits ("1,000": one, or a thousand)
};

inline constexpr int64_t kMaxCount = 2147483647;

// Reads a token as a count: digits with an optional sign, decimal part and exponent ("400",
// "4e2", "400.0"), `decimalMark` being '.' or ','. The value is worked out exactly from the
// digits, so no rounding makes a fraction whole or a large number fit. `value` is set for Count.
// With ',' as the mark, a comma followed by exactly three digits is refused as Ambiguous unless
// the number is zero: "1,000" is one where the comma marks decimals and a thousand where it
// groups thousands, and nothing in the token says which.
CountToken ReadCountToken(std::string_view token, char decimalMark, int64_t& value);

// The token as a message shows it: printable ASCII as it stands, other characters as U+XXXX
// (a byte-order mark, full-width digits) and bytes that are no UTF-8 as 0xNN; cut after 24
// characters.
std::string ShownToken(std::string_view token);

// Why a token is no count, for a message: "which is not a number", ...
const char* CountTokenRefusal(CountToken why);

// Why counts handed over as numbers (the host's histograms, one float a channel, channel 0
// first) cannot be analysed, in the words the text readers use: "channel 100 holds inf, which is
// not a number", "channel 7 holds -5, which is outside the counts 0 to 2147483647", or "its counts
// add up to 4000000000, more than the 2147483647 cells an analysis can count". Empty when every
// value is a count and their total can be counted. A fraction is taken: such a histogram may hold
// averaged counts.
std::string NumberCountsRefusal(const float* counts, std::size_t n);
