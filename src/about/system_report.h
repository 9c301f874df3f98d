#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "about/number_text.h"
#include "platform/system_facts.h"

// The about window's system report: 36 labelled lines built from the facts
// gathered when the window is activated.
namespace miravel::about {

inline constexpr int kSystemReportLines = 36;

std::int32_t LoWord(std::int32_t v);
std::int32_t HiWord(std::int32_t v);
std::int16_t LoByte(std::int16_t w);
std::int16_t HiByte(std::int16_t w);

// The DirectX name for the version text its installation records, or the
// empty text for a text the table does not know.
std::string GetDirectXVersion(std::string_view registryVersion);

// The system's name for a "major.minor" version text, or the empty text.
std::string systemNameForVersion(std::string_view versionText);

std::string acLineWord(std::uint8_t acLineStatus);
std::string batteryWord(std::uint8_t batteryFlag);

// " 3" for 3, "-3" for -3.
std::string signedForm(std::int64_t number);

// Each root of the given type, followed by a blank, in the order given.
std::string driveList(const std::vector<platform::Drive>& drives, platform::DriveType type);

// The value of an environment variable, its name matched without regard to
// case (an exact match first), or the empty text when it is unset.
std::string environmentValue(const platform::Environment& environment, std::string_view name);

// 2^bits raised to planes, grouped in thousands: 32 bits, 1 plane give
// "4,294,967,296".
std::string colourCount(int bitsPerPixel, int planes, std::string_view thousandsSeparator);

// The 36 lines joined by CR LF, with no line break after the last.
std::string systemReport(const platform::SystemFacts& facts, const NumberSeparators& separators);

}  // namespace miravel::about
