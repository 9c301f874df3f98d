#pragma once

// What the screen and the pointing device tell the system report.
namespace miravel::platform {

struct DisplayFacts {
    int screenWidth = 0;  // device pixels
    int screenHeight = 0;
    int bitsPerPixel = 0;
    int colourPlanes = 1;
    int mouseButtons = 0;  // 0 without a pointing device
};

// The primary screen's and the primary pointing device's facts.
DisplayFacts displayFacts();

}  // namespace miravel::platform
