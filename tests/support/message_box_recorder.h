#pragma once

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace miravel::testing {

// Records every message box instead of showing it, for as long as it lives.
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

    void show(const std::string& text, unsigned flags, const std::string& title) override {
        shown.push_back({text, flags, title});
    }

    std::vector<Shown> shown;

private:
    platform::MessageBoxes* previous_;
};

}  // namespace miravel::testing
