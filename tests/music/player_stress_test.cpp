#include "player_test_support.h"

#include <gtest/gtest.h>

#include <random>

// Start, pause, resume, seek, level changes, reports and stop from the
// caller's thread against the running mixing thread, in a random but
// repeatable order. Meant above all for ThreadSanitizer and LeakSanitizer
// (scripts/sanitize); without them it checks that the player survives it and
// ends holding nothing.
namespace miravel::music {
namespace {

TEST(PlayerStress, EntryPointsAgainstTheMixingThread) {
    testing::ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    const auto theme = testing::themeModule();
    // Ends within a fraction of a second under MUSIC_NO_LOOP, so songs also
    // end by themselves while the caller pokes at the player.
    const auto shortSong = testing::writeXm(testing::busySong(2, 4));
    const std::uint32_t startFlags[] = {0, MUSIC_START_PAUSED, MUSIC_NO_LOOP, MUSIC_NO_LOOP | MUSIC_START_PAUSED};
    std::mt19937 random(20261213);
    std::uint32_t checksum = 0;
    int starts = 0;
    for (int step = 0; step < 600; ++step) {
        switch (random() % 10) {
        case 0: {
            const std::uint32_t flags = startFlags[random() % 4];
            const auto& module = random() % 2 == 0 ? theme : shortSong;
            const auto started = random() % 3 == 0
                ? MusicPlay(testing::kThemeResource, 0, flags)
                : MusicPlay(testing::memorySource(module), module.size(), flags | MUSIC_SOURCE_MEMORY);
            EXPECT_NE(started, 0u);
            ++starts;
            break;
        }
        case 1: MusicPlay(0, 0, 0); break;
        case 2: MusicPause(); break;
        case 3: MusicResume(); break;
        case 4: MusicSeekOrder(random() % 6); break;
        case 5: MusicSetMasterLevel(random() % 30); break;
        default:
            checksum += MusicLevels() + MusicPosition() + MusicElapsedMs() + static_cast<std::uint8_t>(MusicTitle()[0]);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 8'000));
    }
    MusicPlay(0, 0, 0);
    EXPECT_GT(starts, 20);
    EXPECT_TRUE(testing::holdsNothing());
    EXPECT_TRUE(testing::reportsNothing());
    ::testing::Test::RecordProperty("checksum", static_cast<int>(checksum));
}

}  // namespace
}  // namespace miravel::music
