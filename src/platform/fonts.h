#pragma once

#include <QFont>

// The program's two typefaces and the fonts that stand in for them on Linux,
// named here and nowhere else. Liberation Mono and Liberation Sans (Debian's
// fonts-liberation) have the same metrics as the originals, so texts fit the
// controls they were laid out for.
namespace miravel::platform {

inline constexpr const char* kFixedFontFamily = "Courier New";
inline constexpr const char* kFixedFontFallback = "Liberation Mono";
inline constexpr const char* kDialogFontFamily = "MS Sans Serif";
inline constexpr const char* kDialogFontFallback = "Liberation Sans";

// Point sizes are design sizes at 96 dots per inch, turned into logical pixels
// like the twips of the layout, so text and controls scale together.
int pointsToPixels(double points);

QFont courierNewFont(double points, bool bold = false);
QFont msSansSerifFont(double points, bool bold = false, bool underline = false);

}  // namespace miravel::platform
