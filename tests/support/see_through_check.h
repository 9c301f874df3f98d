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

// Whether a 2x picture is see-through exactly where its 1x picture is, each
// 1x pixel a 2 x 2 block: the colour key is cut from the 1x picture.
inline bool keepsTheSeeThroughShape(const QImage& one, const QImage& two) {
    if (two.size() != one.size() * 2) return false;
    for (int y = 0; y < two.height(); ++y) {
        for (int x = 0; x < two.width(); ++x) {
            if ((qAlpha(two.pixel(x, y)) == 0) != (qAlpha(one.pixel(x / 2, y / 2)) == 0)) return false;
        }
    }
    return true;
}

}  // namespace miravel::testing
