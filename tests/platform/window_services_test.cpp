/*
 * Tests the window helpers the program's windows rely on: twip and centring arithmetic, colour-key
 * shaping in its shape-mask and alpha forms, the choice between those forms, pictures at two
 * device pixel ratios, top-most, maximise refusal, drag moves, the busy pointer, message boxes,
 * shell opening and fonts. Most tests run on the offscreen platform, so detected answers such as
 * seeThroughMeans() come out as ShapeMask. The AlphaColourKey fixture overrides that with
 * fixSeeThroughMeans and undoes it in TearDown. Several tests pump the event loop or flush
 * DeferredDelete events, because reshaping, repainting and deletion happen after the call that
 * starts them.
 */
#include "platform/window_services.h"

#include <functional>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/display_compositor.h"
#include "platform/fonts.h"
#include "platform/message_box.h"
#include "platform/picture_box.h"
#include "platform/pictures.h"
#include "platform/shell_open.h"
#include "platform/twips.h"
#include "platform/window_modality.h"
#include "support/see_through_check.h"
#include "support/shell_open_recorder.h"

namespace miravel::platform {
namespace {

// Fifteen twips make one logical pixel, rounded to the nearest: 7200 / 15 = 480, -30 / 15 = -2,
// and 668 / 15 = 44.53 gives 45. twipsRect divides left, top, width and height the same way, so
// 4935 and 2895 become 329 and 193.
TEST(Twips, FifteenToALogicalPixel) {
    EXPECT_EQ(twipsToPixels(7200), 480);
    EXPECT_EQ(twipsToPixels(-30), -2);
    EXPECT_EQ(twipsToPixels(668), 45);  // 44.53 rounds to the nearest pixel
    EXPECT_EQ(twipsRect(120, 1560, 4935, 2895), QRect(8, 104, 329, 193));
}

// The whole-halves rule rounds the difference half to even, then halves it and drops the
// remainder. 1000 - 400 = 600 gives 300, and 601 gives 300. 600.5 rounds to 600 and gives 300,
// while 601.5 rounds to 602 and gives 301. 400 - 1001 = -601 gives -300, truncating toward zero.
// The fractional form keeps the half: 601 / 2 = 300.5.
TEST(Centring, WholeHalvesRoundTheDifferenceToEvenThenDropTheRemainder) {
    struct Row {
        double screen, window;
        long edge;
    };
    for (const Row row : {Row{1000, 400, 300}, Row{1001, 400, 300}, Row{1000.5, 400, 300}, Row{1001.5, 400, 301},
                          Row{400, 1001, -300}}) {
        EXPECT_EQ(centredEdgeWholeHalves(row.screen, row.window), row.edge) << row.screen << " " << row.window;
    }
    EXPECT_FLOAT_EQ(centredEdgeFractionalHalves(1001, 400), 300.5f);
}

TEST(Centring, PutsTheWindowInTheMiddleOfThePrimaryScreen) {
    QWidget window;
    window.resize(480, 380);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Both centring functions are checked against the primary screen's centre, within one pixel
    // either way.
    for (auto centre : {&centreWithWholeHalves, &centreWithFractionalHalves}) {
        // Moving back to the origin each round keeps the second function from passing on the
        // position the first one left.
        window.move(0, 0);
        centre(&window);
        EXPECT_NEAR(window.frameGeometry().center().x(), screen.center().x(), 1);
        EXPECT_NEAR(window.frameGeometry().center().y(), screen.center().y(), 1);
    }
}

// A 40 by 30 picture of exact magenta with two blocks on it. One block is off magenta by a single
// red step and the other is black, so the key's exact match can be told from a near one.
QImage keyedPicture() {
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.fillRect(10, 5, 10, 10, QColor(254, 0, 255));  // near-magenta stays opaque
    painter.fillRect(25, 20, 5, 5, Qt::black);
    return image;
}

// colourKeyRegion keeps every pixel that is not exactly (255, 0, 255), so both blocks survive and
// only the background goes.
TEST(ColourKey, OnlyExactMagentaIsCutAway) {
    const QRegion opaque = colourKeyRegion(keyedPicture());
    EXPECT_EQ(opaque, QRegion(10, 5, 10, 10) + QRegion(25, 20, 5, 5));
}

// The window's own magenta palette fill is cut away, and the dark label's rectangle becomes the
// mask.
TEST(ColourKey, WindowShapeFollowsItsContent) {
    QWidget window;
    window.resize(60, 40);
    QPalette magenta = window.palette();
    magenta.setColor(QPalette::Window, QColor(255, 0, 255));
    window.setPalette(magenta);
    window.setAutoFillBackground(true);
    auto* block = new QLabel(&window);
    block->setGeometry(5, 5, 10, 10);
    block->setAutoFillBackground(true);
    QPalette dark = block->palette();
    dark.setColor(QPalette::Window, Qt::darkBlue);
    block->setPalette(dark);
    window.show();

    applyColourKey(&window);
    EXPECT_EQ(window.mask(), QRegion(5, 5, 10, 10));

    // Content that moves (an animation frame) reshapes the window by itself.
    block->move(30, 20);
    // applyColourKey is not called again after the move, so it must keep reshaping the window by
    // itself. Two rounds of event processing are given before the new mask is read.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(window.mask(), QRegion(30, 20, 10, 10));
}

// Both wayland names get Alpha, even wayland-egl with no compositor reported. xcb gets Alpha only
// with a compositor and ShapeMask without one, and offscreen gets ShapeMask.
TEST(SeeThroughMeans, AlphaWhereACompositorDrawsTheShapeMaskOnlyOnABareXServer) {
    struct Row {
        std::string_view platform;
        bool compositorDraws;
        SeeThroughMeans means;
    };
    for (const Row row :
         {Row{"wayland", true, SeeThroughMeans::Alpha}, Row{"wayland-egl", false, SeeThroughMeans::Alpha},
          Row{"xcb", true, SeeThroughMeans::Alpha}, Row{"xcb", false, SeeThroughMeans::ShapeMask},
          Row{"offscreen", false, SeeThroughMeans::ShapeMask}}) {
        EXPECT_EQ(chooseSeeThroughMeans(row.platform, row.compositorDraws), row.means) << row.platform;
    }
    EXPECT_EQ(seeThroughMeans(), SeeThroughMeans::ShapeMask) << "the offscreen platform has no compositor";
}

// asksForX11 is true in just one row: the user named no platform and both an X11 and a Wayland
// display are present. Naming a platform, or lacking either display, makes it false.
TEST(DisplayChoice, AsksForX11OnlyWhereBothDisplaysAreThereAndTheUserNamedNoPlatform) {
    struct Row {
        bool named, x11, wayland, asks;
    };
    for (const Row row : {Row{false, true, true, true}, Row{true, true, true, false}, Row{false, false, true, false},
                          Row{false, true, false, false}, Row{true, false, true, false}}) {
        EXPECT_EQ(asksForX11(row.named, row.x11, row.wayland), row.asks) << row.named << row.x11 << row.wayland;
    }
    EXPECT_TRUE(windowsPlaceThemselves()) << "the offscreen platform takes moves";
    EXPECT_FALSE(compositorDrawsTheScreen());
}

// coarseInputRegion widens a region to whole cells of kInputCellPixels, which is 8 by the expected
// values. Pixel (9, 9) fills cell (8, 8, 8, 8), and an exact cell stays as it is. A two-pixel run
// across x = 7 and 8 takes two cells. (-2, -9) rounds down to (-8, -16), not toward zero.
TEST(SeeThroughMeans, ClicksLandOnWholeCellsAroundTheOpaquePart) {
    EXPECT_EQ(coarseInputRegion(QRegion(9, 9, 1, 1)), QRegion(8, 8, 8, 8));
    EXPECT_EQ(coarseInputRegion(QRegion(0, 0, 8, 8)), QRegion(0, 0, 8, 8));
    EXPECT_EQ(coarseInputRegion(QRegion(7, 0, 2, 1)), QRegion(0, 0, 16, 8));
    EXPECT_EQ(coarseInputRegion(QRegion(-2, -9, 1, 1)), QRegion(-8, -16, 8, 8));
    // A staircase of a hundred one-pixel steps becomes a handful of rectangles.
    QRegion stairs;
    // One pixel per step along the diagonal, so the exact region holds a hundred rectangles.
    for (int step = 0; step < 100; ++step) stairs += QRect(step, step, 1, 1);
    const QRegion coarse = coarseInputRegion(stairs);
    EXPECT_TRUE(coarse.contains(stairs.boundingRect().topLeft()));
    // The coarse region must still cover every pixel of the staircase.
    EXPECT_EQ(coarse.intersected(stairs), stairs);
    // With 8-pixel cells the bound is 2 × (100 / 8 + 1) = 2 × 13 = 26 rectangles.
    EXPECT_LE(coarse.rectCount(), 2 * (100 / kInputCellPixels + 1));
}

// The window as the splash and the about window are: a painted magenta
// background with a dark block on it.
class KeyedWindow : public QWidget {
public:
    // 60 by 40 with a 10 by 10 dark block at (5, 5), the same layout as the palette-filled window
    // above but without a palette fill of its own.
    KeyedWindow() {
        resize(60, 40);
        block = new QLabel(this);
        block->setGeometry(5, 5, 10, 10);
        block->setAutoFillBackground(true);
        QPalette dark = block->palette();
        dark.setColor(QPalette::Window, Qt::darkBlue);
        block->setPalette(dark);
    }
    // Left public so the tests can move it like an animation frame.
    QLabel* block;

protected:
    // The whole background goes through paintSeeThrough. The alpha tests below expect it to show
    // no pixels off the block, yet to read as the key colour in colourKeyRendering.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintSeeThrough(painter, rect(), Qt::black);
    }
};

// Forces the Alpha means, which the offscreen platform would not pick by itself.
class AlphaColourKey : public ::testing::Test {
protected:
    void SetUp() override { fixSeeThroughMeans(SeeThroughMeans::Alpha); }
    // Passing std::nullopt drops the forced means, so later tests see the detected one again.
    void TearDown() override { fixSeeThroughMeans(std::nullopt); }
};

// In the alpha form the mask is only a click region made of whole cells. It grows to take in newly
// drawn content but does not shrink back.
TEST_F(AlphaColourKey, ClearsTheKeyedPixelsAndSendsTheClickRegionOnlyWhenItGrows) {
    KeyedWindow window;
    applyColourKey(&window);
    EXPECT_EQ(colourKeyMeans(&window), SeeThroughMeans::Alpha);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground)) << "set before the window is made";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    EXPECT_EQ(testing::pixelsOffTheShape(window, QRegion(5, 5, 10, 10)), 0);
    // The block spans pixels 5 to 14, inside cells 0 and 1 on both axes, so the click region is
    // (0, 0, 16, 16).
    EXPECT_EQ(window.mask(), QRegion(0, 0, 16, 16)) << "whole cells around the block";

    // Content that moves (an animation frame) is cut anew before it is drawn.
    window.block->move(30, 20);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(testing::pixelsOffTheShape(window, QRegion(30, 20, 10, 10)), 0);
    // At (30, 20) the block spans x 30 to 39 and y 20 to 29, which lie in cells from x 24 to 40
    // and y 16 to 32. The old cells stay, so the region is the union of both.
    const QRegion grown = QRegion(0, 0, 16, 16) + QRegion(24, 16, 16, 16);
    EXPECT_EQ(window.mask(), grown);
    // Back where it was: the click region already holds it and stays as it is.
    window.block->move(5, 5);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(testing::pixelsOffTheShape(window, QRegion(5, 5, 10, 10)), 0);
    // The block is already inside the union, so nothing new is sent and the mask is unchanged.
    EXPECT_EQ(window.mask(), grown);
    // The key's own drawing still sees the key colour, not the holes.
    EXPECT_EQ(colourKeyRegion(colourKeyRendering(&window)), QRegion(5, 5, 10, 10));
}

