#pragma once

#include <string>

// The user's locale, as the about window shows it.
namespace miravel::platform {

// The locale's country in its own language and its language in itself
// ("España", "español"); the empty text for the C locale, which names
// neither.
std::string nativeCountryName();
std::string nativeLanguageName();

std::string userDecimalSeparator();
std::string userThousandsSeparator();

}  // namespace miravel::platform
