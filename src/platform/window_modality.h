#pragma once

class QWidget;

namespace miravel::platform {

// Shows a window that lives on the heap (its parent is its owner) over its
// owner, which takes no input while it is open: a click on the owner brings
// the window forward instead. No event loop waits for it and no stack frame
// holds it, so any of the windows may close, in any order, at any moment.
// Unlike Qt's own modality, the owner still takes a close request from the
// desktop (its window manager's close button, Alt+F4), so the program can be
// closed with the window open. The window deletes itself when it closes.
void showOverOwner(QWidget* window);

// True while a window shown over `owner` is open.
bool hasWindowOver(const QWidget* owner);

}  // namespace miravel::platform