// Given a click-area widget, the mask is that widget's exact rectangle instead of coarse cells. It
// is replaced, not grown, when the widget moves.
TEST_F(AlphaColourKey, AClickAreaTakesThePlaceOfTheCoarseShapeAndFollowsItsWidget) {
    KeyedWindow window;
    applyColourKey(&window, window.block);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    EXPECT_EQ(window.mask(), QRegion(5, 5, 10, 10)) << "the area's rectangle, not whole cells";
    EXPECT_EQ(testing::pixelsOffTheShape(window, QRegion(5, 5, 10, 10)), 0);
    window.block->move(30, 20);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(window.mask(), QRegion(30, 20, 10, 10)) << "moved, not grown";
}

// picture gives a logical size of 475 by 380 at any ratio. At 1.0 its pixmap matches the resource
// image, and at 2.0 it has twice the device pixels with the same logical size.
TEST(Pictures, TheUnscaledPictureAtRatioOneAndTheDoubledOneAtTwo) {
    const Picture splash = picture(QStringLiteral("splash.gif"));
    EXPECT_EQ(splash.size(), QSize(475, 380));
    constexpr auto kPremultiplied = QImage::Format_ARGB32_Premultiplied;
    // Both sides are converted to premultiplied ARGB first, so only the pixels are compared and
    // not the stored formats.
    EXPECT_EQ(splash.pixmap(1.0).toImage().convertToFormat(kPremultiplied),
              QImage(QStringLiteral(":/pictures/splash.gif")).convertToFormat(kPremultiplied));
    const QPixmap two = splash.pixmap(2.0);
    EXPECT_EQ(two.size(), QSize(950, 760));
    EXPECT_EQ(two.deviceIndependentSize().toSize(), QSize(475, 380));
    EXPECT_TRUE(testing::keepsTheSeeThroughShape(splash.pixmap(1.0).toImage(), two.toImage()));
    // A name with no picture behind it gives a null Picture.
    EXPECT_TRUE(picture(QStringLiteral("absent.gif")).isNull());
}

