#pragma once

#include <string>
#include <string_view>

// How the find command reads a reply of the web service.
namespace miravel::lookup {

// Removes spaces (code 32) at both ends; tabs and line breaks stay.
std::string trimBlanks(std::string_view text);

// True when the text starts exactly, letter case included, like an HTML page:
// "<html>" or "<!DOCT".
bool startsLikeHtmlPage(std::string_view text);

}  // namespace miravel::lookup
