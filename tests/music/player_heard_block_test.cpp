/*
 * Checks heardBytes, which turns the device's last take (its running byte count, the time of the
 * take, and whether any take happened) and a clock reading into the byte count at the end of the
 * block being heard. Each case is one take of a four-block buffer and one clock reading.
 */
#include "music/player_heard_block.h"

#include "music/block_producer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace miravel::music {
namespace {

using namespace std::chrono_literals;

constexpr auto kBlock = static_cast<std::uint32_t>(kBlockBytes);
constexpr std::uint32_t kBuffer = platform::kWaveDeviceBufferBytes;
// 1,024 frames at 48,000 Hz.
constexpr std::chrono::nanoseconds kBlockTime{21'333'334};

TEST(PlayerHeardBlock, IsTheBlockOfTheLastTakeThatTheTimeSinceTheTakeReaches) {
    ASSERT_EQ(kBuffer, 4 * kBlock) << "the cases below take four blocks at a time";
    // A base well past zero, so the case that reads the clock 2 ms before the take stays a valid
    // time point.
    const auto takenAt = std::chrono::steady_clock::time_point(1'000s);
    // clang-format off
    const struct {
        const char* what;
        platform::WavePlayPosition position;
        std::chrono::nanoseconds sinceTake;
        // A running byte count that wraps at 2^32, as the last case shows.
        std::uint32_t heardEnd;
    } cases[] = {
        {"nothing taken yet", {0, takenAt, false}, 500ms, kBlock},
        {"the first take, at once", {kBuffer, takenAt, true}, 0ns, kBlock},
        {"the first take, a block's time less a little later", {kBuffer, takenAt, true}, kBlockTime - 1ms, kBlock},
        {"the first take, a block's time later", {kBuffer, takenAt, true}, kBlockTime, 2 * kBlock},
        {"the first take, 3.5 blocks' time later", {kBuffer, takenAt, true}, 7 * kBlockTime / 2, 4 * kBlock},
        {"a late device holds the last block taken", {kBuffer, takenAt, true}, 10 * kBlockTime, 4 * kBlock},
        {"a clock read before the take", {5 * kBuffer, takenAt, true}, -2ms, 4 * kBuffer + kBlock},
        {"a later take, two blocks' time on", {5 * kBuffer, takenAt, true}, 2 * kBlockTime + 1ms,
         4 * kBuffer + 3 * kBlock},
        {"a take that wrapped the count at 2^32", {0, takenAt, true}, kBlockTime + 1ms, 0u - kBuffer + 2 * kBlock},
    };
    // clang-format on
    for (const auto& heard : cases) {
        SCOPED_TRACE(heard.what);
        // Expected: take start (count less one buffer), plus one block, plus a block for each
        // whole block time elapsed, capped at the count. For example, 5 buffers less 1 is 4
        // buffers, then 2 blocks' time plus 1 ms gives 4 buffers plus 3 blocks.
        EXPECT_EQ(heardBytes(heard.position, takenAt + heard.sinceTake), heard.heardEnd);
    }
}

}  // namespace
}  // namespace miravel::music
