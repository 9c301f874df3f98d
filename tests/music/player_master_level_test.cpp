#include "player_test_support.h"

#include <gtest/gtest.h>

#include <optional>

// A binary of its own: the first start here must find the master level never
// set, which no other test in the process may have changed.
namespace miravel::music {
namespace {

struct LevelCase {
    std::optional<std::uint32_t> level;  // none: never set before the start
    std::uint32_t multiplier;
};

TEST(PlayerMasterLevel, NeverSetPlaysAtUnityAndEachLevelScalesTheNextStart) {
    testing::ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    const auto theme = testing::themeModule();
    const LevelCase cases[] = {
        {std::nullopt, 32'768},
        {13, 2'068},
        {200, 32'768},  // above 25 counts as 25; also: a start keeps a level once set
        {1, 130},
        {0, 1},  // a multiplier of 1 silences every 16-bit sample
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.level ? "level " + std::to_string(*row.level) : std::string("never set"));
        if (row.level) MusicSetMasterLevel(*row.level);
        const auto heard = testing::heardOnDisk("level", [&](const auto&) {
            ASSERT_NE(MusicPlay(testing::memorySource(theme), theme.size(), MUSIC_SOURCE_MEMORY), 0u);
            ASSERT_TRUE(testing::eventually([] { return MusicElapsedMs() >= 700; }));
        });
        const auto rendered =
            testing::offlineRender(theme, 0, row.multiplier, heard.size() / testing::kSamplesPerBlock);
        if (row.multiplier == 1) {
            EXPECT_TRUE(std::ranges::all_of(rendered, [](std::int16_t sample) { return sample == 0; }));
            EXPECT_TRUE(std::ranges::all_of(heard, [](std::int16_t sample) { return sample == 0; }));
        } else {
            testing::expectHeardIsRender(heard, rendered);
        }
    }
}

}  // namespace
}  // namespace miravel::music
