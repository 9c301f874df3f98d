// Any bytes as a reply of the lookup service: converted to text, trimmed and
// tested for an HTML page, as the find command does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lookup/page_text.h"
#include "lookup/reply_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = miravel::lookup::pageBytesToText(bytes);
    // The text is valid UTF-8, so it converts to itself, and no byte is lost.
    if (miravel::lookup::pageBytesToText(text) != text || text.size() < size || text.size() > 2 * size) std::abort();
    const std::string trimmed = miravel::lookup::trimReply(text);
    if (trimmed.size() > text.size() || text.find(trimmed) == std::string::npos) std::abort();
    (void)miravel::lookup::startsLikeHtmlPage(trimmed);
    return 0;
}
