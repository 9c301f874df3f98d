/*
 * Checks measureSongLength against small XM modules built in memory. songOf keeps busySong's note
 * layout but rebuilds its patterns at the given row counts, writes each effect word into its cell
 * and sets the order list. Each song loads with MUSIC_NO_LOOP, and its measured frames must equal
 * the expected count with limited clear. A second test caps the measurement and expects the cap
 * and the flag back.
 */
#include "music/song_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "music/player.h"
#include "music_test_support.h"

namespace miravel::music {
namespace {

// At 48 000 frames a second, a tick at tempo 125 lasts 2.5/125 s, which is 960 frames, and six
// ticks make 5 760.
constexpr std::uint64_t kFramesPerRow = 5'760;  // speed 6, tempo 125

struct EffectAt {
    std::uint16_t row;
    std::uint16_t channel;
    std::uint16_t effect;  // effect number and parameter, 0x0E62 for E62
};

// Patterns of looped notes on every channel, with the given effects.
testing::XmModule songOf(std::uint16_t channels, std::vector<std::tuple<std::uint16_t, std::vector<EffectAt>>> patterns,
                         std::vector<std::uint8_t> orders) {
    testing::XmModule module = testing::busySong(channels, 1);
    module.patterns.clear();
    for (const auto& [rows, effects] : patterns) {
        testing::XmPattern pattern = testing::busySong(channels, rows).patterns[0];
        for (const EffectAt& at : effects) {
            // Cells are row-major: row 5, channel 1 of a two-channel pattern is cell 11.
            testing::XmCell& cell = pattern.cells[std::size_t{at.row} * channels + at.channel];
            cell.effect = static_cast<std::uint8_t>(at.effect >> 8);
            cell.parameter = static_cast<std::uint8_t>(at.effect & 0xFF);
        }
        module.patterns.push_back(pattern);
    }
    module.orders = std::move(orders);
    return module;
}

// Each length as xmp and openmpt123 measure these modules too.
TEST(SongLength, EndsAtTheFirstReturnToAPlayedRowWithPatternLoopsExcepted) {
    // The last case traced: row 0 at speed 6, tempo 125 takes 5 760 frames and row 1 at speed 3
    // takes 2 880. From row 2 a tick at tempo 150 is 800 frames, so rows 2, 4, 5 and 6 take 2 400
    // each, and row 3, held three more times by EE3, takes 9 600: 27 840 in all.
    const struct {
        const char* what;
        testing::XmModule module;
        std::uint64_t frames;
    } songs[] = {
        {"nested loops on two channels: rows 2-3 four times within rows 1-5 three times",
         songOf(2, {{8, {{1, 0, 0x0E60}, {5, 0, 0x0E62}, {2, 1, 0x0E60}, {3, 1, 0x0E63}}}}, {0}), 36 * kFramesPerRow},
        {"a looping pattern in three orders", songOf(1, {{4, {{0, 0, 0x0E60}, {3, 0, 0x0E62}}}}, {0, 0, 0}),
         36 * kFramesPerRow},
        {"a loop, then B00 in the same order", songOf(1, {{8, {{2, 0, 0x0E60}, {4, 0, 0x0E61}, {7, 0, 0x0B00}}}}, {0}),
         11 * kFramesPerRow},
        {"B00 and D03 on one row: row 3 of order 0",
         songOf(2, {{4, {}}, {4, {{2, 0, 0x0B00}, {2, 1, 0x0D03}}}}, {0, 1}), 7 * kFramesPerRow},
        {"D10 into a pattern of 4 rows plays its row 0, not played in that order",
         songOf(1, {{4, {}}, {4, {{2, 0, 0x0D10}}}}, {0, 1, 0}), 11 * kFramesPerRow},
        {"speed 3, tempo 150 and a pattern delay before B00",
         songOf(1, {{8, {{1, 0, 0x0F03}, {2, 0, 0x0F96}, {3, 0, 0x0EE3}, {6, 0, 0x0B00}}}}, {0}), 27'840},
    };
    // The nested-loop case traced: row 0, then three passes of row 1, rows 2-3 four times and rows
    // 4-5 (11 rows each), then rows 6-7, which makes 36 rows.
    for (const auto& song : songs) {
        SCOPED_TRACE(song.what);
        auto loaded = test::loadModule(song.module, MUSIC_NO_LOOP);
        ASSERT_EQ(loaded.status, LoadStatus::ok);
        // One minute of frames, above every case here, so limited must stay false.
        const MeasuredLength length = measureSongLength(*loaded.producer, 48'000 * 60);
        EXPECT_EQ(length.frames, song.frames);
        EXPECT_FALSE(length.limited);
    }
}

TEST(SongLength, StopsAtTheLimitAndSaysSo) {
    auto loaded = test::loadModule(testing::busySong(1, 4), MUSIC_NO_LOOP);
    const MeasuredLength length = measureSongLength(*loaded.producer, 10'000);
    EXPECT_EQ(length.frames, 10'000u);
    EXPECT_TRUE(length.limited);
}

}  // namespace
}  // namespace miravel::music
