/*
 * Builds the program's fonts: each one asks for a typeface family with a fallback family and a
 * style hint, and sets its size in pixels from a point size, so text scales together with the
 * layout.
 */
#include "platform/fonts.h"

#include <cmath>

#include <QStringList>

namespace miravel::platform {
namespace {

constexpr double kDesignDotsPerInch = 96.0;
constexpr double kPointsPerInch = 72.0;

QFont fontOf(const char* family, const char* fallback, QFont::StyleHint hint, double points) {
    QFont font;
    font.setFamilies({QString::fromLatin1(family), QString::fromLatin1(fallback)});
    font.setStyleHint(hint);
    font.setPixelSize(pointsToPixels(points));
    return font;
}

}  // namespace

// Rounds to the nearest pixel: 8 points gives 8 × 96 / 72 ≈ 10.67, so 11 pixels, and 9 points
// gives exactly 12.
int pointsToPixels(double points) {
    return static_cast<int>(std::lround(points * kDesignDotsPerInch / kPointsPerInch));
}

QFont courierNewFont(double points, bool bold) {
    QFont font = fontOf(kFixedFontFamily, kFixedFontFallback, QFont::TypeWriter, points);
    font.setBold(bold);
    return font;
}

QFont msSansSerifFont(double points, bool bold, bool underline) {
    QFont font = fontOf(kDialogFontFamily, kDialogFontFallback, QFont::SansSerif, points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

}  // namespace miravel::platform
