#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the calculator reads one address part. Typed input only ever holds
// digits, but pasted text and text written by the find command may hold
// anything, so every reading is defined for any bytes.
//
// Both readings use the same number grammar, chosen to stay predictable for
// an address field:
//
//     number  = [blanks] [ "+" | "-" ] digit { digit }
//     blanks  = any run of space, tab, carriage return or line feed
//     digit   = "0" .. "9" (ASCII only)
//
// There are no fractions, exponents, hexadecimal prefixes, digit grouping or
// locale separators: "1e2", "0x10", "1,5" and "١" are not numbers. A user who
// pastes "1e2.0.0.1" gets the type error rather than 100.0.0.1.
//
//  - leading-number value: the longest start of the text that matches the
//    grammar, read as a decimal; 0 when the text does not start with a number.
//    Never fails.
//  - strict value: the whole text must be one number, optionally followed by
//    blanks; anything else is the type error (number 13).
//
// Plain digit strings read as their decimal value in both readings; strings
// too long for a double read as +infinity, never as undefined behaviour.
namespace miravel::calculator {

// Why a calculation failed; the error box's number and text for each are
// chosen where the box is shown (see calculation_error_box.h).
enum class CalculationError {
    Overflow,
    TypeMismatch,
};

double leadingNumberValue(std::string_view text);
// std::nullopt stands for the type error.
std::optional<double> strictValue(std::string_view text);

// Characters, not bytes: UTF-8 continuation bytes are not counted.
std::size_t characterCount(std::string_view text);

// The text as a whole number in upper-case hexadecimal without leading zeros
// ("0" for zero). The value is rounded to the nearest whole number (a tie to
// the even one); negative values are written as their 32-bit two's complement;
// values outside the 32-bit signed range raise the overflow error.
std::expected<std::string, CalculationError> hexText(std::string_view text);

// A whole number as plain decimal digits: no grouping, no exponent.
std::string numberText(double value);

}  // namespace miravel::calculator
