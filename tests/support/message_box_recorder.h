#pragma once

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace miravel::testing {

// Records every message box it is handed instead of showing it; each box
// counts as closed by the user at once.
class MessageBoxRecorder final : public platform::MessageBoxes {
public:
    struct Shown {
        std::string text;
        platform::MessageStyle style;
        std::string title;
        bool operator==(const Shown&) const = default;
    };

    void show(const std::string& text, platform::MessageStyle style, const std::string& title,
              platform::AfterBox closed) override {
        shown.push_back({text, style, title});
        if (closed) closed();
    }

    std::vector<Shown> shown;
};

}  // namespace miravel::testing
