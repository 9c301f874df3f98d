#pragma once

#include <chrono>

// The program's end: once its windows are closed and its music stopped, the
// toolkit tears its display connection down, which can wait for ever on a
// connection whose event thread never answers.
namespace miravel::platform {

// Ends the process with `status` when it has not ended by itself within
// `limit` from now. Nothing more of the program runs after the limit.
void endProcessWithin(std::chrono::milliseconds limit, int status);

}  // namespace miravel::platform
