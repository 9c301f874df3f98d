#pragma once

#include <string>
#include <vector>

#include "platform/shell_open.h"

namespace miravel::testing {

// Records every target the program asks the shell to open, for as long as it lives.
class ShellOpenRecorder final : public platform::ShellOpener {
public:
    ShellOpenRecorder() : previous_(platform::replaceShellOpener(this)) {}
    ~ShellOpenRecorder() override { platform::replaceShellOpener(previous_); }
    ShellOpenRecorder(const ShellOpenRecorder&) = delete;
    ShellOpenRecorder& operator=(const ShellOpenRecorder&) = delete;

    void open(const std::string& target) override { opened.push_back(target); }

    std::vector<std::string> opened;

private:
    platform::ShellOpener* previous_;
};

}  // namespace miravel::testing