// A PictureBox with a see-through colour and no picture draws nothing but see-through.
// colourKeyRendering renders it at device pixel ratio 1, so the image has the 30 by 20 logical
// size.
TEST(ColourKey, IsCutFromTheWindowDrawnAtOneDevicePixelToALogicalPixel) {
    QWidget window;
    window.resize(30, 20);
    auto* box = new PictureBox(&window);
    box->setGeometry(0, 0, 30, 20);
    box->setSeeThrough(Qt::black);
    window.show();
    const QImage keyed = colourKeyRendering(&window);
    EXPECT_EQ(keyed.size(), QSize(30, 20));
    EXPECT_EQ(keyed.devicePixelRatio(), 1.0);
    EXPECT_EQ(keyed.pixelColor(5, 5), QColor(255, 0, 255)) << "the see-through colour where the key is cut";
    applyColourKey(&window);
    // With nothing opaque the mask falls back to a single pixel. In Qt an empty mask means no mask
    // at all, which would show the whole window.
    EXPECT_EQ(window.mask(), QRegion(0, 0, 1, 1)) << "all see-through: the smallest shape, never none";
}

// The checks on the handle and the id require setTopMost to flip the stays-on-top flag on both the
// widget and its QWindow. It must do so without hiding the window or making a new native one.
TEST(TopMost, TurnsOnAndOffAndKeepsTheWindowShownAndItsNativeWindow) {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QWindow* native = window.windowHandle();
    const WId id = window.winId();
    setTopMost(&window, true);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    setTopMost(&window, false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowHandle(), native) << "the same window, not a new one";
    EXPECT_EQ(window.winId(), id);
}

