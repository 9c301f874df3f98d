#pragma once

#include <functional>

namespace miravel::platform {

// Runs a blocking job (a probe, a download) on a thread of its own while the
// window thread goes on handling its events: windows repaint, timers tick and
// the desktop's liveness pings are answered, so no window looks hung. The
// user's input (keys, clicks, the wheel) is held meanwhile, queued in order and
// not dropped: it reaches the windows after the job, exactly as if the window
// thread had blocked. Returns when the job has ended; an exception thrown by
// the job is thrown again here.
void runKeepingWindowsAlive(const std::function<void()>& job);

}  // namespace miravel::platform
