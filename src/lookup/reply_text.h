#pragma once

#include <string>
#include <string_view>

// How the find command reads a reply of the web service.
namespace miravel::lookup {

// Removes spaces (code 32) at both ends and, at the end, line breaks too (CR
// and LF, as plain-text services end their answer with one). Tabs stay, and so
// do line breaks anywhere else.
std::string trimReply(std::string_view text);

// True when the text starts exactly, letter case included, like an HTML page:
// "<html>" or "<!DOCT".
bool startsLikeHtmlPage(std::string_view text);

}  // namespace miravel::lookup
