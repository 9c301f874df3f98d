#pragma once

#include <string>

// Opens a web page or a "mailto:" target in the user's default program. Every
// request goes through shellOpener(), so tests can swap in a recorder.
namespace miravel::platform {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // A failure shows nothing and reports nothing.
    virtual void open(const std::string& target) = 0;
};

ShellOpener& shellOpener();
// Installs a replacement (nullptr restores the real one); returns the previous one.
ShellOpener* replaceShellOpener(ShellOpener* replacement);

// Only http:, https: and mailto: targets are opened; any other target is
// ignored, so no text can make the program open a local file or run a program.
void shellOpen(const std::string& target);
bool isOpenableTarget(const std::string& target);

}  // namespace miravel::platform
