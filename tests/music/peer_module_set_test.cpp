#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "music/player.h"
#include "music_test_support.h"
#include "peer_module_set.h"

namespace miravel::music::test {
namespace {

constexpr std::uint32_t kBlocksPerSecond = 48000 / kFramesPerBlock;

// The songs compared with other trackers load, last about 30 seconds when
// played once, and sound in every second of it (a writer mistake such as an
// instrument number beyond the list or an unplayable sample shows up here).
TEST(PeerModuleSet, EverySongLoadsAndSoundsForAboutThirtySeconds) {
    const auto set = testing::peerModuleSet();
    ASSERT_EQ(set.size(), 12u);
    for (const auto& [name, module] : set) {
        SCOPED_TRACE(name);
        LoadedModule loaded = loadModule(module, MUSIC_NO_LOOP);
        ASSERT_EQ(loaded.status, LoadStatus::ok);
        EXPECT_EQ(loaded.song().channelCount, module.channels);
        std::array<std::int16_t, 2 * kFramesPerBlock> block{};
        std::uint32_t seconds = 0;
        bool ended = false;
        // A song that jumps back never ends; 40 seconds are enough to see it.
        while (!ended && seconds < 40) {
            std::uint64_t loudness = 0;
            for (std::uint32_t index = 0; index < kBlocksPerSecond; ++index) {
                const BlockReport report = loaded.producer->produce(block, false, kUnityMasterLevel);
                if (report.songEnded) {
                    ended = true;
                    break;
                }
                for (std::int16_t value : block) loudness += static_cast<std::uint64_t>(std::abs(value));
            }
            if (!ended) {
                EXPECT_GT(loudness, 1000u * kBlocksPerSecond) << "silent second " << seconds;
            }
            ++seconds;
        }
        if (name == "song-flow") {
            EXPECT_FALSE(ended);
        } else {
            EXPECT_TRUE(ended);
            EXPECT_GE(seconds, 30u);
            EXPECT_LE(seconds, 32u);
        }
    }
}

}  // namespace
}  // namespace miravel::music::test