// Runs twice, with refuseMaximising called before and after the window is shown, so the refusal
// must work from either point.
TEST(FixedSize, AMaximiseRequestIsTakenBackAtOnceAndOtherStatesPass) {
    for (const bool refusedBeforeShown : {true, false}) {
        SCOPED_TRACE(refusedBeforeShown ? "refused before shown" : "refused once shown");
        QWidget window;
        window.setFixedSize(200, 100);
        if (refusedBeforeShown) refuseMaximising(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (!refusedBeforeShown) refuseMaximising(&window);
        QWindow* handle = window.windowHandle();
        // What Qt's own Wayland title bar does when its maximise button is clicked.
        handle->setWindowStates(handle->windowStates() ^ Qt::WindowMaximized);
        // This is read before any event processing, so the state must already be taken back by the
        // time setWindowStates returns.
        EXPECT_FALSE(handle->windowStates().testFlag(Qt::WindowMaximized));
        QApplication::processEvents();
        EXPECT_FALSE(window.isMaximized());
        EXPECT_EQ(window.size(), QSize(200, 100));
        // Minimising is another state that must pass unchanged.
        handle->setWindowStates(Qt::WindowMinimized);
        EXPECT_EQ(handle->windowStates(), Qt::WindowMinimized);
    }
}

// The window follows the pointer's movement from where the drag began. The pointer starts at the
// window position plus (10, 10) and moves to plus (30, 40), so the window moves by (20, 30).
TEST(DragMove, TheWindowFollowsTheMouseUntilTheButtonIsReleased) {
    QWidget window;
    window.resize(100, 80);
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    QCursor::setPos(start + QPoint(10, 10));
    startDragMove(&window);  // the offscreen platform has no window manager to ask
    auto moveMouseTo = [&](QPoint global) {
        QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
    };
    moveMouseTo(start + QPoint(30, 40));
    EXPECT_EQ(window.pos(), start + QPoint(20, 30));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
    // Deferred deletes are flushed after the release, so the last move arrives with any deletion
    // the release queued already done. The window must then stay put.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    moveMouseTo(start + QPoint(200, 200));
    EXPECT_EQ(window.pos(), start + QPoint(20, 30));
}

// Setting the pointer on a child changes the cursor of its top-level window. Clearing it leaves
// the plain arrow.
TEST(BusyPointer, SetsAndClearsTheWindowsPointer) {
    QWidget window;
    auto* child = new QWidget(&window);
    setBusyPointer(child, true);
    EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
    setBusyPointer(child, false);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

// The real boxes: nothing waits for them; what follows a box runs once it is closed.
TEST(MessageBoxes, TheRealBoxShowsTextTitleIconAndReadingOrder) {
    // Fields read off the shown box, plus whether the after-box callback ran.
    struct Seen {
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat format = Qt::AutoText;
        bool closedCalled = false;
    };
    QtMessageBoxes boxes;
    // Calls show with a callback that records its call, then looks for a visible QMessageBox among
    // the top-level widgets. show must return at once with the box still open, or there is nothing
    // to find.
    auto readWhileShown = [](const std::function<void(AfterBox)>& show) {
        Seen seen;
        show([&seen] { seen.closedCalled = true; });
        QMessageBox* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(window); shown && shown->isVisible()) box = shown;
        }
        if (!box) return seen;
        // Overwriting seen here sets closedCalled back to false. A true result can therefore only
        // come from the accept below, not from a call made during show.
        seen = {box->text(),
                box->windowTitle(),
                box->icon(),
                box->layoutDirection(),
                box->standardButtons(),
                box->textFormat(),
                false};
        box->accept();
        return seen;
    };

    // A plain show with an information icon, right-to-left layout and a title. The box must show
    // the text as plain text with only an OK button.
    const Seen rejection = readWhileShown([&boxes](AfterBox closed) {
        boxes.show("La IP está mal digitada.", {MessageIcon::Information, MessageLayout::RightToLeft}, "Revise",
                   closed);
    });
    EXPECT_EQ(rejection.text, QStringLiteral("La IP está mal digitada."));
    EXPECT_EQ(rejection.title, QStringLiteral("Revise"));
    EXPECT_EQ(rejection.icon, QMessageBox::Information);
    EXPECT_EQ(rejection.direction, Qt::RightToLeft);
    EXPECT_EQ(rejection.buttons, QMessageBox::Ok);
    EXPECT_EQ(rejection.format, Qt::PlainText);
    EXPECT_TRUE(rejection.closedCalled);

    // showErrorPair builds the title from the number and prefixes the description, giving "Error #
    // 13" here, with a critical icon and left-to-right layout.
    const Seen error =
        readWhileShown([&boxes](AfterBox closed) { showErrorPair(boxes, 13, "No coinciden los tipos", closed); });
    EXPECT_EQ(error.text, QStringLiteral("Descripción: No coinciden los tipos"));
    EXPECT_EQ(error.title, QStringLiteral("Error # 13"));
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(error.direction, Qt::LeftToRight);
    EXPECT_EQ(error.buttons, QMessageBox::Ok);
    EXPECT_TRUE(error.closedCalled);
}

