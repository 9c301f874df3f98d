/*
 * Drives the calculator's main window as a user would: keys are clicked into the focused widget,
 * queued events are settled, and the fields, labels, focus and selection are then read back. The
 * fixture swaps the find command for a counter, and the recorders catch message boxes and shell
 * opens, so no real dialog or browser appears. Tests cover the typing rules in the live field,
 * Escape, Enter, Tab order and access keys, the boxes each outcome shows, the centred link, random
 * pastes and the designed layout.
 */
#include "calculator/frm_main.h"

#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/clickable_label.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include "platform/window_services.h"
#include "support/message_box_recorder.h"
#include "support/shell_open_recorder.h"

namespace miravel::calculator {
namespace {

using Shown = testing::MessageBoxRecorder::Shown;

// Lets queued events run, among them the Backspace that the Change check sends
// and the second Change that it causes.
void settle() {
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
}

// Boxes and shell are declared before the window, so both are constructed before it and destroyed
// after it.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts find runs in place of the real find command, so tests can check exactly when it
        // would have run.
        window.setFindCommand([this] { ++findRuns; });
        window.show();
        window.activateWindow();
        // Key clicks need the window to be active, and an ASSERT here stops the test at once if
        // activation never happens.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.txtIp()->setFocus();
        settle();
    }

    // Types into the focused control one key at a time, as a user does.
    void type(const std::string& keys) {
        // Settling after every key lets each Change check, with its Backspace and the Change that
        // follows, finish before the next key arrives.
        for (const char key : keys) {
            QTest::keyClick(QApplication::focusWidget(), key);
            settle();
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
    }
    std::string addressText() const { return window.txtIp()->text().toStdString(); }
    void calculateAddress(const std::string& address) {
        window.txtIp()->setText(QString::fromStdString(address));
        // The Change check runs on the new text before the click, so a failing part may already be
        // erased by then.
        settle();
        window.cmdCalcular_Click();
    }

    testing::MessageBoxRecorder boxes;
    testing::ShellOpenRecorder shell;
    frmMain window;
    int findRuns = 0;
};

TEST_F(MainWindow, TypingAPartThatFailsErasesTheKeyJustTyped) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"256", "25"}, {"1234", "123"}, {"0000", "000"}, {"255.2556", "255.255"}, {"1..999", "1..99"},
    };
    for (const auto& [keys, left] : rows) {
        window.txtIp()->clear();
        type(keys);
        EXPECT_EQ(addressText(), left) << "typed " << keys;
    }
}

TEST_F(MainWindow, TheEraseRemovesTheCharacterBeforeTheCaret) {
    type("255");
    // With the caret after "25", typing 9 makes "2595", which fails; the Backspace removes the 9
    // and leaves the caret at 2.
    window.txtIp()->setCursorPosition(2);  // between the two fives
    type("9");
    EXPECT_EQ(addressText(), "255");
    EXPECT_EQ(window.txtIp()->cursorPosition(), 2);
}

TEST_F(MainWindow, AFourthDotIsRefused) {
    type("1.2.3");
    type(".");
    EXPECT_EQ(addressText(), "1.2.3.");
    type(".");
    EXPECT_EQ(addressText(), "1.2.3.");
    window.txtIp()->clear();
    type("..");
    EXPECT_EQ(addressText(), "..");  // empty parts wait for the calculate command
}

