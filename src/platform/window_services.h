#pragma once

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

// Centre the window (its outer frame) on the primary screen.
void centreWithWholeHalves(QWidget* window);
void centreWithFractionalHalves(QWidget* window);
// A window manager frames a window only after it is shown, so its outer size
// is not known when it is first centred: runs `centre` once more when the
// frame appears (it never does without a window manager).
void centreAgainWhenFramed(QWidget* window, void (*centre)(QWidget*));

// Colour key: every pixel of exactly RGB(255, 0, 255) becomes see-through and
// click-through. The window's shape mask is cut from the window drawn at one
// device pixel to a logical pixel, where every picture is drawn unscaled, and
// Qt scales that mask as a mask on high-dpi screens, so no blended pixel ever
// decides what is cut. It works without a compositor and is rebuilt whenever
// the window repaints, resizes or shows, so animated content keeps its shape.
void applyColourKey(QWidget* window);
// Rebuilds the mask at once (applyColourKey already does so on every repaint).
void refreshColourKey(QWidget* window);
// The opaque part of a window drawn at one device pixel to a logical pixel:
// every pixel that is not exactly magenta.
QRegion colourKeyRegion(const QImage& unscaled);
// The window drawn as the colour key sees it.
QImage colourKeyRendering(QWidget* window);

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
// window is raised and activated. Topmost off: back among them.
void setTopMost(QWidget* window, bool on);

// Called from a mouse-press handler: the window follows the mouse until the
// button is released, as if its title bar were held. Asks the window manager
// first and moves the window itself when the window manager refuses.
void startDragMove(QWidget* window);

// The busy pointer (an hourglass over the window) while a blocking command
// runs, and back to the default pointer afterwards.
void setBusyPointer(QWidget* window, bool busy);

}  // namespace miravel::platform