// A box over its owner holds the owner's input back, yet the owner can still
// be closed; the box then goes with it, and what was to follow it never runs.
TEST(MessageBoxes, ABoxHoldsItsOwnersInputButNotItsClose) {
    // The owner deletes itself on close, and the guarded pointers turn null once it and the box
    // are gone.
    QPointer<QWidget> owner = new QWidget;
    owner->setAttribute(Qt::WA_DeleteOnClose);
    auto* field = new QLineEdit(owner);
    owner->show();
    owner->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
    bool followed = false;
    QtMessageBoxes boxes;
    // No owner is passed to show, yet the box is expected to become a child of the active window,
    // which is this owner.
    boxes.show("Servidor fuera de línea", {MessageIcon::Critical}, "Sin Conexión!", [&] { followed = true; });
    QPointer<QMessageBox> box = owner->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(hasWindowOver(owner));
    QTest::keyClick(field, Qt::Key_7);
    EXPECT_EQ(field->text(), "") << "the owner takes no input while the box is open";

    EXPECT_TRUE(owner->close());
    // The owner's deletion is deferred, so it is flushed before checking that the owner and the
    // box are both gone. The callback must never have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(owner.isNull());
    EXPECT_TRUE(box.isNull());
    EXPECT_FALSE(followed);
}

