#pragma once

#include <span>
#include <string_view>

// The subcommands of miravel-xm. Each takes the arguments after its name and
// returns the process exit status.
namespace miravel::xmtool {

struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run)(std::span<const char* const> arguments);
};

int runInfo(std::span<const char* const> arguments);
int runRender(std::span<const char* const> arguments);
// Needs the sound device: built only with the desktop platform layer. In
// miravel-xm it starts miravel-xm-play, which runs the player.
int runPlay(std::span<const char* const> arguments);

}  // namespace miravel::xmtool
