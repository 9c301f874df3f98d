#pragma once

#include <string>

// The clipboard as text.
namespace miravel::platform {

// Empties the clipboard, then puts the UTF-8 text on it.
void replaceClipboardText(const std::string& text);
std::string clipboardText();

}  // namespace miravel::platform
