/*
 * Drives a real, shown MainWindow with Qt's test helpers and checks what a user would see, hear
 * and get. The tests send key clicks, input-method events, context menus, focus events and mouse
 * clicks. They then check field text, caret and selection, which labels are visible, where the
 * focus is, the tab order, accessibility names, the layout in twips, and which message boxes and
 * shell opens were recorded. The fixture builds the window with a MessageBoxRecorder and a
 * ShellOpenRecorder and counts find-command runs through a callback, so every test can assert on
 * boxes and pages without showing or opening anything real. Each action is followed by settle(),
 * so queued events have run before the next check. SetUp gives the address field the focus, and
 * the typing helpers rely on that.
 */
#include "calculator/main_window.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/clickable_label.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include "platform/window_services.h"
#include "resources/texts.h"
#include "support/accessible_controls.h"
#include "support/announcement_recorder.h"
#include "support/message_box_recorder.h"
#include "support/shell_open_recorder.h"

namespace miravel::calculator {
namespace {

using Shown = testing::MessageBoxRecorder::Shown;
namespace shown = texts::main_window;

// Converts the UTF-8 literals from the texts resources into QString, so they can be compared with
// widget text and accessible names.
QString qs(const char* text) { return QString::fromUtf8(text); }
// A button's caption without its access key's mark.
QString withoutAccessKey(const char* caption) { return qs(caption).remove(QLatin1Char('&')); }

// The address checks' boxes: an information icon, laid out right to left.
constexpr platform::MessageStyle kRejectionBox{platform::MessageIcon::Information,
                                               platform::MessageLayout::RightToLeft};

// Lets queued events run.
void settle() {
    // Runs several rounds because a handler can post further events while an earlier round is
    // being processed. The count is fixed: this does not wait until the queue is empty.
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
}

// Each test gets a fresh window, so field text, results and link visibility never carry over from
// one test to the next.
class MainWindowTest : public ::testing::Test {
protected:
    // Key clicks are sent to QApplication::focusWidget(), which stays null until the window is
    // active, so the assert stops the test early rather than letting keys go nowhere. The find
    // callback is installed before show, so any run it triggers is counted.
    void SetUp() override {
        window.setFindCommand([this] { ++findRuns; });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.addressField()->setFocus();
        settle();
    }

