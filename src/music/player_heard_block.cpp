/*
 * Estimates the ring byte position at the end of the block now heard, from the device's last
 * buffer take and the time since.
 */
#include "music/player_heard_block.h"

#include "music/block_producer.h"

#include <algorithm>

namespace miravel::music {

namespace {

constexpr std::uint32_t kBlocksPerDeviceBuffer = platform::kWaveDeviceBufferFrames / kFramesPerBlock;
static_assert(kBlocksPerDeviceBuffer * kFramesPerBlock == platform::kWaveDeviceBufferFrames,
              "the device takes whole blocks at a time");
constexpr std::chrono::nanoseconds kBlockDuration{1'000'000'000LL * kFramesPerBlock / platform::kWaveSampleRate};

}  // namespace

std::uint32_t heardBytes(const platform::WavePlayPosition& position, std::chrono::steady_clock::time_point now) {
    constexpr auto kBlockBytes32 = static_cast<std::uint32_t>(kBlockBytes);
    // Before any take, position.bytes is the start, so this is the end of the first block.
    if (!position.tookAny) return position.bytes + kBlockBytes32;
    const auto sinceTake = std::max(now - position.advancedAt, std::chrono::steady_clock::duration::zero());
    // Capped at the buffer's last block, so a late device holds it.
    const auto blocksSince =
        static_cast<std::uint32_t>(std::min<std::int64_t>(sinceTake / kBlockDuration, kBlocksPerDeviceBuffer - 1));
    // Start of the last taken buffer, plus whole blocks: two blocks' time since gives the end of
    // its third block.
    return position.bytes - platform::kWaveDeviceBufferBytes + (blocksSince + 1) * kBlockBytes32;
}

}  // namespace miravel::music
