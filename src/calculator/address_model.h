#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "calculator/address_readings.h"
#include "resources/texts.h"

// The calculate command as a pure function of the address text, and the parts
// of it that the address field's input rules share.
namespace miravel::calculator {

using texts::main_window::kBadValue;
using texts::main_window::kEmptyPart;
using texts::main_window::kTooFewParts;
inline constexpr int kHighestPartValue = 255;
inline constexpr std::size_t kLongestPart = 3;

// The address text split at every "."; the empty text gives no part at all.
std::vector<std::string> splitAddress(std::string_view text);

// Part check: passes (true) when the leading-number value is at most 255, the
// strict value at least 0 and the length at most 3 characters. All three
// readings are taken before deciding, so a text that is not a number raises
// the type error even when its leading-number value already exceeds 255.
std::expected<bool, CalculationError> partCheck(std::string_view part);

// The part's hexadecimal text, with a "0" in front when it is one digit long.
std::expected<std::string, CalculationError> hexPair(std::string_view part);

// Outcomes of the calculate command.
struct RunFindCommand {
    bool operator==(const RunFindCommand&) const = default;
};
struct Rejection {
    std::string message;
    bool operator==(const Rejection&) const = default;
};
struct Conversion {
    std::string decimal;
    std::string hexadecimal;
    std::string link;
    bool operator==(const Conversion&) const = default;
};
using CalculateOutcome = std::expected<std::variant<RunFindCommand, Rejection, Conversion>, CalculationError>;

CalculateOutcome calculate(std::string_view addressText);

}  // namespace miravel::calculator
