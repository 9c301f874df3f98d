#pragma once

#include <string>

// Modal message boxes with an OK button only. Every box the program shows goes
// through messageBoxes(), so tests can swap in a recorder that never blocks.
namespace miravel::platform {

inline constexpr unsigned kMessageCritical = 0x10;
inline constexpr unsigned kMessageQuestion = 0x20;
inline constexpr unsigned kMessageExclamation = 0x30;
inline constexpr unsigned kMessageInformation = 0x40;
inline constexpr unsigned kMessageIconMask = 0x70;
inline constexpr unsigned kMessageRightToLeft = 0x100000;

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the box and returns when the user has closed it. Texts are UTF-8
    // and shown as plain text, never as markup.
    virtual void show(const std::string& text, unsigned flags, const std::string& title) = 0;
};

// The boxes in use: the real Qt boxes unless a replacement was installed.
MessageBoxes& messageBoxes();
// Installs a replacement (nullptr restores the real boxes); returns the previous one.
MessageBoxes* replaceMessageBoxes(MessageBoxes* replacement);

// The error pair: "Descripción: <description>" titled "Error # <number>", critical icon.
void showErrorPair(int number, const std::string& description);

}  // namespace miravel::platform
