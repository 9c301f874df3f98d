#pragma once

#include <cstdint>
#include <filesystem>

// The memory panel's live figures: physical memory and the time since boot.
namespace miravel::platform {

struct MemoryStatus {
    std::uint64_t totalPhysical = 0;
    std::uint64_t availablePhysical = 0;
};

// MemTotal and MemAvailable of /proc/meminfo under root, in bytes; zero for
// a figure that cannot be read.
MemoryStatus readMemoryStatus(const std::filesystem::path& root = "/");

// Milliseconds since the computer started, suspended time included. Linux's
// boot clock does not wrap, so neither does this count (a 32-bit one would
// start again at zero after about 49.7 days).
std::uint64_t tickCount();

// A boot clock reading in whole milliseconds.
std::uint64_t bootClockMilliseconds(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace miravel::platform
