/*
 * Checks ClickableLabel's keyboard, mouse and accessibility behaviour, the focus ring, spoken
 * announcements and the Spanish Qt button texts in a window that is really shown. The Window
 * fixture lays a field, the link and a button out in that order, so Tab goes field, link, button;
 * it counts the link's clicks and puts the focus on the field. Tests send key and mouse events
 * through QTest, query the accessibility interfaces and read pixels from a grab of the window.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/announcement.h"
#include "platform/clickable_label.h"
#include "platform/focus_ring.h"
#include "platform/toolkit_translation.h"
#include "support/announcement_recorder.h"

namespace miravel::platform {
namespace {

// A window with a field, a link and a button, the link between the two.
class Window : public ::testing::Test {
protected:
    // Margins and spacing of 12 pixels leave room beside each control for the band that
    // `pixelBeside` reads.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->setSpacing(12);
        layout->setContentsMargins(12, 12, 12, 12);
        for (QWidget* control :
             {static_cast<QWidget*>(field), static_cast<QWidget*>(link), static_cast<QWidget*>(button)}) {
            layout->addWidget(control);
        }
        link->setObjectName(QStringLiteral("link"));
        // Every `clicked` signal adds one to `clicks`; tests reset it before counting.
        QObject::connect(link, &ClickableLabel::clicked, [this] { ++clicks; });
        window.show();
        window.activateWindow();
        // Focus and key events only reach widgets of an active window, so the test stops here if
        // activation never happens.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }

    // `window` must be declared before the widgets: members are built in declaration order, and
    // each widget takes `window` as parent, which deletes them with it.
    QWidget window;
    QLineEdit* field = new QLineEdit(QStringLiteral("texto"), &window);
    ClickableLabel* link = new ClickableLabel(QStringLiteral("Acerca"), &window);
    QPushButton* button = new QPushButton(QStringLiteral("Botón"), &window);
    int clicks = 0;
};

TEST_F(Window, ALinkIsReachedByTabButNotFocusedByTheMouse) {
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), link);
    QTest::keyClick(link, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);

    // A mouse click must fire the link but leave the focus where Tab had put it, on the button.
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), button);
}

TEST_F(Window, EnterAndSpaceOnAFocusedLinkActAsAClickAndOtherKeysDoNot) {
    link->setFocus(Qt::TabFocusReason);
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    };
    // Return, keypad Enter and a plain Space each click once; a letter, Ctrl+Return and Alt+Space
    // do not click.
    for (const Row row : {Row{Qt::Key_Return, Qt::NoModifier, 1}, Row{Qt::Key_Enter, Qt::KeypadModifier, 1},
                          Row{Qt::Key_Space, Qt::NoModifier, 1}, Row{Qt::Key_A, Qt::NoModifier, 0},
                          Row{Qt::Key_Return, Qt::ControlModifier, 0}, Row{Qt::Key_Space, Qt::AltModifier, 0}}) {
        clicks = 0;
        QTest::keyClick(link, row.key, row.modifiers);
        EXPECT_EQ(clicks, row.clicks) << row.key << " " << row.modifiers;
    }
    // A held key clicks once, not once per repeat.
    clicks = 0;
    // The final `true` marks the event as an auto-repeat, so a lone repeated press must not click.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(link, &repeat);
    EXPECT_EQ(clicks, 0);
}

TEST_F(Window, ALinkIsAPressableLinkNamedByItsTextOrItsAccessibleName) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(accessible, nullptr);
    // The link must report the Link role and be focusable. Its name comes from its text until an
    // accessible name is set, after which that name wins.
    EXPECT_EQ(accessible->role(), QAccessible::Link);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Acerca");
    EXPECT_TRUE(accessible->state().focusable);
    link->setAccessibleName(QStringLiteral("Correo"));
    EXPECT_EQ(accessible->text(QAccessible::Name), "Correo");

    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The press action must be offered, and performing it counts as one click, like a real click.
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
}

// The ring's pixels: the band just outside the control.
QColor pixelBeside(QWidget& window, QWidget* control) {
    // The whole window is grabbed, and the point taken is one pixel left of the control, at half
    // its height, in window coordinates.
    const QImage shot = window.grab().toImage();
    const QPoint left = control->mapTo(&window, QPoint(-1, control->height() / 2));
    return shot.pixelColor(left);
}

TEST_F(Window, TheFocusedControlHasADarkRingThatMovesWithTheFocus) {
    // The colour beside the link is taken before the ring exists, to compare with once the focus
    // has left it.
    const QColor around = pixelBeside(window, link);
    showFocusRing(&window);
    QCoreApplication::processEvents();

    for (QWidget* control :
         {static_cast<QWidget*>(field), static_cast<QWidget*>(link), static_cast<QWidget*>(button)}) {
        // The focus moves to each control in turn, and events are processed so the ring repaints
        // before the pixel is read.
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(pixelBeside(window, control), QColor(Qt::black)) << control->metaObject()->className();
    }
    // Off the link again, its surroundings are as before.
    EXPECT_EQ(pixelBeside(window, link), around);
}

TEST_F(Window, AnnouncementsReachAssistiveTechnologyAndShowNothing) {
    testing::AnnouncementRecorder recorder;
    field->setAccessibleName(QStringLiteral("IP DEC"));
    // `announceValues` speaks the field's accessible name and its text, giving "IP DEC: texto";
    // the free announcement follows on the next line.
    announceValues(&window, {field});
    announce(&window, QStringLiteral("Copiado al portapapeles"));
    EXPECT_EQ(recorder.heardLines(), "IP DEC: texto\nCopiado al portapapeles");

    auto* announcer = window.findChild<QWidget*>(QString::fromLatin1(kAnnouncerName));
    ASSERT_NE(announcer, nullptr);
    // Two announcements must still leave exactly one announcer widget.
    EXPECT_EQ(window.findChildren<QWidget*>(QString::fromLatin1(kAnnouncerName)).size(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->role(), QAccessible::Notification);
    // The announcer must take no focus and no mouse events and cover at most one pixel, and the
    // focus must stay on the field.
    EXPECT_EQ(announcer->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(announcer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LE(announcer->width() * announcer->height(), 1);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST(ToolkitTexts, TheMessageBoxButtonReadsAceptar) {
    ASSERT_TRUE(loadSpanishToolkitTexts()) << "Qt's Spanish translation (qt6-translations-l10n) is missing";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok);
    QString caption = box.button(QMessageBox::Ok)->text();
    // `&` marks a keyboard shortcut in a button caption, so it is removed before comparing.
    EXPECT_EQ(caption.remove(QLatin1Char('&')), "Aceptar");
}

}  // namespace
}  // namespace miravel::platform