    // Types into the focused control one key at a time, as a user does.
    void type(const std::string& keys) {
        // Sends one key at a time and settles after each one, so every prefix meets the field's
        // rules. Typing "256", for example, is checked as "2", then "25", then "256".
        for (const char key : keys) {
            QTest::keyClick(QApplication::focusWidget(), key);
            settle();
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
    }
    // Looks a control up by its object name. EXPECT_NE only records a failure and still returns
    // null, so a misspelt name ends in a crash at the first use of the result.
    template <typename Control>
    Control* find(const char* name) const {
        auto* control = window.findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    std::string addressText() const { return window.addressField()->text().toStdString(); }
    // setText bypasses the key filter but still reaches the Change rules. Settling before
    // calculate() lets those rules finish first, so calculate sees the text as they left it.
    void calculateAddress(const std::string& address) {
        window.addressField()->setText(QString::fromStdString(address));
        settle();
        window.calculate();
    }

    // These members are declared before window, so both recorders are built before the window is
    // constructed from them and are destroyed after it.
    testing::MessageBoxRecorder boxes;
    testing::ShellOpenRecorder shell;
    MainWindow window{boxes, shell};
    int findRuns = 0;
};

// Each row gives the keys typed and the text expected to remain. For "255.2556", the last key
// turns the final part into 2556, which fails, so that 6 is erased and "255.255" stays.
TEST_F(MainWindowTest, TypingAPartThatFailsErasesTheKeyJustTyped) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"256", "25"}, {"1234", "123"}, {"0000", "000"}, {"255.2556", "255.255"}, {"1..999", "1..99"},
    };
    for (const auto& [keys, left] : rows) {
        // One window serves every row, so the field is emptied before each row is typed.
        window.addressField()->clear();
        type(keys);
        EXPECT_EQ(addressText(), left) << "typed " << keys;
    }
}

TEST_F(MainWindowTest, TheEraseRemovesTheCharacterBeforeTheCaret) {
    type("255");
    // With the caret at 2, typing 9 gives "2595" with the caret at 3. Erasing the character before
    // the caret removes the 9 and leaves the caret back at 2.
    window.addressField()->setCursorPosition(2);  // between the two fives
    type("9");
    EXPECT_EQ(addressText(), "255");
    EXPECT_EQ(window.addressField()->cursorPosition(), 2);
}

TEST_F(MainWindowTest, AFourthDotIsRefused) {
    type("1.2.3");
    // This dot is the third one in the text and is kept. The next dot would be the fourth.
    type(".");
    EXPECT_EQ(addressText(), "1.2.3.");
    type(".");
    EXPECT_EQ(addressText(), "1.2.3.");
    window.addressField()->clear();
    // Empty parts are accepted while typing; the rejection only comes when the calculate command
    // runs.
    type("..");
    EXPECT_EQ(addressText(), "..");  // empty parts wait for the calculate command
}

TEST_F(MainWindowTest, OnlyDigitsDotsAndBackspaceReachTheField) {
    type("1");
    // Letters, signs, a space and the Ctrl shortcuts (copy, paste, cut, undo) must all leave the
    // "1" untouched.
    type("aZ -,+");
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_V, Qt::Key_X, Qt::Key_Z}) press(key, Qt::ControlModifier);
    EXPECT_EQ(addressText(), "1");
    // Putting digits on the clipboard shows that Ctrl+V is blocked as a key, and not merely
    // refused because the clipboard held something invalid.
    QApplication::clipboard()->setText(QStringLiteral("99"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(addressText(), "1");
    press(Qt::Key_Backspace);
    EXPECT_EQ(addressText(), "");
}

// Text from an input method (a dead key and a letter, a compose sequence)
// meets the same rules as typed keys.
TEST_F(MainWindowTest, CommittedTextPassesTheKeyRulesLikeTypedKeys) {
    // Each row gives the field text, the string committed by an input method, and the text
    // expected after it. Non-digit characters in a commit are dropped and digits kept, so the last
    // row turns "1" into "15".
    struct Row {
        const char* before;
        const char* committed;
        const char* after;
    };
    const Row rows[] = {
        {"1", "\u00e1", "1"},     {"1", "\u00f1", "1"},      {"1", "\u00b9", "1"}, {"1", "'", "1"},
        {"1", "5", "15"},         {"25", "6", "25"},  // 256 fails: erased
        {"1.2.3", ".", "1.2.3."}, {"1.2.3.", ".", "1.2.3."}, {"", "12", "12"},     {"1", "a5\u00e9", "15"},
    };
    for (const Row& row : rows) {
        window.addressField()->setText(QString::fromUtf8(row.before));
        // Moves the caret to the end without selecting anything, so the commit is inserted after
        // the existing text instead of replacing it.
        window.addressField()->end(false);
        settle();
        // An input-method event that carries only a commit string inserts that text directly, as a
        // finished dead-key or compose sequence does.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(row.committed));
        QApplication::sendEvent(window.addressField(), &commit);
        settle();
        EXPECT_EQ(addressText(), row.after) << row.before << " + " << row.committed;
    }
    // A composition in progress is shown but is not text yet.
    window.addressField()->setText(QStringLiteral("7"));
    // A preedit string with no attributes and no commit string: the composition is displayed, but
    // text() must stay "7".
    QInputMethodEvent composing(QStringLiteral("\u00b4"), {});
    QApplication::sendEvent(window.addressField(), &composing);
    settle();
    EXPECT_EQ(addressText(), "7");
}

// The fields' menus offer what works and show no shortcut: the address field
// swallows Ctrl+letter keys. What the address menu changes runs the Change rules.
TEST_F(MainWindowTest, TheFieldMenusShowNoShortcutsAndPastingRunsTheChangeRules) {
    // The zero-delay timer is queued before the context-menu request is sent, so it runs while the
    // menu is open, inspects the active popup and then closes it. `seen` proves that a popup
    // really was up when the timer fired.
    auto openMenu = [](QLineEdit* field, const std::function<void(QMenu&)>& whileOpen) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            seen = true;
            whileOpen(*menu);
            menu->close();
        });
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field, &request);
        EXPECT_TRUE(seen);
    };
    // Returns the menu's non-separator captions and, for every action, also asserts that it has no
    // shortcut and no tab-separated shortcut text.
    auto captions = [](QMenu& menu) {
        QStringList shown;
        for (QAction* action : menu.actions()) {
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
            EXPECT_FALSE(action->text().contains(QLatin1Char('\t'))) << action->text().toStdString();
            if (!action->isSeparator()) shown << action->text();
        }
        return shown;
    };
    // Matches the exact action text, so the caption passed in must match the action text exactly,
    // access-key marks included.
    auto trigger = [](QMenu& menu, const QString& caption) {
        for (QAction* action : menu.actions()) {
            if (action->text() == caption) action->trigger();
        }
    };

    // Pasting "256" from the menu into the empty field runs the Change rules with the caret at 3,
    // which erases the 6.
    QApplication::clipboard()->setText(QStringLiteral("256"));
    openMenu(window.addressField(), [&](QMenu& menu) {
        EXPECT_EQ(captions(menu), (QStringList{qs(shown::kUndo), qs(shown::kRedo), qs(shown::kCut), qs(shown::kCopy),
                                               qs(shown::kPaste), qs(shown::kDelete), qs(shown::kSelectAll)}));
        trigger(menu, qs(shown::kPaste));
    });
    settle();
    EXPECT_EQ(addressText(), "25") << "the Change check erased the character that broke the part";

    // The host-name field is read-only, so its menu may offer only Copy and Select All.
    window.hostNameField()->setText(QStringLiteral("equipo.example"));
    openMenu(window.hostNameField(), [&](QMenu& menu) {
        EXPECT_EQ(captions(menu), (QStringList{qs(shown::kCopy), qs(shown::kSelectAll)}));
        trigger(menu, qs(shown::kSelectAll));
    });
    EXPECT_EQ(window.hostNameField()->selectedText(), "equipo.example");
}

