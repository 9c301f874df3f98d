/*
 * Collects the primary screen's size in device pixels and its depth, and the largest button count
 * of the mice and touchpads Qt knows. The size multiplies the logical geometry by the device pixel
 * ratio: 1920 by 1080 at 1.5 gives 2880 by 1620. Without a screen, the size and depth stay 0, and
 * colourPlanes is always 1.
 */
#include "platform/display_facts.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QPointingDevice>
#include <QScreen>

#include <cmath>

namespace miravel::platform {

DisplayFacts displayFacts() {
    DisplayFacts facts;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const double ratio = screen->devicePixelRatio();
        facts.screenWidth = static_cast<int>(std::lround(screen->geometry().width() * ratio));
        facts.screenHeight = static_cast<int>(std::lround(screen->geometry().height() * ratio));
        facts.bitsPerPixel = screen->depth();
    }
    // A mouse or touchpad; the core pointer that every screen has counts too.
    int buttons = 0;
    // The largest count wins, so one three-button mouse outweighs a two-button touchpad.
    for (const QInputDevice* device : QInputDevice::devices()) {
        if (device->type() != QInputDevice::DeviceType::Mouse && device->type() != QInputDevice::DeviceType::TouchPad) {
            continue;
        }
        if (const auto* pointer = qobject_cast<const QPointingDevice*>(device)) {
            buttons = std::max(buttons, pointer->buttonCount());
        }
    }
    // The primary pointing device is used only when no mouse or touchpad reported any buttons.
    if (buttons == 0 && QPointingDevice::primaryPointingDevice()) {
        buttons = QPointingDevice::primaryPointingDevice()->buttonCount();
    }
    facts.mouseButtons = buttons;
    return facts;
}

}  // namespace miravel::platform
