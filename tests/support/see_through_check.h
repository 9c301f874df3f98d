#pragma once

#include <vector>

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QTransform>
#include <QWidget>

// What a see-through window shows on the screen: the window drawn at its
// device pixel ratio, inside its mask scaled to device pixels as Qt hands it
// to the window system.
namespace miravel::testing {

inline bool nearMagenta(QRgb pixel) { return qRed(pixel) >= 190 && qGreen(pixel) <= 70 && qBlue(pixel) >= 190; }

inline QRegion maskInDevicePixels(const QWidget& window) {
    const qreal ratio = window.devicePixelRatioF();
    return QTransform::fromScale(ratio, ratio).map(window.mask());
}

// Device pixels near magenta that the window shows: a pink fringe.
inline std::vector<QPoint> nearMagentaPixelsShown(QWidget& window) {
    const QImage drawn = window.grab().toImage();
    std::vector<QPoint> shown;
    for (const QRect& band : maskInDevicePixels(window)) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                if (drawn.valid(x, y) && nearMagenta(drawn.pixel(x, y))) shown.emplace_back(x, y);
            }
        }
    }
    return shown;
}

}  // namespace miravel::testing
