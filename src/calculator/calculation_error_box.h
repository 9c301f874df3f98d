#pragma once

#include <string>

#include "calculator/address_readings.h"

namespace miravel::calculator {

// What the error box says of a failed calculation: the run-time error number
// it has always shown (6 for an overflow, 13 for a type mismatch) and the
// description under it.
struct ErrorPair {
    int number;
    std::string description;
    bool operator==(const ErrorPair&) const = default;
};

ErrorPair errorPairOf(CalculationError error);

}  // namespace miravel::calculator