TEST_F(MainWindow, OnlyDigitsDotsAndBackspaceReachTheField) {
    type("1");
    type("aZ -,+");
    // Ctrl+C, V, X and Z arrive as control codes that the key filter swallows, so the clipboard
    // shortcuts change nothing, not even a paste of valid digits.
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_V, Qt::Key_X, Qt::Key_Z}) press(key, Qt::ControlModifier);
    EXPECT_EQ(addressText(), "1");
    QApplication::clipboard()->setText(QStringLiteral("99"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(addressText(), "1");
    press(Qt::Key_Backspace);
    EXPECT_EQ(addressText(), "");
}

TEST_F(MainWindow, EscapeInAnyControlClearsTheAddressAndTheResults) {
    // Each round first restores a full result and a host name, so every control is shown to clear
    // everything.
    for (QWidget* control : std::vector<QWidget*>{window.txtIp(), window.cmdBuscar(), window.txtHostName(),
                                                  window.txtDec(), window.txtHex(), window.cmdCalcular()}) {
        calculateAddress("192.168.1.1");
        window.txtHostName()->setText(QStringLiteral("equipo.example"));
        control->setFocus();
        press(Qt::Key_Escape);
        EXPECT_EQ(addressText(), "");
        EXPECT_EQ(window.txtHostName()->text(), QString::fromUtf8(kHostNamePrompt));
        EXPECT_EQ(window.txtDec()->text(), "");
        EXPECT_EQ(window.txtHex()->text(), "");
        EXPECT_TRUE(window.lblVisita()->isHidden());
        EXPECT_TRUE(window.lblLink()->isHidden());
    }
}

TEST_F(MainWindow, EmptyingTheFieldHidesTheLinkAndAnyChangeResetsTheHostName) {
    type("1.2.3.4");
    press(Qt::Key_Return);
    ASSERT_FALSE(window.lblLink()->isHidden());

    window.txtHostName()->setText(QStringLiteral("equipo.example"));
    // Moves the caret to the end without selecting, so the Backspace removes only the final 4.
    window.txtIp()->end(false);
    press(Qt::Key_Backspace);
    EXPECT_EQ(window.txtHostName()->text(), QString::fromUtf8(kHostNamePrompt));
    // A non-empty field keeps showing the last results while it is edited.
    EXPECT_FALSE(window.lblLink()->isHidden());
    EXPECT_EQ(window.txtDec()->text(), "16909060");

    window.txtIp()->selectAll();
    press(Qt::Key_Backspace);
    EXPECT_TRUE(window.lblVisita()->isHidden());
    EXPECT_TRUE(window.lblLink()->isHidden());
    EXPECT_EQ(window.txtDec()->text(), "");
    EXPECT_EQ(window.txtHex()->text(), "");
}

TEST_F(MainWindow, TabCyclesThroughTheSixControlsInOrder) {
    // Starting from the address field, six presses of Tab must visit the other five controls and
    // come back to it.
    const std::vector<QWidget*> order = {window.cmdBuscar(), window.txtHostName(), window.txtDec(),
                                         window.txtHex(),    window.cmdCalcular(), window.txtIp()};
    for (QWidget* expected : order) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
}

TEST_F(MainWindow, TabbingIntoAReadOnlyFieldSelectsItsTextAndTypingChangesNothing) {
    calculateAddress("10.0.0.255");
    // Tab focus selects the whole read-only text, and typing then leaves it unchanged.
    window.txtDec()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(window.txtDec()->selectedText(), "167772415");
    type("12");
    EXPECT_EQ(window.txtDec()->text(), "167772415");
}

TEST_F(MainWindow, RegainingTheFocusAfterAMenuOrAnotherWindowKeepsTheSelection) {
    type("10.0.0.1");
    // Selects "0.", the two characters from index 3, so the check sees whether a focus change
    // replaced the selection.
    window.txtIp()->setSelection(3, 2);
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent regained(QEvent::FocusIn, reason);
        QApplication::sendEvent(window.txtIp(), &regained);
        EXPECT_EQ(window.txtIp()->selectedText(), "0.");
    }
    // Focus gained by mouse selects the whole text.
    QFocusEvent mouse(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(window.txtIp(), &mouse);
    EXPECT_EQ(window.txtIp()->selectedText(), "10.0.0.1");
}

TEST_F(MainWindow, EnterCalculatesUnlessTheFindButtonHasTheFocus) {
    type("192.168.1.1");
    press(Qt::Key_Return);
    EXPECT_EQ(window.txtDec()->text(), "3232235777");
    EXPECT_EQ(window.txtHex()->text(), "C0A80101");
    EXPECT_EQ(window.lblLink()->text(), "http://0xC0.0xA8.0x01.0x01");
    EXPECT_FALSE(window.lblVisita()->isHidden());
    EXPECT_FALSE(window.lblLink()->isHidden());
    // After a calculation the address is selected, ready to be typed over.
    EXPECT_EQ(window.txtIp()->selectedText(), "192.168.1.1");
    EXPECT_EQ(findRuns, 0);

    // With the find button focused, Return presses that button instead of the default calculate
    // button.
    window.cmdBuscar()->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(findRuns, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindow, AccessKeysPressTheButtons) {
    // An access key presses its button visibly, so the click lands a moment later.
    type("10.0.0.255");
    press(Qt::Key_C, Qt::AltModifier);
    // Polls until the delayed click has filled the decimal field, rather than sleeping for a fixed
    // time.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.txtDec()->text() == "167772415"; }));
    press(Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return findRuns == 1; }));
}

