#include "platform/wave_output.h"
#include "player_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

// Start, pause, resume, seek, level changes, reports and stop from the
// caller's thread against the running mixing thread, in a random but
// repeatable order. Meant above all for ThreadSanitizer and LeakSanitizer
// (scripts/sanitize); without them it checks that the player survives it and
// ends holding nothing.
namespace miravel::music {
namespace {

using testing::eventually;

TEST(PlayerStress, EntryPointsAgainstTheMixingThread) {
    testing::ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    const auto theme = testing::themeModule();
    // Ends within a fraction of a second under MUSIC_NO_LOOP, so songs also
    // end by themselves while the caller pokes at the player.
    const auto shortSong = testing::writeXm(testing::busySong(2, 4));
    const std::uint32_t startFlags[] = {0, MUSIC_START_PAUSED, MUSIC_NO_LOOP, MUSIC_NO_LOOP | MUSIC_START_PAUSED};
    std::mt19937 random(20261213);
    int starts = 0;
    int songEnds = 0;
    bool endingSongStarted = false;  // the short song under MUSIC_NO_LOOP
    for (int step = 0; step < 600; ++step) {
        switch (random() % 10) {
        case 0: {
            const std::uint32_t flags = startFlags[random() % 4];
            const bool fromResource = random() % 3 == 0;
            const bool shortOne = !fromResource && random() % 2 == 0;
            const auto& module = shortOne ? shortSong : theme;
            const auto started =
                fromResource ? MusicPlay(testing::kThemeResource, 0, flags)
                             : MusicPlay(testing::memorySource(module), module.size(), flags | MUSIC_SOURCE_MEMORY);
            EXPECT_NE(started, 0u);
            ++starts;
            endingSongStarted = shortOne && (flags & MUSIC_NO_LOOP) != 0;
            break;
        }
        case 7:
            // Let a short song end by itself now and then, so the caller's
            // next move meets a mixing thread that closed the device itself.
            if (endingSongStarted) {
                MusicResume();
                if (eventually([] { return !playerHoldings().device; })) ++songEnds;
                endingSongStarted = false;
            }
            break;
        case 1:
            MusicPlay(0, 0, 0);
            endingSongStarted = false;
            break;
        case 2: MusicPause(); break;
        case 3: MusicResume(); break;
        case 4: MusicSeekOrder(random() % 6); break;
        case 5: MusicSetMasterLevel(random() % 30); break;
        case 6: EXPECT_GE(platform::waveOutputDeviceCount(), 1); break;  // as the about window does
        default:
            // Reports may lag or mix neighbouring blocks but never run out of
            // the 16 block records.
            EXPECT_LT(MusicPosition() >> 16, 256u);
            static_cast<void>(MusicLevels() + MusicElapsedMs() + std::string(MusicTitle()).size());
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 8'000));
    }
    MusicPlay(0, 0, 0);
    EXPECT_GT(starts, 20);
    EXPECT_GT(songEnds, 0);
    EXPECT_TRUE(testing::holdsNothing());
    EXPECT_TRUE(testing::reportsNothing());
}

}  // namespace
}  // namespace miravel::music