// A single click on the about label must run the about command exactly once.
TEST_F(MainWindowTest, AcercaRunsTheAboutCommand) {
    int aboutRuns = 0;
    window.setAboutCommand([&] { ++aboutRuns; });
    QTest::mouseClick(find<QLabel>("lblAcerca"), Qt::LeftButton);
    EXPECT_EQ(aboutRuns, 1);
}

// Repeats the check from every focusable control. calculateAddress refills the results on each
// pass, so every Escape has something to clear.
TEST_F(MainWindowTest, EscapeInAnyControlClearsTheAddressAndTheResults) {
    for (const char* name : {"txtIp", "cmdBuscar", "txtHostName", "txtDec", "txtHex", "cmdCalcular"}) {
        calculateAddress("192.168.1.1");
        window.hostNameField()->setText(QStringLiteral("equipo.example"));
        find<QWidget>(name)->setFocus();
        press(Qt::Key_Escape);
        EXPECT_EQ(addressText(), "");
        // Escape puts the host-name prompt back instead of leaving the field empty.
        EXPECT_EQ(window.hostNameField()->text(), QString::fromUtf8(kHostNamePrompt));
        EXPECT_EQ(find<QLineEdit>("txtDec")->text(), "");
        EXPECT_EQ(find<QLineEdit>("txtHex")->text(), "");
        EXPECT_TRUE(find<QLabel>("lblVisita")->isHidden());
        EXPECT_TRUE(find<QLabel>("lblLink")->isHidden());
    }
}

TEST_F(MainWindowTest, EmptyingTheFieldHidesTheLinkAndAnyChangeResetsTheHostName) {
    type("1.2.3.4");
    press(Qt::Key_Return);
    ASSERT_FALSE(find<QLabel>("lblLink")->isHidden());

    window.hostNameField()->setText(QStringLiteral("equipo.example"));
    window.addressField()->end(false);
    press(Qt::Key_Backspace);
    EXPECT_EQ(window.hostNameField()->text(), QString::fromUtf8(kHostNamePrompt));
    // A non-empty field keeps showing the last results while it is edited.
    EXPECT_FALSE(find<QLabel>("lblLink")->isHidden());
    EXPECT_EQ(find<QLineEdit>("txtDec")->text(), "16909060");

    // Only emptying the whole field hides the caption line and the link and clears both outputs.
    window.addressField()->selectAll();
    press(Qt::Key_Backspace);
    EXPECT_TRUE(find<QLabel>("lblVisita")->isHidden());
    EXPECT_TRUE(find<QLabel>("lblLink")->isHidden());
    EXPECT_EQ(find<QLineEdit>("txtDec")->text(), "");
    EXPECT_EQ(find<QLineEdit>("txtHex")->text(), "");
}

