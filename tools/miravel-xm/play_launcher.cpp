#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"

// `miravel-xm play` replaces this process with miravel-xm-play (same process,
// same arguments after "play"), found next to this program in a build tree
// or in its libexec folder once installed.
namespace miravel::xmtool {

int runPlay(std::span<const char* const> arguments) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    const std::filesystem::path candidates[] = {folder / "miravel-xm-play",
                                                folder / MIRAVEL_XM_PLAYER_FROM_BIN / "miravel-xm-play"};
    for (const std::filesystem::path& player : candidates) {
        const std::string program = player.string();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
    }
    std::fprintf(stderr, "miravel-xm: cannot start miravel-xm-play: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace miravel::xmtool