// Only web and mail targets reach the opener, recorded in call order. The file URL, the bare path
// and the empty string are all dropped.
TEST(ShellOpen, OpensWebAndMailTargetsOnly) {
    testing::ShellOpenRecorder recorder;
    shellOpen(recorder, "http://www.miravel.net/ip/Enlace.php?Visita=http://0xC0.0xA8.0x01.0x01");
    shellOpen(recorder, "mailto:autor@example.org?subject=Miravel");
    shellOpen(recorder, "file:///etc/passwd");
    shellOpen(recorder, "/usr/bin/xterm");
    shellOpen(recorder, "");
    EXPECT_EQ(recorder.opened,
              (std::vector<std::string>{"http://www.miravel.net/ip/Enlace.php?Visita=http://0xC0.0xA8.0x01.0x01",
                                        "mailto:autor@example.org?subject=Miravel"}));
}

// Each font lists the asked face first and a metric-compatible fallback second. The pixel sizes
// match 96 pixels per inch: 12 × 96 / 72 = 16 and 8.25 × 96 / 72 = 11.
TEST(Fonts, FallBackToMetricCompatibleFaces) {
    const QFont fixed = courierNewFont(12, true);
    EXPECT_EQ(fixed.families(), (QStringList{"Courier New", "Liberation Mono"}));
    EXPECT_EQ(fixed.pixelSize(), 16);
    EXPECT_TRUE(fixed.bold());
    const QFont dialog = msSansSerifFont(8.25, false, true);
    EXPECT_EQ(dialog.families(), (QStringList{"MS Sans Serif", "Liberation Sans"}));
    EXPECT_EQ(dialog.pixelSize(), 11);
    EXPECT_TRUE(dialog.underline());
    // The installed face really is a fixed-pitch one.
    EXPECT_TRUE(QFontInfo(fixed).fixedPitch());
}

}  // namespace
}  // namespace miravel::platform
