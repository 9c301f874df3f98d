#pragma once

#include <string>
#include <string_view>

// Where the about window's links lead.
namespace miravel::about {

inline constexpr std::string_view kLicenceDeedPage = "https://creativecommons.org/licenses/by-nc-nd/4.0/deed.es";
inline constexpr std::string_view kDonatePage = "Donar.htm";
inline constexpr std::string_view kProgramPage = "Miravel.htm";
inline constexpr std::string_view kMakerContactAddress = "contacto@miravel.net";
inline constexpr std::string_view kMakerName = "Dorvane";

// The e-mail link, put together as it always was: nothing in it is escaped,
// blanks and accented letters included; the shell open encodes it on its way
// to the mail program.
std::string mailLink(std::string_view programFileBaseName);

}  // namespace miravel::about
