#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "music/block_producer.h"
#include "music/player.h"

// Loads any bytes as a module and renders its first seconds, seeking once on
// the way. Odd sizes play without looping so that the song end is reached too.
namespace {

constexpr std::size_t kFuzzHeapCapacity = std::size_t{64} << 20;
constexpr int kBlocksToRender = 50;  // about 1.1 seconds

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto producer = std::make_unique<miravel::music::BlockProducer>(kFuzzHeapCapacity);
    const std::uint32_t flags = (size & 1) ? miravel::music::MUSIC_NO_LOOP : 0;
    if (producer->loadMemory(data, size, flags) != miravel::music::LoadStatus::ok) return 0;
    std::array<std::int16_t, 2 * miravel::music::kFramesPerBlock> block{};
    for (int index = 0; index < kBlocksToRender; ++index) {
        if (index == kBlocksToRender / 2) producer->seekOrder(size % 7);
        const auto report = producer->produce(block, index % 17 == 16, miravel::music::kUnityMasterLevel);
        if (report.songEnded) break;
    }
    producer->unload();
    return 0;
}
