#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "calculator/address_model.h"

// The main window's state and rules, apart from its widgets: the window shows
// this state and hands every change of its fields and every command to it.
namespace miravel::calculator {

using texts::main_window::kHostNamePrompt;
// The address field takes at most this many characters, typed, pasted or written.
inline constexpr std::size_t kAddressMaxLength = 15;

struct MainWindowState {
    std::string address;
    // Where the caret stands in the address, in bytes of its UTF-8 text.
    std::size_t caret = 0;
    std::string hostName = kHostNamePrompt;
    std::string decimal;
    std::string hexadecimal;
    // The hexadecimal-dotted link, and whether it shows with its caption line.
    std::string link;
    bool linkShown = false;
    bool operator==(const MainWindowState&) const = default;
};

class MainWindowModel {
public:
    const MainWindowState& state() const { return state_; }
    // The address as split at its last change or calculation.
    const std::vector<std::string>& ipParts() const { return ipParts_; }

    // The address field's text changed (typing, pasting, undo), the caret now
    // at `caret`: runs the Change rules. While the field has the focus, a
    // part that fails the part check has the character before the caret
    // erased, which is a change of its own, checked again; otherwise the text
    // stays as it is.
    void editAddress(std::string text, std::size_t caret, bool fieldHasFocus);
    // A command writes the address (cut to the field's length, the caret at
    // its end): the Change rules run even when the text stays the same.
    void writeAddress(const std::string& text, bool fieldHasFocus);
    void setHostName(std::string text) { state_.hostName = std::move(text); }
    void setDecimal(std::string text) { state_.decimal = std::move(text); }
    void setHexadecimal(std::string text) { state_.hexadecimal = std::move(text); }

    // Escape: empties the address (its Change rules run when it was not
    // empty already), puts the prompt into the host name and empties the two
    // results, in this order.
    void escape();
    // The calculate command: empties the results and the link, then applies a
    // conversion (the link shows). What the window must show or run next is
    // the outcome.
    CalculateOutcome calculate();

private:
    void runChangeRules(bool fieldHasFocus);

    MainWindowState state_;
    std::vector<std::string> ipParts_;
};

}  // namespace miravel::calculator
