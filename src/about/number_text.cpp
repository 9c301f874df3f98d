/*
 * Writes numbers as decimal text using integer arithmetic only: plain digits, digits grouped in
 * thousands, a quotient rounded exactly, and the shortest fixed-point form.
 */
#include "about/number_text.h"

#include <string>

namespace miravel::about {

std::string groupThousands(std::string_view digits, std::string_view separator) {
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that starts a group of three counted from the right:
        // "1234567" gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}

WideCount roundedQuotient(WideCount numerator, WideCount denominator) {
    const WideCount quotient = numerator / denominator;
    const WideCount remainder = numerator % denominator;
    // remainder < denominator, so comparing remainder with denominator - remainder
    // cannot overflow where doubling the remainder could.
    const WideCount rest = denominator - remainder;
    if (remainder > rest) return quotient + 1;
    // Ties go to the even quotient: 4450 / 100 stays 44, 150 / 100 becomes 2.
    if (remainder == rest && quotient % 2 == 1) return quotient + 1;
    return quotient;
}

std::string decimalDigits(WideCount value) {
    std::string digits;
    // A do-while, so zero still gives "0".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

std::string shortestDecimal(WideCount scaled, int decimals, std::string_view decimalSeparator) {
    WideCount unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    std::string text = decimalDigits(scaled / unit);
    std::string fraction = decimals > 0 ? decimalDigits(scaled % unit) : std::string();
    // Restores the fraction's leading zeros: 205 hundredths give whole "2" and fraction "5",
    // padded to "05", so "2.05".
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) {
        text += decimalSeparator;
        text += fraction;
    }
    return text;
}

}  // namespace miravel::about
