#pragma once

#include <iosfwd>
#include <string_view>

// `miravel --calc ADDRESS`: the calculate command without a window.
namespace miravel::calculator {

inline constexpr int kCalcExitConverted = 0;
inline constexpr int kCalcExitRejected = 2;
inline constexpr int kCalcExitError = 3;

// Prints the decimal, hexadecimal and link lines to `out` and returns 0; or
// prints the rejection to `err` and returns 2; or prints "Error # N" and the
// description to `err` and returns 3. The empty address, which runs the
// network lookup in the window, is rejected here.
int runCalcCommand(std::string_view address, std::ostream& out, std::ostream& err);

}  // namespace miravel::calculator
