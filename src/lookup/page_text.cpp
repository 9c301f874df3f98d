/*
 * Converts downloaded bytes to UTF-8 text one sequence at a time. Each valid UTF-8 sequence is
 * copied unchanged, and each byte that does not start one is re-encoded as a two-byte UTF-8
 * character of the same value.
 */
#include "lookup/page_text.h"

#include <cstddef>
#include <cstdint>

namespace miravel::lookup {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at the start of the bytes, or 0 when
// they do not start with one (overlong forms and surrogates are not valid).
std::size_t validSequenceLength(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) return 1;
    // The lead byte gives the sequence length, its payload bits and the smallest code allowed at
    // that length. So an overlong form such as C0 80, which decodes to code 0, fails the check
    // below.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off at the end of the bytes is invalid, so its lead byte becomes a Latin-1
    // character.
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!isContinuation(byte)) return 0;
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void appendLatin1(std::string& text, unsigned char byte) {
    // Example: byte E9 becomes C3 A9, that is 0xC0 | 3 and 0x80 | 0x29.
    text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

}  // namespace

std::string pageBytesToText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = validSequenceLength(bytes);
        if (length == 0) {
            appendLatin1(text, static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

}  // namespace miravel::lookup
