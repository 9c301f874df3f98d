/*
 * Asks the display server what it does with the program's windows, and sends it two requests about
 * them. It uses Qt's platform name and, on X11, direct xcb requests over Qt's own connection.
 * compositorDrawsTheScreen checks for Wayland, the XWAYLAND extension, or an owner of the
 * _NET_WM_CM_S0 selection. askForNoDecorations writes Motif hints on X11, and
 * withdrawMaximiseRequest sends unset_maximized on the window's Wayland toplevel.
 * windowsPlaceThemselves answers from the test override in fixedWindowsPlaceThemselves when it is
 * set, and otherwise from the platform.
 */
#include "platform/display_compositor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <QWindow>

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>
#include <xcb/xcb.h>

namespace miravel::platform {
namespace {

// Empty means the display decides; only fixWindowsPlaceThemselves sets or resets it.
std::optional<bool> fixedWindowsPlaceThemselves;

// A prefix match, so every Wayland platform variant counts.
bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

xcb_connection_t* xcbConnection() {
    // Null without an application or off X11, and every X query below is then skipped.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name, bool onlyIfExists) {
    const auto cookie =
        xcb_intern_atom(connection, onlyIfExists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool compositingManagerRuns(xcb_connection_t* connection) {
    const xcb_atom_t selection = atomNamed(connection, "_NET_WM_CM_S0", true);
    if (selection == XCB_ATOM_NONE) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// Xwayland hands every window to the Wayland compositor, whatever X window
// manager runs (some ignore X shapes).
bool serverIsXwayland(xcb_connection_t* connection) {
    constexpr const char* kExtension = "XWAYLAND";
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> extension(
        xcb_query_extension_reply(
            connection, xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(kExtension)), kExtension),
            nullptr),
        &std::free);
    return extension && extension->present;
}

}  // namespace

bool compositorDrawsTheScreen() {
    // On Wayland, no X connection is needed.
    if (onWayland()) return true;
    if (xcb_connection_t* connection = xcbConnection()) {
        return serverIsXwayland(connection) || compositingManagerRuns(connection);
    }
    // Without an X connection, no compositor is assumed.
    return false;
}

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void askForNoDecorations(QWindow* window) {
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !window || !onX11()) return;
    // The Motif window manager hints: flags (decorations given), functions,
    // decorations (none), input mode, status.
    constexpr std::uint32_t kDecorationsGiven = 2;
    // Flags 2 marks only the decorations field as given, and that field is 0: no decorations.
    const std::uint32_t hints[5] = {kDecorationsGiven, 0, 0, 0, 0};
    const xcb_atom_t property = atomNamed(connection, "_MOTIF_WM_HINTS", false);
    if (property == XCB_ATOM_NONE) return;
    // winId() makes the native window if it does not exist yet; the property holds five 32-bit
    // items, typed by the property's own atom.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), property,
                        property, 32, 5, hints);
    // No reply is awaited, so the request is flushed at once.
    xcb_flush(connection);
}

void withdrawMaximiseRequest(QWindow* window) {
    if (!window || !onWayland()) return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* toplevel = native ? static_cast<wl_proxy*>(native->nativeResourceForWindow("xdg_toplevel", window)) : nullptr;
    if (!toplevel) return;
    // Qt asks again only for what differs from the state the compositor
    // last confirmed, which is not maximised yet; the request is sent here
    // instead: xdg_toplevel.unset_maximized, request 10 of the xdg-shell
    // protocol.
    constexpr std::uint32_t kUnsetMaximized = 10;
    // The request creates no object, and flags 0 keeps the proxy alive.
    wl_proxy_marshal_flags(toplevel, kUnsetMaximized, nullptr, wl_proxy_get_version(toplevel), 0);
}

// Unless a test fixed the answer, windows place themselves everywhere but Wayland.
bool windowsPlaceThemselves() { return fixedWindowsPlaceThemselves.value_or(!onWayland()); }

void fixWindowsPlaceThemselves(std::optional<bool> fixed) { fixedWindowsPlaceThemselves = fixed; }

bool asksForX11(bool platformNamed, bool x11Display, bool waylandDisplay) {
    // With no platform named and both DISPLAY and WAYLAND_DISPLAY present, the answer is true; any
    // named platform gives false.
    return !platformNamed && x11Display && waylandDisplay;
}

}  // namespace miravel::platform