// The focus starts in the address field, so the first Tab lands on the find button. The chain
// wraps back to txtIp.
TEST_F(MainWindowTest, TabCyclesThroughTheControlsInOrderWithTheLinksLast) {
    const std::vector<const char*> beforeTheLinks = {"cmdBuscar", "txtHostName", "txtDec", "txtHex", "cmdCalcular"};
    auto expectChain = [&](std::vector<const char*> chain) {
        for (const char* name : chain) {
            press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), find<QWidget>(name)) << name;
        }
    };
    // The hexadecimal link takes the focus only while it shows.
    std::vector<const char*> chain = beforeTheLinks;
    // No address has been calculated yet, so the link is hidden and left out of the chain.
    chain.insert(chain.end(), {"lblAcerca", "txtIp"});
    expectChain(chain);

    calculateAddress("192.168.1.1");
    window.addressField()->setFocus();
    chain = beforeTheLinks;
    chain.insert(chain.end(), {"lblLink", "lblAcerca", "txtIp"});
    expectChain(chain);
    // Shift+Tab from the address field wraps backwards to the about link.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("lblAcerca"));

    // A rejection leaves the link showing, but empty: Tab passes it over.
    calculateAddress("1.2");
    // After a rejection the link label is still visible but has no text, and Tab from the
    // calculate button skips straight to the about link.
    ASSERT_FALSE(find<QLabel>("lblLink")->isHidden());
    find<QWidget>("cmdCalcular")->setFocus();
    expectChain({"lblAcerca"});
}

TEST_F(MainWindowTest, EnterOrSpaceOnAFocusedLinkOpensItAndCalculatesNothing) {
    int aboutRuns = 0;
    window.setAboutCommand([&] { ++aboutRuns; });
    calculateAddress("10.0.0.255");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        find<QWidget>("lblAcerca")->setFocus(Qt::TabFocusReason);
        press(key);
        find<QWidget>("lblLink")->setFocus(Qt::TabFocusReason);
        press(key);
    }
    EXPECT_EQ(aboutRuns, 3);
    EXPECT_EQ(shell.opened,
              std::vector<std::string>(3, "http://www.miravel.net/ip/Enlace.php?Visita=http://0x0A.0x00.0x00.0xFF"));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(findRuns, 0);
}

// Calculating first makes the address link visible, so it has an accessible entry. Button names
// are their captions without the access-key mark.
TEST_F(MainWindowTest, EveryControlHasASpanishNameAndARole) {
    calculateAddress("192.168.1.1");
    // clang-format off
    testing::expectAccessibleControls(window, {
        {"txtIp", qs(shown::kAddressCaption), QAccessible::EditableText},
        {"cmdBuscar", withoutAccessKey(shown::kFindButton), QAccessible::Button},
        {"txtHostName", qs(shown::kHostCaption), QAccessible::EditableText},
        {"txtDec", qs(shown::kDecimalCaption), QAccessible::EditableText},
        {"txtHex", qs(shown::kHexCaption), QAccessible::EditableText},
        {"cmdCalcular", withoutAccessKey(shown::kCalculateButton), QAccessible::Button},
        {"lblLink", "http://0xC0.0xA8.0x01.0x01", QAccessible::Link},
        {"lblAcerca", qs(shown::kAboutLink), QAccessible::Link},
    });
    // clang-format on
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find<QWidget>("txtDec"))->text(QAccessible::Description),
              qs(shown::kDecimalTip));
}

