#pragma once

#include <optional>

class QKeyEvent;

namespace miravel::platform {

// The character code a key press yields, as a window's KeyPress handler sees
// it: Escape 27, Backspace 8, Enter 13, Ctrl+letter 1 to 26, otherwise the
// typed character. Keys that type nothing (arrows, function keys, Tab, lone
// Shift, Ctrl or Alt, Alt combinations) yield none.
std::optional<int> characterCode(const QKeyEvent* event);

}  // namespace miravel::platform
