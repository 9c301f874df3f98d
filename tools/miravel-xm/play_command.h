#pragma once

#include <string>

namespace miravel::xmtool {

// miravel-xm play FILE [--no-loop]: plays a module on the default sound
// device. On a terminal it shows order, row, elapsed time and levels on one
// line, space pauses and resumes, q quits; without one it plays until the song
// ends (--no-loop) or a SIGINT or SIGTERM arrives. Returns the exit status.
int runPlayCommand(const std::string& path, bool noLoop);

}  // namespace miravel::xmtool
