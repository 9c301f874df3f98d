/*
 * Reads the memory panel's figures: physical memory from the meminfo text under a chosen root, and
 * milliseconds since boot from the boot clock.
 */
#include "platform/memory_status.h"

#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

namespace miravel::platform {

MemoryStatus readMemoryStatus(const std::filesystem::path& root) {
    MemoryStatus status;
    std::ifstream meminfo(root / "proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        std::istringstream fields(line);
        std::string name, unit;
        std::uint64_t amount = 0;
        if (!(fields >> name >> amount)) continue;
        fields >> unit;
        // A "kB" unit counts as 1024 bytes, and a line without a unit is taken as a plain count.
        // So "MemTotal: 16384 kB" becomes 16 777 216 bytes.
        const std::uint64_t multiplier = unit == "kB" ? 1024 : 1;
        if (name == "MemTotal:") status.totalPhysical = amount * multiplier;
        if (name == "MemAvailable:") status.availablePhysical = amount * multiplier;
    }
    return status;
}

std::uint64_t bootClockMilliseconds(std::int64_t seconds, std::int64_t nanoseconds) {
    return static_cast<std::uint64_t>(seconds) * 1000 + static_cast<std::uint64_t>(nanoseconds) / 1'000'000;
}

std::uint64_t tickCount() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return bootClockMilliseconds(now.tv_sec, now.tv_nsec);
}

}  // namespace miravel::platform
