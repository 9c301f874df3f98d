#pragma once

#include <string>

// Opens a web page or a "mailto:" target in the user's default program. The
// windows are handed the opener they use; tests hand them a recorder.
namespace miravel::platform {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // A failure shows nothing and reports nothing.
    virtual void open(const std::string& target) = 0;
};

// The user's default programs, through the desktop's URL handlers.
class DesktopShellOpener final : public ShellOpener {
public:
    void open(const std::string& target) override;
};

// Only http:, https: and mailto: targets are opened; any other target is
// ignored, so no text can make the program open a local file or run a program.
void shellOpen(ShellOpener& opener, const std::string& target);
bool isOpenableTarget(const std::string& target);

}  // namespace miravel::platform
