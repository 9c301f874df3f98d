#pragma once

#include <cstdint>
#include <string>

// The user's locale, as the about window shows it.
namespace miravel::platform {

// Locale information types asked by the system report.
inline constexpr std::int32_t kLocaleNativeLanguageName = 4;
inline constexpr std::int32_t kLocaleNativeCountryName = 8;

// The locale text of the given type, or the empty text for a type not
// provided or a locale that has no such name.
std::string localeInfo(std::int32_t type);

std::string userDecimalSeparator();
std::string userThousandsSeparator();

}  // namespace miravel::platform
