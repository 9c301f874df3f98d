/*
 * Tests SplashWindow, reaching its timer and picture by object name, in three setups: the
 * offscreen shape mask, a forced alpha form, and a compositor that places windows itself. In that
 * last setup the splash becomes a maximised see-through canvas with the picture centred in a
 * child. The derived fixtures fix the platform answers before the base SetUp builds the splash,
 * and undo them after it closes, so the splash is built under them. The last test runs the real
 * event loop to check that the program goes on when the splash closes and ends when the main
 * window closes.
 */
#include "startup/splash_window.h"

#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "about/music_control.h"
#include "calculator/main_window.h"
#include "platform/display_compositor.h"
#include "platform/message_box.h"
#include "platform/picture_box.h"
#include "platform/shell_open.h"
#include "platform/system_about_box.h"
#include "platform/window_services.h"
#include "startup/program_windows.h"
#include "support/see_through_check.h"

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
        splash = new SplashWindow([this] { ++mainWindowsShown; });
        splash->show();
        splash->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
    }
    void TearDown() override {
        if (splash) splash->close();
        runDeferredDeletes();
    }
    // A null result means no child timer carries that object name.
    QTimer* introTimer() const { return splash->findChild<QTimer*>(QStringLiteral("trmIntro")); }
    platform::PictureBox* pictureBox() const {
        return splash->findChild<platform::PictureBox*>(QStringLiteral("Image1"));
    }
    // Four rounds let shows, resizes and repaints, each of which may post more events, run out
    // before shape and pixel checks.
    void settle() {
        for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
    }
    void fireTimer() { QMetaObject::invokeMethod(introTimer(), "timeout"); }

    QPointer<SplashWindow> splash;
    int mainWindowsShown = 0;
};

