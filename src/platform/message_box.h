#pragma once

#include <functional>
#include <string>

// Message boxes with an OK button only, shown over the active window, which
// takes no input until the box is closed. Nothing waits for a box: whatever
// comes after it is handed over as `closed`, called once the user has closed
// it (never when the box goes with a window that closes under it). Every box
// the program shows goes through messageBoxes(), so tests can swap in a
// recorder that closes each box at once.
namespace miravel::platform {

inline constexpr unsigned kMessageCritical = 0x10;
inline constexpr unsigned kMessageQuestion = 0x20;
inline constexpr unsigned kMessageExclamation = 0x30;
inline constexpr unsigned kMessageInformation = 0x40;
inline constexpr unsigned kMessageIconMask = 0x70;
inline constexpr unsigned kMessageRightToLeft = 0x100000;

using AfterBox = std::function<void()>;

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Texts are UTF-8 and shown as plain text, never as markup.
    virtual void show(const std::string& text, unsigned flags, const std::string& title, AfterBox closed) = 0;
};

// The boxes in use: the real Qt boxes unless a replacement was installed.
MessageBoxes& messageBoxes();
// Installs a replacement (nullptr restores the real boxes); returns the previous one.
MessageBoxes* replaceMessageBoxes(MessageBoxes* replacement);

// The error pair: "Descripción: <description>" titled "Error # <number>", critical icon.
void showErrorPair(int number, const std::string& description, AfterBox closed = {});

}  // namespace miravel::platform
