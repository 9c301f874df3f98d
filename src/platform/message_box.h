#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Message boxes with an OK button only, shown over the active window, which
// takes no input until the box is closed. Nothing waits for a box: whatever
// comes after it is handed over as `closed`, called once the user has closed
// it (never when the box goes with a window that closes under it). The code
// that shows boxes is handed the MessageBoxes it uses; tests hand it a
// recorder that closes each box at once.
namespace miravel::platform {

enum class MessageIcon : std::uint8_t { None, Critical, Question, Warning, Information };

// How a box is laid out: the address checks' boxes read right to left (icon
// on the right, text aligned right, the button on the left), as they always have.
enum class MessageLayout : std::uint8_t { LeftToRight, RightToLeft };

struct MessageStyle {
    MessageIcon icon = MessageIcon::None;
    MessageLayout layout = MessageLayout::LeftToRight;
    bool operator==(const MessageStyle&) const = default;
};

using AfterBox = std::function<void()>;

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Texts are UTF-8 and shown as plain text, never as markup.
    virtual void show(const std::string& text, MessageStyle style, const std::string& title, AfterBox closed) = 0;
};

// Qt's message boxes.
class QtMessageBoxes final : public MessageBoxes {
public:
    void show(const std::string& text, MessageStyle style, const std::string& title, AfterBox closed) override;
};

// The error pair: "Descripción: <description>" titled "Error # <number>", critical icon.
void showErrorPair(MessageBoxes& boxes, int number, const std::string& description, AfterBox closed = {});

}  // namespace miravel::platform