TEST_F(Splash, IsABorderlessTopmostMagentaPicture) {
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->windowType(), Qt::SplashScreen);  // no taskbar entry
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(splash->size(), QSize(480, 380));
    // The back colour is the colour key's magenta.
    EXPECT_EQ(platform::colourKeyRendering(splash).pixelColor(477, 100), QColor(255, 0, 255));
    EXPECT_EQ(pictureBox()->geometry(), QRect(0, -2, 475, 380));
    EXPECT_EQ(pictureBox()->picture().size(), QSize(475, 380));
    // The colour key cuts the bare strips and the picture's transparent pixels.
    const QRegion shape = splash->mask();
    EXPECT_FALSE(shape.isEmpty());
    EXPECT_FALSE(shape.contains(QPoint(477, 100)));
    EXPECT_FALSE(shape.contains(QPoint(100, 379)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
}

// Also run at the scale factors of high-dpi screens (see CMakeLists.txt).
TEST_F(Splash, ShowsNoPinkFringeAtAnyScaleFactor) {
    // The mask must equal the region cut from the key rendering, at whatever scale factor the run
    // uses.
    settle();
    EXPECT_EQ(splash->mask(), platform::colourKeyRegion(platform::colourKeyRendering(splash)));
    const std::vector<QPoint> pink = testing::nearMagentaPixelsShown(*splash);
    // Google Test evaluates the streamed message only when the check fails, so front() is reached
    // only when there is at least one pink pixel.
    EXPECT_TRUE(pink.empty()) << pink.size() << " pink pixels, the first at " << pink.front().x() << ","
                              << pink.front().y();
    // On a scaled screen the picture is drawn from its 2x version, not blown up.
    const qreal ratio = splash->devicePixelRatioF();
    // At ratio 2 this asks for at least 950 device pixels, the width of the doubled picture.
    EXPECT_GE(pictureBox()->picture().pixmap(ratio).width(), static_cast<int>(475 * ratio));
}

// Where a compositor draws the screen.
class SplashWithAlpha : public Splash {
protected:
    void SetUp() override {
        // The means are fixed before the base SetUp, so the splash is built in the alpha form.
        platform::fixSeeThroughMeans(platform::SeeThroughMeans::Alpha);
        Splash::SetUp();
    }
    void TearDown() override {
        Splash::TearDown();
        // The override is reset only after the base TearDown has closed the splash.
        platform::fixSeeThroughMeans(std::nullopt);
    }
};

// Also run at the scale factors of high-dpi screens (see CMakeLists.txt).
TEST_F(SplashWithAlpha, ClearsItsSeeThroughPartsToAlphaZeroAtAnyScaleFactor) {
    settle();
    EXPECT_EQ(platform::colourKeyMeans(splash), platform::SeeThroughMeans::Alpha);
    const QRegion opaque = platform::colourKeyRegion(platform::colourKeyRendering(splash));
    EXPECT_FALSE(opaque.contains(QPoint(477, 100)));
    EXPECT_FALSE(opaque.contains(QPoint(0, 0)));
    EXPECT_TRUE(opaque.contains(QPoint(240, 190)));
    // At scale factors other than one, edge pixels may fall just off the logical shape.
    // scaledEdgeAllowance bounds how many may do so.
    EXPECT_LE(testing::pixelsOffTheShape(*splash, opaque), testing::scaledEdgeAllowance(*splash, opaque));
    const std::vector<QPoint> pink = testing::nearMagentaPixelsShown(*splash);
    EXPECT_TRUE(pink.empty()) << pink.size() << " pink pixels";
    // In the alpha form the mask only takes clicks, widened to whole input cells.
    EXPECT_EQ(splash->mask(), platform::coarseInputRegion(opaque)) << "clicks land on whole cells";
}

// Where the compositor places every window (Wayland): a maximised canvas.
class SplashPlacedByTheCompositor : public Splash {
protected:
    void SetUp() override {
        // Both answers are fixed before the splash exists: the compositor places windows, and
        // see-through is drawn with alpha.
        platform::fixWindowsPlaceThemselves(false);
        platform::fixSeeThroughMeans(platform::SeeThroughMeans::Alpha);
        Splash::SetUp();
    }
    void TearDown() override {
        Splash::TearDown();
        platform::fixSeeThroughMeans(std::nullopt);
        // Undone in the reverse order of SetUp.
        platform::fixWindowsPlaceThemselves(std::nullopt);
    }
    // The rectangle of the child named splashPicture in splash coordinates. If there is no such
    // child it is an empty rectangle, which then fails the size check.
    QRect pictureArea() const {
        const auto* area = splash->findChild<QWidget*>(QStringLiteral("splashPicture"));
        return area ? QRect(area->mapTo(splash, QPoint()), area->size()) : QRect();
    }
    void expectCentred(const QRect& picture) const {
        const QPoint off = picture.center() - splash->rect().center();
        // One pixel off is allowed on each axis, since an odd difference between sizes cannot be
        // halved exactly.
        EXPECT_LE(std::abs(off.x()), 1) << "off the middle by " << off.x() << "," << off.y();
        EXPECT_LE(std::abs(off.y()), 1) << "off the middle by " << off.x() << "," << off.y();
    }
};

// Also run at the scale factors of high-dpi screens (see CMakeLists.txt).
TEST_F(SplashPlacedByTheCompositor, FillsTheWorkAreaSeeThroughWithThePictureInTheMiddleAtAnyScaleFactor) {
    settle();
    // The splash fills its screen's work area as a maximised window.
    EXPECT_TRUE(splash->isMaximized());
    const QRect workArea = splash->screen()->availableGeometry();
    EXPECT_EQ(splash->size(), workArea.size());
    const QRect picture = pictureArea();
    EXPECT_EQ(picture.size(), QSize(480, 380));
    expectCentred(picture);
    // Within the picture area the picture box keeps the same (0, -2) offset it has in the plain
    // window.
    EXPECT_EQ(pictureBox()->geometry(), QRect(0, -2, 475, 380)) << "placed in the picture as on X11";

    // See-through outside the picture, and the picture's own holes too.
    const QRegion opaque = platform::colourKeyRegion(platform::colourKeyRendering(splash));
    // Everything opaque lies inside the picture area, and the picture's top-left corner, bare in
    // the picture, stays see-through.
    EXPECT_TRUE(picture.contains(opaque.boundingRect()));
    EXPECT_TRUE(opaque.contains(picture.center()));
    EXPECT_FALSE(opaque.contains(picture.topLeft()));
    EXPECT_LE(testing::pixelsOffTheShape(*splash, opaque), testing::scaledEdgeAllowance(*splash, opaque));
    const std::vector<QPoint> pink = testing::nearMagentaPixelsShown(*splash);
    EXPECT_TRUE(pink.empty()) << pink.size() << " pink pixels";
    // Clicks land on the picture's rectangle alone, and it stays so while
    // the splash repaints.
    EXPECT_EQ(splash->mask(), QRegion(picture));
    // A repaint must not swap the picture-rectangle mask for the coarse cells the alpha form uses
    // elsewhere.
    splash->update();
    settle();
    EXPECT_EQ(splash->mask(), QRegion(picture));

    // A key still reaches the splash through the full-screen canvas and hands over once.
    QTest::keyClick(splash, 'x');
    EXPECT_EQ(mainWindowsShown, 1);
}

TEST_F(SplashPlacedByTheCompositor, KeepsThePictureInTheMiddleOfAnotherWorkAreaAndClicksFollowIt) {
    settle();
    // A compositor whose work area is smaller than the screen (a panel).
    splash->resize(splash->width() - 100, splash->height() - 60);
    settle();
    const QRect picture = pictureArea();
    expectCentred(picture);
    EXPECT_EQ(splash->mask(), QRegion(picture));
}

TEST_F(Splash, LeavesTheKeyboardToOtherProgramsAndClosesOnAKeyWhileFocused) {
    // No keyboard grab is held, yet the splash has focus, so a key sent to the focused widget
    // still ends it.
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), splash.data());
    QTest::keyClick(QApplication::focusWidget(), 'x');
    EXPECT_EQ(mainWindowsShown, 1);
}

