#include "platform/display_compositor.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace miravel::platform {
namespace {

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

xcb_connection_t* xcbConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool compositingManagerRuns(xcb_connection_t* connection) {
    constexpr const char* kSelection = "_NET_WM_CM_S0";
    const auto atomCookie = xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(kSelection)), kSelection);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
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
    if (onWayland()) return true;
    if (xcb_connection_t* connection = xcbConnection()) {
        return serverIsXwayland(connection) || compositingManagerRuns(connection);
    }
    return false;
}

bool windowsPlaceThemselves() { return !onWayland(); }

bool asksForX11(bool platformNamed, bool x11Display, bool waylandDisplay) {
    return !platformNamed && x11Display && waylandDisplay;
}

}  // namespace miravel::platform
