/*
 * Checks the two typing rules for the address field: filterAddressKey gets a key code and the
 * field's current text and returns the code to let through, or 0 to swallow it, and changeCheck
 * reads the text after a change and picks a ChangeAction.
 */
#include "calculator/address_input_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace miravel::calculator {
namespace {

TEST(KeyFilter, DigitsBackspaceAndUpToThreeDotsPass) {
    for (int code = '0'; code <= '9'; ++code) EXPECT_EQ(filterAddressKey(code, "1.2.3.4"), code);
    EXPECT_EQ(filterAddressKey(kKeyBackspace, "1.2.3."), kKeyBackspace);
    EXPECT_EQ(filterAddressKey('.', ""), '.');
    EXPECT_EQ(filterAddressKey('.', "1.."), '.');
    EXPECT_EQ(filterAddressKey('.', "1.2.3"), '.');
    // A dot passes only while the text holds fewer than three dots: "1.2.3" has two, so a dot is
    // let through, but "1.2.3." already has three.
    EXPECT_EQ(filterAddressKey('.', "1.2.3."), 0);
    EXPECT_EQ(filterAddressKey('.', "..."), 0);
    EXPECT_EQ(filterAddressKey('.', "1.2.3.4.5"), 0);  // pasted text with more dots
}

TEST(KeyFilter, EverythingElseIsSwallowed) {
    // Besides letters and signs, the list holds the control codes of Ctrl+C, Ctrl+V, Ctrl+X and
    // Ctrl+Z, Enter, Tab, Escape and two non-ASCII code points.
    for (const int code :
         std::vector<int>{'a', 'Z', ' ', '-', ',', '+', 3, 22, 24, 26, kKeyEscape, 13, 9, 0xF1, 0x0663}) {
        EXPECT_EQ(filterAddressKey(code, "1"), 0) << code;
    }
}

TEST(ChangeCheck, ErasesAFailingPartAndLeavesNonNumbersAlone) {
    struct Row {
        std::string text;
        ChangeAction action;
    };
    // Parts are judged left to right and empty ones are skipped, so the first non-empty part that
    // fails decides: "300.x" erases, while "x.300" stops at the non-number.
    const std::vector<Row> rows = {
        {"", ChangeAction::Keep},
        {"25", ChangeAction::Keep},
        {"256", ChangeAction::SendBackspace},
        {"1234", ChangeAction::SendBackspace},
        {"0000", ChangeAction::SendBackspace},
        {"2595", ChangeAction::SendBackspace},
        {"1..", ChangeAction::Keep},
        {"...", ChangeAction::Keep},
        {"1.2.3.x", ChangeAction::StopSilently},
        {"300.x", ChangeAction::SendBackspace},
        {"x.300", ChangeAction::StopSilently},
    };
    for (const Row& row : rows) EXPECT_EQ(changeCheck(row.text), row.action) << "\"" << row.text << "\"";
}

}  // namespace
}  // namespace miravel::calculator