// The recorder collects screen-reader announcements. The checks confirm that announcing results
// leaves the focus in the address field.
TEST_F(MainWindowTest, ResultsAndLookupsAreAnnouncedWithoutMovingTheFocus) {
    testing::AnnouncementRecorder recorder;
    type("192.168.1.1");
    press(Qt::Key_Return);
    EXPECT_EQ(recorder.heardLines(), "IP DEC: 3232235777. IP HEX: C0A80101");
    EXPECT_EQ(QApplication::focusWidget(), window.addressField());

    // A lookup that reaches nobody changes nothing, and says so.
    window.findMyAddress();
    // The replaced command writes both fields, and that lookup is announced with the new address
    // and host name.
    window.setFindCommand([this] {
        window.addressField()->setText(QStringLiteral("203.0.113.7"));
        window.hostNameField()->setText(QStringLiteral("equipo.example"));
    });
    window.findMyAddress();
    EXPECT_EQ(
        recorder.heardLines(),
        "IP DEC: 3232235777. IP HEX: C0A80101\nBuscar mi IP: sin respuesta\nIP: 203.0.113.7. HOST: equipo.example");
    // A rejected address is told by its message box alone.
    calculateAddress("1.2");
    // The third announcement is still the last one: the rejection adds a box but no announcement.
    EXPECT_EQ(recorder.heard().size(), 3);
}

// A tab-reason focus selects the whole read-only text; 167772415 is 10·16777216 + 255. Typed keys
// must leave it unchanged.
TEST_F(MainWindowTest, TabbingIntoAReadOnlyFieldSelectsItsTextAndTypingChangesNothing) {
    calculateAddress("10.0.0.255");
    find<QLineEdit>("txtDec")->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(find<QLineEdit>("txtDec")->selectedText(), "167772415");
    type("12");
    EXPECT_EQ(find<QLineEdit>("txtDec")->text(), "167772415");
}

TEST_F(MainWindowTest, RegainingTheFocusAfterAMenuOrAnotherWindowKeepsTheSelection) {
    type("10.0.0.1");
    window.addressField()->setSelection(3, 2);
    // Regaining the focus from another window or from a popup keeps the partial selection.
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent regained(QEvent::FocusIn, reason);
        QApplication::sendEvent(window.addressField(), &regained);
        EXPECT_EQ(window.addressField()->selectedText(), "0.");
    }
    // A mouse focus-in, by contrast, ends with the whole text selected.
    QFocusEvent mouse(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(window.addressField(), &mouse);
    EXPECT_EQ(window.addressField()->selectedText(), "10.0.0.1");
}

// Return in the address field triggers the default calculate button and leaves the address
// selected. Return on the focused find button runs the find command and shows no box.
TEST_F(MainWindowTest, EnterCalculatesUnlessTheFindButtonHasTheFocus) {
    type("192.168.1.1");
    press(Qt::Key_Return);
    EXPECT_EQ(find<QLineEdit>("txtDec")->text(), "3232235777");
    EXPECT_EQ(find<QLineEdit>("txtHex")->text(), "C0A80101");
    EXPECT_EQ(find<QLabel>("lblLink")->text(), "http://0xC0.0xA8.0x01.0x01");
    EXPECT_FALSE(find<QLabel>("lblVisita")->isHidden());
    EXPECT_FALSE(find<QLabel>("lblLink")->isHidden());
    EXPECT_EQ(window.addressField()->selectedText(), "192.168.1.1");
    EXPECT_EQ(findRuns, 0);

    find<QPushButton>("cmdBuscar")->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(findRuns, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

// qWaitFor keeps processing events until the condition holds or its timeout passes, which allows
// for the access key's animated press.
TEST_F(MainWindowTest, AccessKeysPressTheButtons) {
    // An access key presses its button visibly, so the click lands a moment later.
    type("10.0.0.255");
    press(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return find<QLineEdit>("txtDec")->text() == "167772415"; }));
    press(Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return findRuns == 1; }));
}

