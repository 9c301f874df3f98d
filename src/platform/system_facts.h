#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The facts about this computer that the about window's system report shows,
// gathered when the window is activated. A plain record, so the report that
// formats it is a pure function and can be tested from any set of facts.
namespace miravel::platform {

// The kinds of drive the report lists, numbered as the drive-type service of
// the system the report was first written for numbers them.
enum class DriveType : std::uint8_t {
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

struct Drive {
    std::string root;  // "C:\" or a mount point such as "/media/usb"
    DriveType type;
};

struct Board {
    std::string manufacturer;
    std::string product;
};

// Environment variables in the order the system lists them; names are looked
// up without regard to case, as the system the report was written for does.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Power status bytes: the AC line status and the battery flag.
inline constexpr std::uint8_t kPowerStatusUnknown = 255;
inline constexpr std::uint8_t kBatteryHigh = 1;
inline constexpr std::uint8_t kBatteryLow = 2;
inline constexpr std::uint8_t kBatteryCritical = 4;
inline constexpr std::uint8_t kBatteryCharging = 8;
inline constexpr std::uint8_t kNoSystemBattery = 128;

struct SystemFacts {
    Environment environment;
    std::string countryName;      // the country's name in its own language
    std::string languageName;     // the language's name in itself
    std::string systemDriveRoot;  // the root of the system drive, as a drive root
    std::vector<Drive> drives;    // in the order the report lists them
    int mouseButtons = 0;
    int soundDevices = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int bitsPerPixel = 0;
    int colourPlanes = 0;
    // Major version in the low byte, minor in the next byte, build in the
    // upper 16 bits.
    std::uint32_t versionWord = 0;
    // The system's own name where it has one; otherwise the report names the
    // system from the version numbers.
    std::optional<std::string> systemName;
    std::string directXRegistryVersion;
    std::vector<Board> boards;  // as the system lists them; the last one is shown
    std::string processorName;
    std::uint8_t acLineStatus = kPowerStatusUnknown;
    std::uint8_t batteryFlag = kPowerStatusUnknown;
};

}  // namespace miravel::platform
