#include "calculator/address_model.h"

#include <array>

namespace miravel::calculator {
namespace {

constexpr std::array<double, 3> kLeadingWeights{16777216.0, 65536.0, 256.0};

double weightOf(std::size_t index) { return index < kLeadingWeights.size() ? kLeadingWeights[index] : 1.0; }

}  // namespace

std::vector<std::string> splitAddress(std::string_view text) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t dot = text.find('.', begin);
        parts.emplace_back(text.substr(begin, dot - begin));
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    return parts;
}

std::variant<bool, TrappedError> partCheck(std::string_view part) {
    const double leading = leadingNumberValue(part);
    const auto strict = strictValue(part);
    if (!strict) return typeMismatchError();
    const std::size_t length = characterCount(part);
    return !(leading > kHighestPartValue || *strict < 0 || length > kLongestPart);
}

std::variant<std::string, TrappedError> hexPair(std::string_view part) {
    auto hex = hexText(part);
    if (auto* digits = std::get_if<std::string>(&hex); digits && digits->size() == 1) *digits = "0" + *digits;
    return hex;
}

CalculateOutcome calculate(std::string_view addressText) {
    const std::vector<std::string> parts = splitAddress(addressText);
    if (addressText.empty()) return RunFindCommand{};
    if (parts.size() < 4) return Rejection{kMessageTooFewParts};

    for (const std::string& part : parts) {
        if (part.empty()) return Rejection{kMessageEmptyPart};
        const auto check = partCheck(part);
        if (const auto* error = std::get_if<TrappedError>(&check)) return *error;
        if (!std::get<bool>(check)) return Rejection{kMessageBadValue};
    }

    Conversion result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const std::string& part = parts[index];
        const auto pair = hexPair(part);
        if (const auto* error = std::get_if<TrappedError>(&pair)) return *error;
        result.hexadecimal += std::get<std::string>(pair);

        const auto strict = strictValue(part);
        if (!strict) return typeMismatchError();
        // The running total is kept as the decimal field's text and read back
        // before each addition, as the field itself is the accumulator.
        result.decimal = numberText(leadingNumberValue(result.decimal) + *strict * weightOf(index));

        result.link += index == 0 ? "http://0x" : ".0x";
        result.link += std::get<std::string>(pair);
    }
    return result;
}

}  // namespace miravel::calculator
