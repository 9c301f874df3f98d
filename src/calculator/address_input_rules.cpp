/*
 * Decides, key by key and after each change of text, whether the address field keeps its input.
 * Both rules use the splitting and part check of the address model.
 */
#include "calculator/address_input_rules.h"

#include <algorithm>
#include <variant>

#include "calculator/address_model.h"

namespace miravel::calculator {

int filterAddressKey(int code, std::string_view currentText) {
    // The dot test comes first and counts the text as it is before the key. With "1.2.3", a fourth
    // dot becomes 0.
    if (code == kKeyDot && std::ranges::count(currentText, '.') >= kMostDots) return 0;
    const bool digit = code >= '0' && code <= '9';
    if (!digit && code != kKeyBackspace && code != kKeyDot) return 0;
    return code;
}

ChangeAction changeCheck(std::string_view text) {
    for (const std::string& part : splitAddress(text)) {
        // Empty parts are skipped, as in "1..". The first part that fails decides the action.
        if (part.empty()) continue;
        const auto check = partCheck(part);
        if (!check) return ChangeAction::StopSilently;
        if (!*check) return ChangeAction::SendBackspace;
    }
    return ChangeAction::Keep;
}

}  // namespace miravel::calculator
