#include "music/render_path.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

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

// MIRAVEL_RENDER_PATH=portable or avx2 forces a path in every program, so the
// portable code can be heard and measured on a processor with AVX2.
RenderPath initialPath() { return chooseRenderPath(std::getenv("MIRAVEL_RENDER_PATH"), avx2Supported()); }

std::atomic<RenderPath>& currentPath() {
    static std::atomic<RenderPath> path{initialPath()};
    return path;
}

}  // namespace

bool avx2Supported() {
    static const bool supported = detectAvx2();
    return supported;
}

RenderPath chooseRenderPath(const char* forced, bool avx2Available) {
    if (forced != nullptr && std::strcmp(forced, "portable") == 0) return RenderPath::portable;
    return avx2Available ? RenderPath::avx2 : RenderPath::portable;
}

RenderPath renderPath() { return currentPath().load(std::memory_order_relaxed); }

RenderPath setRenderPath(RenderPath path) {
    const RenderPath chosen = path == RenderPath::avx2 && !avx2Supported() ? RenderPath::portable : path;
    currentPath().store(chosen, std::memory_order_relaxed);
    return chosen;
}

}  // namespace miravel::music
