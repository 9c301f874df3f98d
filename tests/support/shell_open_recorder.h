#pragma once

#include <string>
#include <vector>

#include "platform/shell_open.h"

namespace miravel::testing {

// Records every target it is asked to open.
class ShellOpenRecorder final : public platform::ShellOpener {
public:
    void open(const std::string& target) override { opened.push_back(target); }

    std::vector<std::string> opened;
};

}  // namespace miravel::testing
