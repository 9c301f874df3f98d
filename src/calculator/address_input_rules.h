#pragma once

#include <string_view>

// The address field's input rules, apart from the widgets they act on.
namespace miravel::calculator {

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyDot = 46;
inline constexpr int kMostDots = 3;

// The KeyPress filter: the code the field should receive, 0 when the key is
// swallowed. Digits and Backspace pass; a dot passes while the text holds
// fewer than three dots; everything else is swallowed.
int filterAddressKey(int code, std::string_view currentText);

// What the Change check does after the field's text changed.
enum class ChangeAction {
    Keep,           // nothing to undo
    SendBackspace,  // a part fails the part check: erase the character just typed
    StopSilently,   // a part is not a number: leave the text as it is
};
ChangeAction changeCheck(std::string_view text);

}  // namespace miravel::calculator