TEST_F(Splash, TheTimerShowsTheMainWindowOnceAndTheKeyNeverFollows) {
    EXPECT_EQ(introTimer()->interval(), 3000);
    EXPECT_TRUE(introTimer()->isActive());
    fireTimer();
    EXPECT_EQ(mainWindowsShown, 1);
    EXPECT_FALSE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTest::keyClick(splash, 'a');
    EXPECT_EQ(mainWindowsShown, 1);
    runDeferredDeletes();
    EXPECT_TRUE(splash.isNull());
}

TEST_F(Splash, ACharacterKeyShowsTheMainWindowOnceAndTheTimerNeverFollows) {
    for (const Qt::Key inert : {Qt::Key_Shift, Qt::Key_Left, Qt::Key_F1}) QTest::keyClick(splash, inert);
    QTest::mouseClick(splash, Qt::LeftButton);
    EXPECT_EQ(mainWindowsShown, 0);

    QTest::keyClick(splash, Qt::Key_Escape);
    EXPECT_EQ(mainWindowsShown, 1);
    EXPECT_FALSE(introTimer()->isActive());
    fireTimer();
    EXPECT_EQ(mainWindowsShown, 1);
    runDeferredDeletes();
    EXPECT_TRUE(splash.isNull());
}

// Returns the first visible MainWindow among the top-level widgets, or nullptr when none is shown.
calculator::MainWindow* visibleMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<calculator::MainWindow*>(window); main && main->isVisible()) return main;
    }
    return nullptr;
}

// Runs the real event loop: the program must go on when the splash closes and
// end when the main window closes.
TEST(SplashHandOver, ShowsTheRealMainWindowWhoseClosingEndsTheProgram) {
    // The program's own services, as main() makes them.
    platform::QtMessageBoxes messageBoxes;
    platform::DesktopShellOpener shell;
    platform::QtSystemAboutBox systemAboutBox;
    about::PlayerMusicControl music;
    const WindowServices services{messageBoxes, shell, systemAboutBox, music};
    // Here the hand-over builds the real main window from services instead of counting.
    QPointer<SplashWindow> splash = new SplashWindow([&services] { showMainWindow(services); });
    splash->show();
    bool mainWindowShown = false;
    bool mainWindowClosed = false;
    QString aboutOpened;
    bool endedByGuard = false;
    // Zero-delay timers run only once exec is running. The outer one sends the key that ends the
    // splash. The nested one runs on a later pass, when the main window is expected to be shown.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(splash, ' ');
        QTimer::singleShot(0, [&] {
            calculator::MainWindow* main = visibleMainWindow();
            mainWindowShown = main && main->testAttribute(Qt::WA_DeleteOnClose);
            if (!main) return;
            // "Acerca" opens the about window over it; the main window closes
            // with it open.
            QTest::mouseClick(main->findChild<QWidget*>(QStringLiteral("lblAcerca")), Qt::LeftButton);
            // The about window counts only as a visible child dialog named frmAbout.
            if (auto* about = main->findChild<QDialog*>(QStringLiteral("frmAbout")); about && about->isVisible()) {
                aboutOpened = about->objectName();
            }
            // The main window is closed with the about window still open, and the close must still
            // succeed.
            mainWindowClosed = main->close();
        });
    });
    QTimer guard;  // only keeps a broken build from hanging the test run
    guard.setSingleShot(true);
    // Quitting from the guard lets the checks below fail instead of hanging, and endedByGuard
    // tells that case apart.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        endedByGuard = true;
        QCoreApplication::quit();
    });
    guard.start(20000);
    // Returns when the application quits. By default Qt quits once the last visible window closes,
    // which here must be the main window.
    QApplication::exec();
    // Deletions queued during the loop are flushed, so the splash's QPointer can be checked.
    runDeferredDeletes();

    EXPECT_TRUE(splash.isNull());
    EXPECT_TRUE(mainWindowShown);
    EXPECT_TRUE(mainWindowClosed);
    EXPECT_EQ(aboutOpened, "frmAbout");
    EXPECT_FALSE(endedByGuard);
    // No main window may still be visible once the loop has ended.
    EXPECT_EQ(visibleMainWindow(), nullptr);
}

}  // namespace
}  // namespace miravel::startup
