#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Number texts shown by the about window, written with the user's separators.
namespace miravel::about {

struct NumberSeparators {
    std::string decimal = ".";
    std::string thousands = ",";
};

// Digits grouped in threes from the right with the thousands separator.
std::string groupThousands(std::string_view digits, std::string_view separator);

// Wide enough for a 64-bit byte count times 100.
using WideCount = unsigned __int128;

// numerator / denominator (not zero) rounded to the nearest whole number, a
// tie going to the even one. Exact for every operand, which a division in
// double precision followed by rounding is not (89 / 200 * 100 is not exactly
// 44.5 there).
WideCount roundedQuotient(WideCount numerator, WideCount denominator);

// A number given as a whole count of its 10^-decimals parts, in its shortest
// form: no grouping, trailing zeros of the fraction dropped, and no separator
// when nothing follows it (15 tenths give "1.5", 200 hundredths give "2").
std::string shortestDecimal(WideCount scaled, int decimals, std::string_view decimalSeparator);

std::string decimalDigits(WideCount value);

}  // namespace miravel::about
