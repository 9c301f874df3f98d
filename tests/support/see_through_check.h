#pragma once

#include <vector>

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QTransform>
#include <QWidget>

// What a see-through window shows on the screen: the window drawn at its
// device pixel ratio, inside its mask scaled to device pixels as Qt hands it
// to the window system, where its pixels are not cleared to alpha 0.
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
                if (!drawn.valid(x, y)) continue;
                const QRgb pixel = drawn.pixel(x, y);
                if (qAlpha(pixel) > 0 && nearMagenta(pixel)) shown.emplace_back(x, y);
            }
        }
    }
    return shown;
}

// A window made see-through by alpha, drawn at its device pixel ratio: the
// device pixels whose alpha disagrees with the opaque shape (in logical
// pixels) scaled to device pixels: alpha 0 outside it, 255 inside.
inline int pixelsOffTheShape(QWidget& window, const QRegion& opaque) {
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage expected(drawn.size(), QImage::Format_Grayscale8);
    expected.fill(0);
    {
        QPainter painter(&expected);
        const qreal ratio = window.devicePixelRatioF();
        for (const QRect& rect : QTransform::fromScale(ratio, ratio).map(opaque)) painter.fillRect(rect, Qt::white);
    }
    int off = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const int alpha = qAlpha(drawn.pixel(x, y));
            off += (qGray(expected.pixel(x, y)) != 0 ? alpha != 255 : alpha != 0) ? 1 : 0;
        }
    }
    return off;
}

// How many device pixels may disagree along the shape's edges: none where
// the ratio is whole, one ring of pixels around every rectangle otherwise
// (the scaled shape rounds to whole device pixels).
inline int scaledEdgeAllowance(const QWidget& window, const QRegion& opaque) {
    const qreal ratio = window.devicePixelRatioF();
    if (ratio == static_cast<int>(ratio)) return 0;
    int perimeter = 0;
    for (const QRect& rect : opaque) perimeter += 2 * (rect.width() + rect.height());
    return static_cast<int>(perimeter * ratio);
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
