/*
 * Keeps the main window's address, caret, host name and results apart from its widgets.
 * editAddress and writeAddress store the text, then the Change rules run: they clear the results
 * when the address is empty, put the prompt back into the host name and split the address into
 * ipParts_. While the field has the focus, they also erase the character before the caret and
 * check again, until the part check stops asking for a Backspace. escape and calculate clear the
 * results, and calculate fills them again from the calculator's conversion.
 */
#include "calculator/main_window_model.h"

#include <variant>

#include "calculator/address_input_rules.h"

namespace miravel::calculator {
namespace {

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The first `characters` characters of UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t characters) {
    // end walks the text byte by byte, and counted goes up only at lead bytes. The loop stops at
    // the lead byte of the character numbered `characters`, so a multibyte character is never cut.
    // Example: "aé" is 3 bytes; with 1, end stops at byte 1 and "a" is kept.
    std::size_t end = 0;
    for (std::size_t counted = 0; end < text.size(); ++end) {
        if (!isContinuationByte(text[end]) && counted++ == characters) break;
    }
    return text.substr(0, end);
}

}  // namespace

void MainWindowModel::editAddress(std::string text, std::size_t caret, bool fieldHasFocus) {
    state_.address = std::move(text);
    // The caret is clamped to the text's size, so the erase step never reads past the end.
    state_.caret = std::min(caret, state_.address.size());
    runChangeRules(fieldHasFocus);
}

void MainWindowModel::writeAddress(const std::string& text, bool fieldHasFocus) {
    std::string held = firstCharacters(text, kAddressMaxLength);
    const std::size_t end = held.size();
    editAddress(std::move(held), end, fieldHasFocus);
}

void MainWindowModel::runChangeRules(bool fieldHasFocus) {
    for (;;) {
        if (state_.address.empty()) {
            state_.linkShown = false;
            state_.decimal.clear();
            state_.hexadecimal.clear();
        }
        state_.hostName = kHostNamePrompt;
        ipParts_ = splitAddress(state_.address);
        if (ipParts_.empty()) return;
        if (changeCheck(state_.address) != ChangeAction::SendBackspace) return;
        // Erasing is what a Backspace typed into the field would do; with the
        // focus elsewhere (a command wrote the text) it would not reach the field.
        if (!fieldHasFocus || state_.caret == 0) return;
        // Steps back over continuation bytes to the lead byte, so that one whole UTF-8 character
        // is erased. The loop then gives the shorter text the full Change rules again.
        std::size_t start = state_.caret - 1;
        while (start > 0 && isContinuationByte(state_.address[start])) --start;
        state_.address.erase(start, state_.caret - start);
        state_.caret = start;
    }
}

void MainWindowModel::escape() {
    if (!state_.address.empty()) editAddress("", 0, false);
    state_.hostName = kHostNamePrompt;
    state_.decimal.clear();
    state_.hexadecimal.clear();
}

CalculateOutcome MainWindowModel::calculate() {
    state_.hexadecimal.clear();
    state_.decimal.clear();
    state_.link.clear();
    ipParts_ = splitAddress(state_.address);
    CalculateOutcome outcome = calculator::calculate(state_.address);
    if (const auto* conversion = outcome ? std::get_if<Conversion>(&*outcome) : nullptr) {
        state_.hexadecimal = conversion->hexadecimal;
        state_.decimal = conversion->decimal;
        state_.link = conversion->link;
        state_.linkShown = true;
    }
    return outcome;
}

}  // namespace miravel::calculator
