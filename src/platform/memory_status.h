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

// Milliseconds since the computer started, suspended time included, as an
// unsigned 32-bit count that starts again at zero after about 49.7 days.
std::uint32_t tickCount();

}  // namespace miravel::platform
