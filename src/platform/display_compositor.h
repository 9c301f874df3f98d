#pragma once

#include <optional>

// What the display server the program's windows are on does with them.
class QWindow;

namespace miravel::platform {

// Whether a compositor draws the screen, so windows may be translucent:
// always on Wayland and on an Xwayland that says so (its XWAYLAND
// extension); on an X server only while a compositing manager owns the
// _NET_WM_CM_S0 selection (under Xwayland, the Wayland compositor's own X
// window manager: weston's, mutter's).
bool compositorDrawsTheScreen();

// Whether the windows are X11 windows (Xwayland's included), whose shapes the
// X server takes as often as they change.
bool onX11();

// Asks the X window manager to draw no title bar or border around a
// frameless window. Qt leaves this to the window type for splash windows,
// and some window managers (weston's) decorate every type. Nothing on other
// platforms; the window is made if it was not.
void askForNoDecorations(QWindow* window);

// Takes back, on Wayland, the maximise request Qt has just queued for the
// window, so the compositor gets both together and never maximises it.
// Nothing on other platforms.
void withdrawMaximiseRequest(QWindow* window);

// Whether a program can place its own top-level windows: X11 takes moves,
// a Wayland compositor places every window itself and ignores them.
bool windowsPlaceThemselves();
// `fixed` (tests) stands for the display's answer until reset with std::nullopt.
void fixWindowsPlaceThemselves(std::optional<bool> fixed);

// Whether the program asks Qt for its X11 platform: when the user named none
// (QT_QPA_PLATFORM, -platform) and both an X server (DISPLAY) and a Wayland
// compositor (WAYLAND_DISPLAY) are there, as on a GNOME desktop with Xwayland.
// There the window manager places the splash in the middle of the screen
// and keeps it above other windows, which a Wayland compositor does not do
// for a program.
bool asksForX11(bool platformNamed, bool x11Display, bool waylandDisplay);

}  // namespace miravel::platform
