#pragma once

// The base address of the maker's web server; the link page and the about
// window's pages are paths below it.
namespace miravel::platform {

inline constexpr const char* kMakerWebBase = "http://www.miravel.net/";

}  // namespace miravel::platform