TEST_F(MainWindow, AnEmptyAddressRunsTheFindCommandAndNothingElse) {
    window.cmdCalcular_Click();
    EXPECT_EQ(findRuns, 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(window.lblLink()->isHidden());
}

TEST_F(MainWindow, RejectionsAndErrorsShowTheirBoxes) {
    calculateAddress("192.168.1.1");
    calculateAddress("1.2");
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Each box is recorded as text, flags and caption; rejections share one set of flags and
    // caption, and the error box uses others.
    EXPECT_EQ(boxes.shown[0], (Shown{"La IP está mal digitada.", 0x100040, "Revise"}));
    EXPECT_EQ(window.txtIp()->selectedText(), "1.2");
    // The caption line stays shown above an empty link.
    EXPECT_FALSE(window.lblVisita()->isHidden());
    EXPECT_EQ(window.lblLink()->text(), "");
    EXPECT_EQ(window.txtDec()->text(), "");

    calculateAddress("1..2.3");
    EXPECT_EQ(boxes.shown.back(), (Shown{"No pusiste nada al lado del punto (.)", 0x100040, "Revise"}));
    // A value out of range survives the Change check only when the erase goes
    // elsewhere, as when the find command writes it while a button has the focus.
    window.cmdBuscar()->setFocus();
    calculateAddress("256.1.1.1");
    EXPECT_EQ(boxes.shown.back(), (Shown{"Has digitado un valor incorrecto para una IP", 0x100040, "Revise"}));
    // The value survives here only because the focused button took the Backspace the Change check
    // sent.
    EXPECT_EQ(window.txtIp()->selectedText(), "256.1.1.1");

    // Pasted text that is not a number passes the Change check untouched and
    // ends in the error box, with nothing selected and the outputs empty.
    window.txtIp()->deselect();
    calculateAddress("1.2.3.4a");
    EXPECT_EQ(addressText(), "1.2.3.4a");
    EXPECT_EQ(boxes.shown.back(), (Shown{"Descripción: No coinciden los tipos", 0x10, "Error # 13"}));
    EXPECT_FALSE(window.txtIp()->hasSelectedText());
    EXPECT_EQ(window.txtHex()->text(), "");
    // Four calls, four boxes: the first calculation succeeded, and the other four each showed
    // exactly one box.
    EXPECT_EQ(boxes.shown.size(), 4u);
}

TEST_F(MainWindow, TheLinkIsCentredUnderItsCaptionAndOpensTheLinkPage) {
    calculateAddress("1.2.3.4.5");
    // Doubled centres, that is left·2 + width, avoid halving an odd width, so the two can be
    // compared within one pixel.
    const int linkCentre2 = window.lblLink()->x() * 2 + window.lblLink()->width();
    const int lineCentre2 = window.lblVisita()->x() * 2 + window.lblVisita()->width();
    EXPECT_NEAR(linkCentre2, lineCentre2, 1);
    EXPECT_GE(window.lblLink()->width(), window.lblLink()->fontMetrics().horizontalAdvance(window.lblLink()->text()));

    QTest::mouseClick(window.lblLink(), Qt::LeftButton);
    // The click opens the link page with the shown link passed as its parameter.
    EXPECT_EQ(shell.opened, (std::vector<std::string>{
                                "http://www.miravel.net/ip/Enlace.php?Visita=http://0x01.0x02.0x03.0x04.0x05"}));
}

TEST_F(MainWindow, TheBackspaceGoesToWhateverHasTheFocus) {
    window.cmdBuscar()->setFocus();
    settle();
    // The text is set while the button has the focus, so the Backspace sent by the Change check
    // goes to the button.
    window.txtIp()->setText(QStringLiteral("256.1.1.1"));  // as the find command writes it
    settle();
    EXPECT_EQ(addressText(), "256.1.1.1");
}

TEST_F(MainWindow, AnyPastedTextEndsInAnAnswer) {
    // A fixed seed keeps the 300 random texts the same on every run.
    std::mt19937 random(2026);
    // The alphabet mixes dots, spaces, signs, letters, a tab, non-ASCII letters and digits, and a
    // character outside the 16-bit range.
    const std::u32string alphabet = U"0123456789....  -+xe,\t\u00f1\u0663\U0001F600";
    for (int round = 0; round < 300; ++round) {
        std::u32string text;
        const int length = static_cast<int>(random() % 16);
        for (int index = 0; index < length; ++index) text += alphabet[random() % alphabet.size()];
        window.txtIp()->clear();
        QApplication::clipboard()->setText(QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())));
        window.txtIp()->paste();
        settle();
        const std::size_t boxesBefore = boxes.shown.size();
        window.cmdCalcular_Click();
        // An answer is one new box, a filled decimal field, or an empty field, for which
        // calculation runs the find command.
        const bool answered = boxes.shown.size() == boxesBefore + 1 || !window.txtDec()->text().isEmpty() ||
                              window.txtIp()->text().isEmpty();
        EXPECT_TRUE(answered) << window.txtIp()->text().toStdString();
    }
}

