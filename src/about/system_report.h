#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "about/number_text.h"
#include "platform/system_facts.h"

// The about window's system report: 36 labelled lines written from the facts
// gathered when the window is activated. The report keeps the shape it was
// first written in for another system: its labels, that system's variable
// names, version tables and power words all live here, and nowhere else.
namespace miravel::about {

inline constexpr int kSystemReportLines = 36;

// The DirectX name for the version text its installation records, or the
// empty text for a text the table does not know. Linux records none, so the
// report's DirectX line stays empty there.
std::string directXName(std::string_view recordedVersion);

// The system's name for a "major.minor" version text, or the empty text.
std::string systemNameForVersion(std::string_view text);

std::string mainsPowerWord(platform::MainsPower mains);
std::string batteryWord(platform::BatteryState battery);

// " 3" for 3, "-3" for -3.
std::string signedForm(std::int64_t number);

// Each mount point of the given kind, followed by a blank, in the order given.
std::string driveList(const std::vector<platform::Drive>& drives, platform::DriveKind kind);

// The value of an environment variable, its name matched without regard to
// case (an exact match first), or nothing when it is unset.
std::optional<std::string> environmentValue(const platform::Environment& environment, std::string_view name);

// The kernel's version as the report's version word holds it: the major and
// minor numbers in a byte each ("6.1"), the patch number as the build, at most
// 32767.
std::string versionText(const platform::KernelVersion& version);
unsigned buildNumber(const platform::KernelVersion& version);

// 2^bits raised to planes, grouped in thousands: 32 bits, 1 plane give
// "4,294,967,296".
std::string colourCount(int bitsPerPixel, int planes, std::string_view thousandsSeparator);

// The 36 lines joined by CR LF, with no line break after the last.
std::string systemReport(const platform::SystemFacts& facts, const NumberSeparators& separators);

}  // namespace miravel::about
