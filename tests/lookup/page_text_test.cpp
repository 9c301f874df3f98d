#include "lookup/page_text.h"

#include <gtest/gtest.h>

namespace miravel::lookup {
namespace {

TEST(PageText, KeepsValidUtf8AndTurnsEveryOtherByteIntoItsLatin1Character) {
    struct Row {
        std::string bytes;
        std::string text;
    };
    const Row rows[] = {
        {"", ""},
        {"203.0.113.7\r\n", "203.0.113.7\r\n"},
        {"l\xc3\xadnea", "l\xc3\xadnea"},                          // valid UTF-8 stays
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                  // four-byte sequence
        {"caf\xe9", "caf\xc3\xa9"},                                // Latin-1 é
        {"\xff\xfe", "\xc3\xbf\xc3\xbe"},                          // bytes that never start UTF-8
        {"\xc3", "\xc3\x83"},                                      // sequence cut short at the end
        {"\xc3(", "\xc3\x83("},                                    // lead byte without continuation
        {"\xc0\x80", "\xc3\x80\xc2\x80"},                          // overlong form of NUL
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},              // surrogate half
        {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},  // beyond U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},          // NUL is a character too
    };
    for (const Row& row : rows) EXPECT_EQ(pageBytesToText(row.bytes), row.text) << row.bytes;
}

TEST(PageText, AnyByteGivesValidUtf8OfAtMostTwiceTheLength) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    const std::string text = pageBytesToText(every + every);
    EXPECT_LE(text.size(), 4 * every.size());
    EXPECT_EQ(pageBytesToText(text), text) << "the result is valid UTF-8, so it converts to itself";
}

}  // namespace
}  // namespace miravel::lookup
