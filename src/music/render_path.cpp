#include "music/render_path.h"

#include <atomic>

namespace miravel::music {

namespace {

bool detectAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

std::atomic<RenderPath>& currentPath() {
    static std::atomic<RenderPath> path{avx2Supported() ? RenderPath::avx2 : RenderPath::portable};
    return path;
}

}  // namespace

bool avx2Supported() {
    static const bool supported = detectAvx2();
    return supported;
}

RenderPath renderPath() { return currentPath().load(std::memory_order_relaxed); }

RenderPath setRenderPath(RenderPath path) {
    const RenderPath chosen = path == RenderPath::avx2 && !avx2Supported() ? RenderPath::portable : path;
    currentPath().store(chosen, std::memory_order_relaxed);
    return chosen;
}

}  // namespace miravel::music
