/*
 * Reads one address part as a number by a grammar of blanks, sign and ASCII digits. It builds on
 * that two readings, a character count and the hexadecimal and decimal texts. matchNumber does all
 * the scanning; the two readings differ only in what they allow after the number.
 */
#include "calculator/address_readings.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace miravel::calculator {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct NumberMatch {
    double value;
    std::size_t end;  // one past the last character of the number
};

// The number at the start of the text, per the grammar in the header.
std::optional<NumberMatch> matchNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t digitsBegin = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    // A lone sign, only blanks or the empty text is no number.
    if (at == digitsBegin) return std::nullopt;

    double value = 0;
    const char* first = text.data() + digitsBegin;
    const char* last = text.data() + at;
    // Only the digit run is parsed, so from_chars never sees the sign or blanks. A run too long
    // for a double becomes infinity.
    const auto [ptr, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range || ptr != last) value = std::numeric_limits<double>::infinity();
    // " -12x" gives -12 with end 4.
    return NumberMatch{negative ? -value : value, at};
}

}  // namespace

double leadingNumberValue(std::string_view text) {
    const auto match = matchNumber(text);
    return match ? match->value : 0.0;
}

std::optional<double> strictValue(std::string_view text) {
    const auto match = matchNumber(text);
    if (!match) return std::nullopt;
    // "12 " reads 12; "12a" is the type error.
    for (std::size_t at = match->end; at < text.size(); ++at) {
        if (!isBlank(text[at])) return std::nullopt;
    }
    return match->value;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx are skipped, so "é", two bytes in UTF-8, counts as 1.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::expected<std::string, CalculationError> hexText(std::string_view text) {
    const auto value = strictValue(text);
    if (!value) return std::unexpected(CalculationError::TypeMismatch);
    const double whole = std::nearbyint(*value);
    // The test is written negated so that infinity also fails and becomes the overflow error.
    if (!(whole >= std::numeric_limits<std::int32_t>::min() && whole <= std::numeric_limits<std::int32_t>::max())) {
        return std::unexpected(CalculationError::Overflow);
    }
    // -1 gives FFFFFFFF; its eight digits and the terminator fit the nine-byte buffer.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(whole));
    char digits[9];
    const int length = std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(bits));
    return std::string(digits, static_cast<std::size_t>(length));
}

std::string numberText(double value) {
    // -0 compares equal to 0, so this assignment turns it into +0.
    if (value == 0) value = 0;  // no "-0"
    char digits[400];
    // Precision 0 writes no fraction digits. 400 bytes hold the digits of the largest finite
    // double.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
    if (error != std::errc{}) return "0";
    return {digits, end};
}

}  // namespace miravel::calculator