// With an empty field, calculate() only runs the find command: it shows no box and leaves the link
// hidden.
TEST_F(MainWindowTest, AnEmptyAddressRunsTheFindCommandAndNothingElse) {
    window.calculate();
    EXPECT_EQ(findRuns, 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(find<QLabel>("lblLink")->isHidden());
}

// Four inputs each show one box: two dots, an empty part, an out-of-range value, and non-numeric
// text. The first, valid calculation shows none, so four boxes are expected in all.
TEST_F(MainWindowTest, RejectionsAndErrorsShowTheirBoxes) {
    calculateAddress("192.168.1.1");
    calculateAddress("1.2");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], (Shown{"La IP está mal digitada.", kRejectionBox, shown::kRejectionTitle}));
    EXPECT_EQ(window.addressField()->selectedText(), "1.2");
    // The caption line stays shown above an empty link.
    EXPECT_FALSE(find<QLabel>("lblVisita")->isHidden());
    EXPECT_EQ(find<QLabel>("lblLink")->text(), "");
    EXPECT_EQ(find<QLineEdit>("txtDec")->text(), "");

    calculateAddress("1..2.3");
    EXPECT_EQ(boxes.shown.back(),
              (Shown{"No pusiste nada al lado del punto (.)", kRejectionBox, shown::kRejectionTitle}));
    // A value out of range survives the Change check only when the erase goes
    // elsewhere, as when the find command writes it while a button has the focus.
    find<QPushButton>("cmdBuscar")->setFocus();
    calculateAddress("256.1.1.1");
    EXPECT_EQ(boxes.shown.back(),
              (Shown{"Has digitado un valor incorrecto para una IP", kRejectionBox, shown::kRejectionTitle}));
    EXPECT_EQ(window.addressField()->selectedText(), "256.1.1.1");

    // Pasted text that is not a number passes the Change check untouched and
    // ends in the error box, with nothing selected and the outputs empty.
    window.addressField()->deselect();
    calculateAddress("1.2.3.4a");
    EXPECT_EQ(addressText(), "1.2.3.4a");
    EXPECT_EQ(boxes.shown.back(),
              (Shown{"Descripción: No coinciden los tipos", {platform::MessageIcon::Critical}, "Error # 13"}));
    EXPECT_FALSE(window.addressField()->hasSelectedText());
    EXPECT_EQ(find<QLineEdit>("txtHex")->text(), "");
    EXPECT_EQ(boxes.shown.size(), 4u);
}

// Five parts are still turned into a link. Comparing twice the x plus the width compares the two
// centres, allowing 1 pixel for rounding.
TEST_F(MainWindowTest, TheLinkIsCentredUnderItsCaptionAndOpensTheLinkPage) {
    calculateAddress("1.2.3.4.5");
    const QLabel* link = find<QLabel>("lblLink");
    const QLabel* line = find<QLabel>("lblVisita");
    EXPECT_NEAR(link->x() * 2 + link->width(), line->x() * 2 + line->width(), 1);
    EXPECT_GE(link->width(), link->fontMetrics().horizontalAdvance(link->text()));

    QTest::mouseClick(find<QLabel>("lblLink"), Qt::LeftButton);
    EXPECT_EQ(
        shell.opened,
        (std::vector<std::string>{"http://www.miravel.net/ip/Enlace.php?Visita=http://0x01.0x02.0x03.0x04.0x05"}));
}

// With the focus elsewhere, the Change rules leave the out-of-range text exactly as it was
// written.
TEST_F(MainWindowTest, TheEraseReachesTheFieldOnlyWhileItHasTheFocus) {
    find<QPushButton>("cmdBuscar")->setFocus();
    settle();
    window.addressField()->setText(QStringLiteral("256.1.1.1"));  // as the find command writes it
    settle();
    EXPECT_EQ(addressText(), "256.1.1.1");
}

// The fixed seed makes every run paste the same 300 strings of 0 to 15 characters. The alphabet
// repeats the dot to make dots more frequent, and it includes a character that needs a UTF-16
// surrogate pair.
TEST_F(MainWindowTest, AnyPastedTextEndsInAnAnswer) {
    std::mt19937 random(2026);
    const std::u32string alphabet = U"0123456789....  -+xe,\t\u00f1\u0663\U0001F600";
    for (int round = 0; round < 300; ++round) {
        std::u32string text;
        const int length = static_cast<int>(random() % 16);
        for (int index = 0; index < length; ++index) text += alphabet[random() % alphabet.size()];
        window.addressField()->clear();
        QApplication::clipboard()->setText(QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())));
        // Clearing and then pasting through the field runs the Change rules, as the menu paste
        // does.
        window.addressField()->paste();
        settle();
        const std::size_t boxesBefore = boxes.shown.size();
        window.calculate();
        // An answer is a new box, a decimal result, or an empty field (which runs the find command
        // instead).
        const bool answered = boxes.shown.size() == boxesBefore + 1 || !find<QLineEdit>("txtDec")->text().isEmpty() ||
                              window.addressField()->text().isEmpty();
        EXPECT_TRUE(answered) << window.addressField()->text().toStdString();
    }
}