TEST_F(MainWindow, ControlsAreLaidOutAsDesigned) {
    using platform::twipsRect;
    struct Row {
        QWidget* control;
        QRect geometry;
        const char* tip;
    };
    const std::vector<Row> rows = {
        {window.txtIp(), twipsRect(720, 240, 2535, 375), "Escriba IP"},
        {window.cmdBuscar(), twipsRect(3360, 240, 1215, 375), ""},
        {window.txtHostName(), twipsRect(1080, 720, 3495, 375), "Nombre Servidor"},
        {window.txtDec(), twipsRect(1935, 360, 2535, 375), "Valor Decimal"},
        {window.txtHex(), twipsRect(1935, 960, 2535, 375), "Valor Hexadecimal"},
        {window.cmdCalcular(), twipsRect(1988, 2280, 1215, 495), ""},
        {window.FraPrinc(), twipsRect(120, 120, 4935, 1335), "Escape para Limpiar"},
        {window.lblIp(), twipsRect(120, 240, 495, 255), ""},
        {window.FraSeg(), twipsRect(120, 1560, 4935, 2895), "Escape para Limpiar"},
        {window.lblVisita(), twipsRect(668, 1560, 3855, 255), ""},
        {window.lblHex(), twipsRect(495, 960, 1335, 255), ""},
        {window.lblIpDec(), twipsRect(615, 360, 1215, 255), ""},
        {window.lblHost(), twipsRect(120, 720, 855, 255), ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.control->geometry(), row.geometry) << row.tip;
        EXPECT_EQ(row.control->toolTip().toStdString(), row.tip);
    }
    EXPECT_EQ(window.size(), twipsRect(0, 0, 5190, 4635).size());
    EXPECT_EQ(window.windowTitle(), "Miravel");
    EXPECT_EQ(window.lblAcerca()->pos(), twipsRect(0, 4440, 0, 0).topLeft());
    EXPECT_EQ(window.lblAcerca()->text(), "Acerca");
    EXPECT_TRUE(window.lblAcerca()->font().underline());
    EXPECT_EQ(window.cmdBuscar()->text(), "&Buscar mi IP");
    EXPECT_EQ(window.cmdCalcular()->text(), "&Calcular Valores");
    EXPECT_TRUE(window.cmdCalcular()->isDefault());
    EXPECT_EQ(window.txtIp()->maxLength(), 15);
    EXPECT_EQ(window.txtHostName()->text(), QString::fromUtf8(kHostNamePrompt));
    for (QLineEdit* field : {window.txtIp(), window.txtHostName(), window.txtDec(), window.txtHex()}) {
        EXPECT_EQ(field->palette().color(QPalette::Base), QColor(255, 255, 225));
        EXPECT_TRUE(field->font().bold());
        // Only the address field accepts typing; the other three fields show results only.
        EXPECT_EQ(field->isReadOnly(), field != window.txtIp());
    }
    for (QLabel* link : {static_cast<QLabel*>(window.lblLink()), static_cast<QLabel*>(window.lblAcerca())}) {
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
    EXPECT_EQ(window.FraSeg()->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(window.lblVisita()->isHidden());
    EXPECT_TRUE(window.lblLink()->isHidden());
    // SetUp gave the address field the focus, and laying out the window must not move it.
    EXPECT_EQ(QApplication::focusWidget(), window.txtIp());
}

}  // namespace
}  // namespace miravel::calculator
