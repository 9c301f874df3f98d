#pragma once

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace miravel::testing {

// Records every message box instead of showing it, for as long as it lives;
// each box counts as closed by the user at once.
class MessageBoxRecorder final : public platform::MessageBoxes {
public:
    struct Shown {
        std::string text;
        unsigned flags;
        std::string title;
        bool operator==(const Shown&) const = default;
    };

    MessageBoxRecorder() : previous_(platform::replaceMessageBoxes(this)) {}
    ~MessageBoxRecorder() override { platform::replaceMessageBoxes(previous_); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void show(const std::string& text, unsigned flags, const std::string& title, platform::AfterBox closed) override {
        shown.push_back({text, flags, title});
        if (closed) closed();
    }

    std::vector<Shown> shown;

private:
    platform::MessageBoxes* previous_;
};

}  // namespace miravel::testing
