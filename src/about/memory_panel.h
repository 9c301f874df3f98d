#pragma once

#include <cstdint>
#include <string>

#include "about/number_text.h"

// The about window's memory panel: total and free physical memory, the free
// share and how long the computer has been running, rewritten every second.
namespace miravel::about {

// Shown from the window's load until the first tick: the four bare labels.
inline constexpr std::string_view kMemoryPanelDesignText =
    "Memoria Fis. Total  :\r\n"
    "Porc. Memoria Libre :\r\n"
    "Memoria Fis. Disp.  :\r\n"
    "Tiempo PC Encendida :\r\n";

// The two 32-bit halves of a 64-bit count, each read as unsigned, joined.
double joinHalves(std::int32_t low, std::int32_t high);

// A byte count as a short text with a unit: "1023 bytes", "1.5 KB", "2 MB",
// "7.9 GB". Counts of 1024^4 bytes and more are shown in TB with two decimals,
// so a machine with that much memory still sees its figure.
std::string byteCountText(std::uint64_t bytes, const NumberSeparators& separators);

// Milliseconds as minutes with two decimals, grouped in thousands and with no
// digit before the separator below one minute: "35,791.39", "1.50", ".50".
std::string minutesText(std::uint64_t milliseconds, const NumberSeparators& separators);

// The free share in whole percent, or the empty text when the total is zero
// (a failed memory reading), which has no share to show.
std::string freeShareText(std::uint64_t freeBytes, std::uint64_t totalBytes);

struct MemoryReading {
    std::uint64_t ticks;  // milliseconds since the computer started
    std::uint64_t totalPhysical;
    std::uint64_t availablePhysical;
};

// The panel's four lines, as one tick writes them.
std::string memoryPanelText(const MemoryReading& reading, const NumberSeparators& separators);

}  // namespace miravel::about
