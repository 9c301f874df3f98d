#include "platform/exit_deadline.h"

#include <cstdlib>
#include <thread>

namespace miravel::platform {

void endProcessWithin(std::chrono::milliseconds limit, int status) {
    // Detached: a process that ends in time takes the thread with it, and
    // the thread touches nothing that the process's end destroys.
    std::thread([limit, status] {
        std::this_thread::sleep_for(limit);
        std::_Exit(status);
    }).detach();
}

}  // namespace miravel::platform
