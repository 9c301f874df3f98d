#pragma once

#include <string>
#include <string_view>

namespace miravel::lookup {

// The bytes of a downloaded page as UTF-8 text. Valid UTF-8 sequences stay as
// they are; every other byte becomes the one Latin-1 character of the same
// value, so any reply gives text of bounded size with each byte accounted for.
std::string pageBytesToText(std::string_view bytes);

}  // namespace miravel::lookup
