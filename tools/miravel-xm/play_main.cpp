#include <cstddef>
#include <span>

#include "commands.h"

// miravel-xm-play FILE [--no-loop]: what `miravel-xm play` runs.
int main(int argc, char** argv) {
    return miravel::xmtool::runPlay(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}
