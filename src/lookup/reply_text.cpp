#include "lookup/reply_text.h"

namespace miravel::lookup {

std::string trimReply(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    const auto last = text.find_last_not_of(" \r\n");
    if (last == std::string_view::npos || last < first) return "";
    return std::string(text.substr(first, last - first + 1));
}

bool startsLikeHtmlPage(std::string_view text) {
    // The first six characters are compared; both marks are ASCII, so comparing
    // the first six bytes of the UTF-8 text is the same test.
    return text.starts_with("<html>") || text.starts_with("<!DOCT");
}

}  // namespace miravel::lookup