// twipsRect converts the designed twips rectangles to pixels. Each row checks one control's
// geometry and its tooltip, where an empty tip means no tooltip at all.
TEST_F(MainWindowTest, ControlsAreLaidOutAsDesigned) {
    using platform::twipsRect;
    struct Row {
        QWidget* control;
        QRect geometry;
        const char* tip;
    };
    const std::vector<Row> rows = {
        {window.addressField(), twipsRect(720, 240, 2535, 375), shown::kAddressTip},
        {find<QPushButton>("cmdBuscar"), twipsRect(3360, 240, 1215, 375), ""},
        {window.hostNameField(), twipsRect(1080, 720, 3495, 375), shown::kHostNameTip},
        {find<QLineEdit>("txtDec"), twipsRect(1935, 360, 2535, 375), shown::kDecimalTip},
        {find<QLineEdit>("txtHex"), twipsRect(1935, 960, 2535, 375), shown::kHexTip},
        {find<QPushButton>("cmdCalcular"), twipsRect(1988, 2280, 1215, 495), ""},
        {find<QFrame>("FraPrinc"), twipsRect(120, 120, 4935, 1335), shown::kClearTip},
        {find<QLabel>("lblIp"), twipsRect(120, 240, 495, 255), ""},
        {find<QFrame>("FraSeg"), twipsRect(120, 1560, 4935, 2895), shown::kClearTip},
        {find<QLabel>("lblVisita"), twipsRect(668, 1560, 3855, 255), ""},
        {find<QLabel>("lblHex"), twipsRect(495, 960, 1335, 255), ""},
        {find<QLabel>("lblIpDec"), twipsRect(615, 360, 1215, 255), ""},
        {find<QLabel>("lblHost"), twipsRect(120, 720, 855, 255), ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.control->geometry(), row.geometry) << row.tip;
        EXPECT_EQ(row.control->toolTip().toStdString(), row.tip);
    }
    EXPECT_EQ(window.size(), twipsRect(0, 0, 5190, 4635).size());
    EXPECT_EQ(window.windowTitle(), "Miravel");
    // Only the about link's position is fixed, so a zero-size rectangle supplies its top-left
    // corner.
    EXPECT_EQ(find<QLabel>("lblAcerca")->pos(), twipsRect(0, 4440, 0, 0).topLeft());
    EXPECT_EQ(find<QLabel>("lblAcerca")->text(), qs(shown::kAboutLink));
    EXPECT_TRUE(find<QLabel>("lblAcerca")->font().underline());
    EXPECT_EQ(find<QPushButton>("cmdBuscar")->text(), qs(shown::kFindButton));
    EXPECT_EQ(find<QPushButton>("cmdCalcular")->text(), qs(shown::kCalculateButton));
    EXPECT_TRUE(find<QPushButton>("cmdCalcular")->isDefault());
    EXPECT_EQ(window.addressField()->maxLength(), 15);
    EXPECT_EQ(window.hostNameField()->text(), QString::fromUtf8(kHostNamePrompt));
    for (const char* name : {"txtIp", "txtHostName", "txtDec", "txtHex"}) {
        const QLineEdit* field = find<QLineEdit>(name);
        EXPECT_EQ(field->palette().color(QPalette::Base), QColor(255, 255, 225));
        EXPECT_TRUE(field->font().bold());
        // Every field except the address field must be read-only.
        EXPECT_EQ(field->isReadOnly(), field != window.addressField());
    }
    for (QLabel* link : {find<QLabel>("lblLink"), find<QLabel>("lblAcerca")}) {
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
    EXPECT_EQ(find<QFrame>("FraSeg")->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(find<QLabel>("lblVisita")->isHidden());
    EXPECT_TRUE(find<QLabel>("lblLink")->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), window.addressField());
}

}  // namespace
}  // namespace miravel::calculator
