#pragma once

#include <cmath>

// Window geometry is designed in twips; the screen works in logical pixels,
// which Qt scales on high-dpi screens.
namespace miravel::platform {

inline constexpr int kTwipsPerPixel = 15;

inline constexpr int twipsToPixels(double twips) {
    const double pixels = twips / kTwipsPerPixel;
    return static_cast<int>(pixels < 0 ? pixels - 0.5 : pixels + 0.5);
}

inline constexpr double pixelsToTwips(double pixels) { return pixels * kTwipsPerPixel; }

// Left (or top) edge in twips that centres a window of `windowTwips` on a
// screen of `screenTwips`, with whole halves: the difference is taken to the
// nearest whole twip (a tie to the even one) and halved toward zero.
inline long centredEdgeWholeHalves(double screenTwips, double windowTwips) {
    return std::lrint(screenTwips - windowTwips) / 2;
}

// The same with fractional halves: single precision, not made whole.
inline float centredEdgeFractionalHalves(float screenTwips, float windowTwips) {
    return (screenTwips - windowTwips) / 2;
}

}  // namespace miravel::platform
