#include "calculator/main_window_model.h"

#include <gtest/gtest.h>

namespace miravel::calculator {
namespace {

// The Change rules erase the character before the caret while the field has
// the focus, again and again until the text passes, and leave the text alone
// when the focus is elsewhere (a command wrote it).
TEST(MainWindowModel, TheChangeRulesEraseBeforeTheCaretOnlyWhileTheFieldHasTheFocus) {
    struct Row {
        const char* text;
        std::size_t caret;
        bool focus;
        const char* left;
        std::size_t caretAfter;
    };
    const Row rows[] = {
        {"256", 3, true, "25", 2},
        {"2595", 3, true, "255", 2},  // 9 typed between the fives
        {"1234", 4, true, "123", 3},
        {"999.1.1.1", 9, true, "99", 2},           // erased until it passes
        {"256.1.1.1", 9, false, "256.1.1.1", 9},   // the erase would not reach the field
        {"1.2.3.x", 7, true, "1.2.3.x", 7},        // not a number: left alone
        {"300", 0, true, "300", 0},                // nothing before the caret
        {"25\xc3\xb1", 4, true, "25\xc3\xb1", 4},  // not a number either
    };
    for (const Row& row : rows) {
        MainWindowModel model;
        model.setHostName("equipo.example");
        model.editAddress(row.text, row.caret, row.focus);
        EXPECT_EQ(model.state().address, row.left) << row.text;
        EXPECT_EQ(model.state().caret, row.caretAfter) << row.text;
        EXPECT_EQ(model.state().hostName, kHostNamePrompt) << row.text;
    }
}

TEST(MainWindowModel, ACommandsWriteIsCutToTheFieldsLengthAndRunsTheRulesEvenWhenTheSame) {
    MainWindowModel model;
    model.writeAddress("198.51.100.1", false);
    model.setHostName("equipo.example");
    model.writeAddress("198.51.100.1", false);
    EXPECT_EQ(model.state().hostName, kHostNamePrompt);
    model.writeAddress("\xc3\xa1" + std::string(20, '7'), false);
    EXPECT_EQ(model.state().address, "\xc3\xa1" + std::string(14, '7')) << "15 characters, not bytes";
    EXPECT_EQ(model.state().caret, model.state().address.size());
}

TEST(MainWindowModel, CalculatingShowsTheLinkAndEmptyingTheAddressHidesIt) {
    MainWindowModel model;
    model.editAddress("192.168.1.1", 11, true);
    EXPECT_TRUE(std::holds_alternative<Conversion>(model.calculate().value()));
    EXPECT_EQ(model.state().decimal, "3232235777");
    EXPECT_EQ(model.state().hexadecimal, "C0A80101");
    EXPECT_TRUE(model.state().linkShown);
    // A rejection empties the results and the link, but the caption line stays.
    model.editAddress("1.2", 3, true);
    EXPECT_TRUE(std::holds_alternative<Rejection>(model.calculate().value()));
    EXPECT_EQ(model.state().link, "");
    EXPECT_TRUE(model.state().linkShown);
    model.escape();
    EXPECT_EQ(model.state(), MainWindowState{});
    EXPECT_TRUE(std::holds_alternative<RunFindCommand>(model.calculate().value()));
}

}  // namespace
}  // namespace miravel::calculator
