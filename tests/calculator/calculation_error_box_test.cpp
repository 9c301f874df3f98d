#include "calculator/calculation_error_box.h"

#include <gtest/gtest.h>

namespace miravel::calculator {
namespace {

// The numbers and texts the error box has always shown, written out here so
// that a change of either is seen.
TEST(CalculationErrorBox, EachErrorKeepsItsNumberAndDescription) {
    const struct {
        CalculationError error;
        ErrorPair shown;
    } rows[] = {
        {CalculationError::Overflow, {6, "Desbordamiento"}},
        {CalculationError::TypeMismatch, {13, "No coinciden los tipos"}},
    };
    for (const auto& row : rows) EXPECT_EQ(errorPairOf(row.error), row.shown) << static_cast<int>(row.error);
}

}  // namespace
}  // namespace miravel::calculator
