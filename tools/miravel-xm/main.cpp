/*
 * Dispatches the subcommands of miravel-xm. The first argument picks an entry of kCommands by
 * exact name, and that entry's run function gets the remaining arguments and returns the exit
 * status. A missing or unknown name prints the usage to stderr and exits with status 2.
 */
#include <cstdio>
#include <span>
#include <string_view>

#include "commands.h"

// miravel-xm: inspects and renders XM modules with Miravel's own engine.
namespace {

using miravel::xmtool::Command;

// One line per subcommand.
constexpr Command kCommands[] = {
    {"info", "info FILE", &miravel::xmtool::runInfo},
    {"render", "render FILE OUT.wav [--seconds N] [--no-loop] [--positions]", &miravel::xmtool::runRender},
#ifdef MIRAVEL_XM_PLAY
    {"play", "play FILE [--no-loop]", &miravel::xmtool::runPlay},
#endif
};

// Lists only the commands compiled in, so play appears only with MIRAVEL_XM_PLAY; returning 2 lets
// callers return its result directly.
int printUsage() {
    std::fprintf(stderr, "usage:\n");
    for (const Command& command : kCommands) {
        std::fprintf(stderr, "  miravel-xm %.*s\n", static_cast<int>(command.usage.size()), command.usage.data());
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return printUsage();
    const std::string_view name = argv[1];
    for (const Command& command : kCommands) {
        if (command.name == name) {
            // Here argc is at least 2, so the span is never negative; it skips the program name
            // and the subcommand name.
            return command.run(std::span<const char* const>(argv + 2, static_cast<std::size_t>(argc - 2)));
        }
    }
    return printUsage();
}
