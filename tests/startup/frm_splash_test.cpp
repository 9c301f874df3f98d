/*
 * Tests the splash the program starts with: a frameless, top-most, splash-type window showing a
 * colour-keyed picture. It is ended once, by its three-second timer or by a character key, which
 * hands over to the main window and deletes the splash. The fixture counts hand-overs through the
 * constructor's callback and reaches the timer and the picture through the trmIntro and Image1
 * accessors. SetTopMost is checked to act only on exact words.
 */
#include "startup/frm_splash.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "calculator/frm_main.h"
#include "startup/mod_intro.h"

namespace miravel::startup {
namespace {

// Flushes deferred deletions, then processes whatever those deletions post.
void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override {
        // The hand-over only bumps a counter here, so no real main window is made.
        splash = new frmSplash([this] { ++mainWindowsShown; });
        splash->show();
        splash->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
    }
    void TearDown() override {
        // The QPointer is null when a test has already let the splash delete itself.
        if (splash) splash->close();
        runDeferredDeletes();
    }
    // Emits the timer's timeout signal at once instead of waiting three seconds.
    void fireTimer() { QMetaObject::invokeMethod(splash->trmIntro(), "timeout"); }

    QPointer<frmSplash> splash;
    int mainWindowsShown = 0;
};

TEST_F(Splash, IsABorderlessTopmostMagentaPicture) {
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->windowType(), Qt::SplashScreen);  // no taskbar entry
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(splash->size(), QSize(480, 380));
    EXPECT_EQ(splash->palette().color(QPalette::Window), QColor(255, 0, 255));
    // The picture sits two pixels above the top edge, so rows 378 and 379 and the strip right of x
    // 475 are bare and must be cut from the shape.
    EXPECT_EQ(splash->Image1()->geometry(), QRect(0, -2, 475, 380));
    EXPECT_EQ(splash->Image1()->pixmap().size(), QSize(475, 380));
    // The colour key cuts the bare strips and the picture's transparent pixels.
    const QRegion shape = splash->mask();
    EXPECT_FALSE(shape.isEmpty());
    EXPECT_FALSE(shape.contains(QPoint(477, 100)));
    EXPECT_FALSE(shape.contains(QPoint(100, 379)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
}

// After the first hand-over the top-most flag is dropped, and further keys do nothing.
TEST_F(Splash, TheTimerShowsTheMainWindowOnceAndTheKeyNeverFollows) {
    EXPECT_EQ(splash->trmIntro()->interval(), 3000);
    EXPECT_TRUE(splash->trmIntro()->isActive());
    fireTimer();
    EXPECT_EQ(mainWindowsShown, 1);
    EXPECT_FALSE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTest::keyClick(splash, 'a');
    EXPECT_EQ(mainWindowsShown, 1);
    runDeferredDeletes();
    EXPECT_TRUE(splash.isNull());
}

TEST_F(Splash, ACharacterKeyShowsTheMainWindowOnceAndTheTimerNeverFollows) {
    // Modifier, arrow and function keys and a mouse click are not characters, so none of them ends
    // the splash.
    for (const Qt::Key inert : {Qt::Key_Shift, Qt::Key_Left, Qt::Key_F1}) QTest::keyClick(splash, inert);
    QTest::mouseClick(splash, Qt::LeftButton);
    EXPECT_EQ(mainWindowsShown, 0);

    QTest::keyClick(splash, Qt::Key_Escape);
    EXPECT_EQ(mainWindowsShown, 1);
    EXPECT_FALSE(splash->trmIntro()->isActive());
    fireTimer();
    EXPECT_EQ(mainWindowsShown, 1);
    runDeferredDeletes();
    EXPECT_TRUE(splash.isNull());
}

// With no callback the splash shows the real main window, which must delete itself on close.
TEST(SplashHandOver, ShowsTheRealMainWindow) {
    QPointer<frmSplash> splash = new frmSplash;
    splash->show();
    QTest::keyClick(splash, ' ');
    runDeferredDeletes();
    EXPECT_TRUE(splash.isNull());
    calculator::frmMain* main = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<calculator::frmMain*>(window); candidate && candidate->isVisible()) main = candidate;
    }
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->testAttribute(Qt::WA_DeleteOnClose));
    main->close();
    runDeferredDeletes();
}

// The words are matched exactly, case and trailing space included. Anything else leaves the flag
// as it is.
TEST(SetTopMost, OnlyTheExactWordsAct) {
    QWidget window;
    SetTopMost("enabled", &window);
    SetTopMost("Enabled ", &window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    SetTopMost("Enabled", &window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    SetTopMost("DISABLED", &window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    SetTopMost("Disabled", &window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
}  // namespace miravel::startup
