#include <benchmark/benchmark.h>

#include <time.h>

#include <array>
#include <memory>

#include "music/block_producer.h"
#include "music/render_path.h"
#include "xm_fixture_set.h"
#include "xm_writer.h"

// Rendering speed of written songs with every channel playing a looped 16-bit
// note, plain and with effects in every cell, on the portable and the AVX2
// code path: how many times faster than real time, and the cost of one
// voice-frame.
namespace {

// Processor time of this thread: the machine may be shared, wall time is not the cost.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void renderModule(benchmark::State& state, const miravel::testing::XmModule& module, std::uint16_t channels) {
    const auto path = static_cast<miravel::music::RenderPath>(state.range(1));
    const miravel::music::RenderPath initialPath = miravel::music::renderPath();
    if (miravel::music::setRenderPath(path) != path) {
        miravel::music::setRenderPath(initialPath);
        state.SkipWithError("this processor lacks the code path's instructions");
        return;
    }
    const auto bytes = miravel::testing::writeXm(module);
    auto producer = std::make_unique<miravel::music::BlockProducer>();
    if (producer->loadMemory(bytes.data(), bytes.size(), 0) != miravel::music::LoadStatus::ok) {
        state.SkipWithError("the written song did not load");
        return;
    }
    std::array<std::int16_t, 2 * miravel::music::kFramesPerBlock> block{};
    const double start = threadSeconds();
    for (auto _ : state) {
        producer->produce(block, false, miravel::music::kUnityMasterLevel);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    const double seconds = threadSeconds() - start;
    const double frames = static_cast<double>(state.iterations()) * miravel::music::kFramesPerBlock;
    // Seconds of audio made per second of processor time.
    state.counters["x_realtime"] = frames / 48000.0 / seconds;
    // A voice-frame is one channel's note mixed for one output frame.
    state.counters["ns_per_voice_frame"] = seconds * 1e9 / (frames * channels);
    miravel::music::setRenderPath(initialPath);
}

void renderSong(benchmark::State& state) {
    const auto channels = static_cast<std::uint16_t>(state.range(0));
    renderModule(state, miravel::testing::busySong(channels), channels);
}

void renderEffectSong(benchmark::State& state) {
    const auto channels = static_cast<std::uint16_t>(state.range(0));
    renderModule(state, miravel::testing::effectHeavySong(channels), channels);
}

}  // namespace

// Arguments: channels, and the code path (0 portable, 1 AVX2).
BENCHMARK(renderSong)->ArgsProduct({{4, 8, 32}, {0, 1}})->ArgNames({"channels", "avx2"})->Unit(benchmark::kMicrosecond);
BENCHMARK(renderEffectSong)
    ->ArgsProduct({{4, 8, 32}, {0, 1}})
    ->ArgNames({"channels", "avx2"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
