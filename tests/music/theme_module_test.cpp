/*
 * Loads the program's built-in module from its resources and checks its size and song header. It
 * then renders the module block by block without looping until it reports its end, requiring
 * twenty to forty seconds at 48 000 frames a second and a loudest sample above 1 000 and below
 * full scale.
 */
#include "music/block_producer.h"
#include "music/player.h"
#include "platform/program_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

// The program's own tune, resource 101 of type 10: what the about window plays.
namespace miravel::music {
namespace {

TEST(ThemeModule, IsAFourChannelOneInstrumentAmigaTuneOfTwentyToFortySeconds) {
    const auto bytes = platform::findResource(platform::kProgramModule, platform::kResourceTypeRawData, 101);
    ASSERT_FALSE(bytes.empty());
    EXPECT_LT(bytes.size(), 8'192u) << "a few kilobytes";

    BlockProducer producer;
    ASSERT_EQ(producer.loadMemory(bytes.data(), bytes.size(), MUSIC_NO_LOOP), LoadStatus::ok);
    const Song& song = *producer.song();
    EXPECT_EQ(song.channelCount, 4u);
    EXPECT_EQ(song.instrumentCount, 1u);
    EXPECT_FALSE(song.linearFrequencies);
    EXPECT_EQ(song.restartPosition, 0u) << "the loop starts over from the top";

    std::array<std::int16_t, 2 * kFramesPerBlock> block{};
    std::uint32_t blocks = 0;
    int loudest = 0;
    // The 48 000-block cap ends the loop if the end is never reported; the block that reports it
    // is neither counted nor scanned.
    while (!producer.produce(block, false, kUnityMasterLevel).songEnded && blocks < 48'000) {
        ++blocks;
        // The sample is widened to int, so -32768 measures 32768 and fails the clipping check.
        for (const std::int16_t sample : block) loudest = std::max(loudest, std::abs(int{sample}));
    }
    const double seconds = blocks * double{kFramesPerBlock} / 48'000;
    EXPECT_GE(seconds, 20.0);
    EXPECT_LE(seconds, 40.0);
    EXPECT_GT(loudest, 1'000) << "audible";
    EXPECT_LT(loudest, 32'767) << "never clipped";
}

}  // namespace
}  // namespace miravel::music
