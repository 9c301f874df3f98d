#pragma once

// The keystroke sender: queues a key to whichever widget has the keyboard
// focus, to be processed after the current handler returns, exactly like a
// key the user typed. Nothing happens when no widget has the focus.
namespace miravel::platform {

void sendBackspaceKeystroke();

}  // namespace miravel::platform
