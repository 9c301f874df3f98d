#pragma once

#include <QRect>
#include <QRegion>

class QImage;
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
// frame appears, unless the window was moved meanwhile.
void centreAgainWhenFramed(QWidget* window, void (*centre)(QWidget*));

// Colour key: every pixel of exactly RGB(255, 0, 255) becomes see-through and
// click-through. The window's shape mask is cut from the rendered window, so it
// works without a compositor; it is rebuilt whenever the window repaints,
// resizes or shows, so animated content keeps its shape.
void applyColourKey(QWidget* window);
// Rebuilds the mask at once (applyColourKey already does so on every repaint).
void refreshColourKey(QWidget* window);
// The opaque part of a rendered image: every pixel that is not exactly magenta.
QRegion colourKeyRegion(const QImage& rendered);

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
