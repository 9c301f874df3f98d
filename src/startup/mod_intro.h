#pragma once

#include <string_view>

class QWidget;

// ModIntro: turns a window's topmost state on or off by name.
namespace miravel::startup {

inline constexpr std::string_view kTopMostEnabled = "Enabled";
inline constexpr std::string_view kTopMostDisabled = "Disabled";

// "Enabled" turns topmost on, "Disabled" turns it off; the words are compared
// exactly, and any other word does nothing.
void SetTopMost(std::string_view state, QWidget* window);

}  // namespace miravel::startup
