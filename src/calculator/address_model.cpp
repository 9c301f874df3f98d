/*
 * Turns the address text into the calculate command's outcome. The empty text asks for the find
 * command. Too few parts, an empty part or a part out of range gives a rejection message, and a
 * part that is no number gives the type error. Otherwise each part adds its hex pair, its weighted
 * share of the decimal value and a 0x segment of the link.
 */
#include "calculator/address_model.h"

#include <array>

namespace miravel::calculator {
namespace {

// These are the weights of the first three parts: 256 cubed, 256 squared and 256. weightOf gives 1
// to the fourth part and to every later one.
constexpr std::array<double, 3> kLeadingWeights{16777216.0, 65536.0, 256.0};

double weightOf(std::size_t index) { return index < kLeadingWeights.size() ? kLeadingWeights[index] : 1.0; }

}  // namespace

std::vector<std::string> splitAddress(std::string_view text) {
    std::vector<std::string> parts;
    // Without this, the loop would return one empty part.
    if (text.empty()) return parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t dot = text.find('.', begin);
        // When no dot is left, the length is far past the end, so substr takes the rest of the
        // text. "1..2" gives "1", "" and "2".
        parts.emplace_back(text.substr(begin, dot - begin));
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    return parts;
}

std::expected<bool, CalculationError> partCheck(std::string_view part) {
    const double leading = leadingNumberValue(part);
    const auto strict = strictValue(part);
    if (!strict) return std::unexpected(CalculationError::TypeMismatch);
    const std::size_t length = characterCount(part);
    return !(leading > kHighestPartValue || *strict < 0 || length > kLongestPart);
}

std::expected<std::string, CalculationError> hexPair(std::string_view part) {
    auto hex = hexText(part);
    // "10" gives "A", so the pair is "0A". An error passes through unchanged.
    if (hex && hex->size() == 1) *hex = "0" + *hex;
    return hex;
}

CalculateOutcome calculate(std::string_view addressText) {
    const std::vector<std::string> parts = splitAddress(addressText);
    // This must come before the count check: the empty text splits into no parts and would
    // otherwise be rejected as too few.
    if (addressText.empty()) return RunFindCommand{};
    if (parts.size() < 4) return Rejection{kTooFewParts};

    // Every part is checked before any output is built. More than four parts are accepted.
    for (const std::string& part : parts) {
        if (part.empty()) return Rejection{kEmptyPart};
        const auto check = partCheck(part);
        if (!check) return std::unexpected(check.error());
        if (!*check) return Rejection{kBadValue};
    }

    Conversion result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const std::string& part = parts[index];
        const auto pair = hexPair(part);
        if (!pair) return std::unexpected(pair.error());
        result.hexadecimal += *pair;

        const auto strict = strictValue(part);
        if (!strict) return std::unexpected(CalculationError::TypeMismatch);
        // The running total is kept as the decimal field's text and read back
        // before each addition, as the field itself is the accumulator.
        result.decimal = numberText(leadingNumberValue(result.decimal) + *strict * weightOf(index));

        result.link += index == 0 ? "http://0x" : ".0x";
        result.link += *pair;
    }
    return result;
}

}  // namespace miravel::calculator
