#pragma once

#include <optional>
#include <string_view>

#include <QRect>
#include <QRegion>

class QColor;
class QImage;
class QPainter;
class QWidget;

// Window operations shared by every window of the program. Each takes the
// window (any QWidget; its top-level window is used) and reports nothing.
namespace miravel::platform {

// Design coordinates in twips as a logical-pixel rectangle.
QRect twipsRect(double left, double top, double width, double height);

// Centre the window (its outer frame) on the primary screen, where programs
// place their windows (not on Wayland, whose compositor places them).
void centreWithWholeHalves(QWidget* window);
void centreWithFractionalHalves(QWidget* window);
// A window manager frames a window only after it is shown, so its outer size
// is not known when it is first centred: runs `centre` once more when the
// frame appears (it never does without a window manager).
void centreAgainWhenFramed(QWidget* window, void (*centre)(QWidget*));

// How a window's see-through parts are made on the display the program runs on.
enum class SeeThroughMeans {
    // The X Shape extension cuts the window: an X server that draws windows
    // itself, with no compositor.
    ShapeMask,
    // A translucent window whose see-through pixels carry alpha 0: wherever a
    // compositor draws the screen (native Wayland, Xwayland, X11 with a
    // compositing manager). A compositor may ignore X shapes and would tear
    // a connection down under a window region re-sent for every frame.
    Alpha,
};
SeeThroughMeans chooseSeeThroughMeans(std::string_view platformName, bool compositorDraws);
// The means for the windows made from now on; `fixed` (tests) overrides the
// display's own until reset with std::nullopt.
SeeThroughMeans seeThroughMeans();
void fixSeeThroughMeans(std::optional<SeeThroughMeans> fixed);

// Colour key: every pixel of exactly RGB(255, 0, 255) becomes see-through and
// click-through where the desktop allows it. What is see-through is decided
// on the window drawn at one device pixel to a logical pixel, where every
// picture is drawn unscaled, and scaled as a whole to the screen's pixels, so
// no blended pixel ever decides what is cut. With the shape mask the window's
// mask is that shape, rebuilt after every repaint. With alpha the shape is
// cleared to alpha 0 over everything drawn, just before every repaint; the
// window's mask then only decides where clicks land: on X11 the exact shape
// as well (an X server takes one per frame, and window managers draw no
// shadow beneath the holes), on Wayland the shape rounded out to cells of
// kInputCellPixels, grown but never re-sent per animation frame. Called
// before the window is first shown (alpha needs a translucent window from
// the start), it keeps its shape while the content changes. With a
// `clickArea` (a child widget), clicks on a window with alpha off X11 land on
// that widget's rectangle alone, wherever the window's layout puts it, in
// place of the coarse shape; it is sent again only when the rectangle moves.
void applyColourKey(QWidget* window, QWidget* clickArea = nullptr);
// Rebuilds the shape at once (applyColourKey already does so on every repaint).
void refreshColourKey(QWidget* window);
// The means applyColourKey chose for the window (none without the key).
std::optional<SeeThroughMeans> colourKeyMeans(QWidget* window);
// The opaque part of a window drawn at one device pixel to a logical pixel:
// every pixel that is not exactly magenta.
QRegion colourKeyRegion(const QImage& unscaled);
// The window drawn as the colour key sees it.
QImage colourKeyRendering(QWidget* window);
// Where clicks land on a window with alpha: `opaque` rounded out to whole
// cells, few rectangles whatever the shape.
inline constexpr int kInputCellPixels = 8;
QRegion coarseInputRegion(const QRegion& opaque);

// Paints a see-through area: the key colour where the drawing is at one
// device pixel to a logical pixel (the key's own drawing, and the screen when
// it is not scaled); elsewhere `hidden`, which shows only along the edges of
// the scaled mask, where scaled pictures do not meet it exactly, so no pink
// fringe can appear there.
void paintSeeThrough(QPainter& painter, const QRect& area, const QColor& hidden);
QColor seeThroughColour(const QPainter& painter, const QColor& hidden);
// Device pixels to a logical pixel of what the painter draws on.
qreal drawingRatio(const QPainter& painter);

// Topmost on: above all normal windows, also those of other programs; the
// window is raised and activated. Topmost off: back among them. A shown
// window keeps its native window (Wayland has no stay-on-top request, so
// there it only stays the same window).
void setTopMost(QWidget* window, bool on);

// A window of fixed size stays out of the maximised state however it is asked
// for: Qt 6.4's own Wayland title bar draws a maximise button whatever the
// window's flags, and weston ends the program's connection when a window it
// has maximised keeps a size of its own. The request is taken back at once,
// so the compositor gets both together and the window never changes.
void refuseMaximising(QWidget* window);

// Called from a mouse-press handler: the window follows the mouse until the
// button is released, as if its title bar were held. Asks the window manager
// first and moves the window itself when the window manager refuses.
void startDragMove(QWidget* window);

// The busy pointer (an hourglass over the window) while a blocking command
// runs, and back to the default pointer afterwards.
void setBusyPointer(QWidget* window, bool busy);

}  // namespace miravel::platform
