#include "allocation_counter.h"
#include "platform/wave_output.h"
#include "player_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace miravel::music {
namespace {

using testing::eventually;
using testing::expectRenderAt;
using testing::kSamplesInRing;
using testing::kSamplesPerBlock;
using testing::ringStart;
using testing::ScopedEnvironment;

constexpr std::uintptr_t kThemeResource = testing::kThemeResource;

class PlayerTest : public ::testing::Test {
protected:
    void TearDown() override {
        MusicPlay(0, 0, 0);
        EXPECT_TRUE(testing::holdsNothing());
    }

    ScopedEnvironment driver_{"SDL_AUDIODRIVER", "dummy"};
    const std::vector<std::uint8_t> theme_ = testing::themeModule();
};

TEST_F(PlayerTest, WhatReachesTheDeviceIsTheOfflineRender) {
    const auto heard = testing::heardOnDisk("render", [&](const auto&) {
        ASSERT_NE(MusicPlay(testing::memorySource(theme_), theme_.size(), MUSIC_SOURCE_MEMORY), 0u);
        ASSERT_TRUE(eventually([] { return MusicElapsedMs() >= 1'500; }));
    });
    const std::size_t start = ringStart(heard);
    ASSERT_GE(heard.size(), start + kSamplesInRing) << "the device played at least the pre-filled ring";
    const auto rendered = testing::offlineRender(theme_, 0, kUnityMasterLevel, heard.size() / kSamplesPerBlock);
    expectRenderAt(heard, start, rendered);
}

TEST_F(PlayerTest, NothingAllocatesWhileASongPlays) {
    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    ASSERT_TRUE(eventually([] { return MusicElapsedMs() >= 500; }));
    const std::uint64_t before = testing::allocationCount();
    // Two seconds of song: about 90 blocks mixed on the mixing thread, with
    // pauses, a seek and a level change from this one.
    MusicPause();
    MusicResume();
    MusicSeekOrder(2);
    MusicSetMasterLevel(25);
    ASSERT_TRUE(eventually([] { return MusicElapsedMs() >= 2'500; }));
    EXPECT_EQ(testing::allocationCount(), before);
}

TEST_F(PlayerTest, TheMixingThreadSleepsUntilTheDeviceTakesItsNextBuffer) {
    constexpr std::uint32_t kBuffer = platform::kWaveDeviceBufferBytes;
    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    ASSERT_TRUE(eventually([] { return playerDevicePosition() >= 16 * testing::kBytesPerBlock; }));
    const auto sleepsBefore = testing::sleepsOfThread(kMixingThreadName);
    ASSERT_TRUE(sleepsBefore.has_value());
    const std::uint32_t bytesBefore = playerDevicePosition();
    ASSERT_TRUE(eventually([&] { return playerDevicePosition() >= bytesBefore + 100 * testing::kBytesPerBlock; }));
    const auto sleeps = *testing::sleepsOfThread(kMixingThreadName) - *sleepsBefore;
    const std::uint32_t buffers = (playerDevicePosition() - bytesBefore) / kBuffer;
    // About one sleep for each buffer of several blocks the device takes (a
    // few more when the device is late); waking for every block would sleep
    // at least as often as blocks were taken.
    ASSERT_GE(kBuffer, 4 * testing::kBytesPerBlock);
    EXPECT_LE(sleeps, 2u * buffers) << buffers << " buffers";
}

TEST_F(PlayerTest, StartPausedPlaysSilenceUntilResumedThenTheSongFromItsStart) {
    const auto heard = testing::heardOnDisk("paused", [&](const auto& path) {
        ASSERT_NE(MusicPlay(kThemeResource, 0, MUSIC_START_PAUSED), 0u);
        EXPECT_EQ(MusicElapsedMs(), 0u);
        // Wait until the device has played beyond the 16 pre-filled blocks.
        ASSERT_TRUE(eventually([&] { return testing::fileSize(path) >= (kSamplesInRing + 4 * kSamplesPerBlock) * 2; }));
        EXPECT_EQ(MusicElapsedMs(), 0u) << "a paused song does not advance";
        EXPECT_EQ(MusicLevels(), 0u);
        EXPECT_EQ(MusicPosition(), 0u);
        MusicResume();
        ASSERT_TRUE(eventually([] { return MusicElapsedMs() >= 800; }));
    });
    // The song starts at a block boundary, at its very first frame, after at
    // least the 16 silent blocks of the ring.
    const std::size_t songStart = ringStart(heard);
    ASSERT_LT(songStart, heard.size());
    EXPECT_GE(songStart, kSamplesInRing + 2 * kSamplesPerBlock);
    const auto rendered = testing::offlineRender(theme_, 0, kUnityMasterLevel, heard.size() / kSamplesPerBlock);
    expectRenderAt(heard, songStart, rendered);
}

TEST_F(PlayerTest, StopWithSourceZeroIsHarmlessWhenIdleAndStopsAPlayingSong) {
    const std::size_t idleThreads = testing::threadCount();
    MusicPlay(0, 0, 0);
    EXPECT_TRUE(testing::holdsNothing());
    EXPECT_TRUE(testing::reportsNothing());

    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    EXPECT_STREQ(MusicTitle(), "Miravel - tema      ");
    ASSERT_TRUE(eventually([] { return MusicLevels() != 0 && MusicPosition() != 0 && MusicElapsedMs() > 500; }));
    const auto holdings = playerHoldings();
    EXPECT_TRUE(holdings.mixingThread && holdings.device && holdings.song);

    MusicPlay(0, 0, 0);
    EXPECT_TRUE(testing::holdsNothing());
    EXPECT_TRUE(testing::reportsNothing());
    EXPECT_EQ(testing::threadCount(), idleThreads) << "the mixing thread and the device's thread are gone";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio system is released with the device";
}

TEST_F(PlayerTest, AStartWhilePlayingStopsTheOldSongFirst) {
    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    const std::size_t playingThreads = testing::threadCount();
    ASSERT_TRUE(eventually([] { return MusicElapsedMs() >= 2'000; }));
    const std::uint32_t oldElapsed = MusicElapsedMs();

    ASSERT_NE(MusicPlay(testing::memorySource(theme_), theme_.size(), MUSIC_SOURCE_MEMORY), 0u);
    EXPECT_LT(MusicElapsedMs(), oldElapsed) << "the new song starts from its beginning";
    EXPECT_EQ(testing::threadCount(), playingThreads) << "no thread of the old song is left";
    EXPECT_STREQ(MusicTitle(), "Miravel - tema      ");
    ASSERT_TRUE(eventually([&] { return MusicElapsedMs() > 600; }));
}

TEST_F(PlayerTest, APauseDoesNotOutliveItsSong) {
    // Paused while playing, stopped, started again without the flag: it plays.
    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    MusicPause();
    MusicPlay(0, 0, 0);
    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    const std::uint32_t prefilled = MusicElapsedMs();
    EXPECT_GT(prefilled, 0u) << "the pre-fill mixed the song";
    EXPECT_TRUE(eventually([&] { return MusicElapsedMs() > prefilled; }));

    // Started paused, stopped, started again without the flag: it plays too.
    ASSERT_NE(MusicPlay(kThemeResource, 0, MUSIC_START_PAUSED), 0u);
    EXPECT_EQ(MusicElapsedMs(), 0u);
    MusicPlay(0, 0, 0);
    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    EXPECT_GT(MusicElapsedMs(), 0u);

    // Pausing and resuming while idle only sets the flag for nobody.
    MusicPlay(0, 0, 0);
    MusicPause();
    MusicResume();
    EXPECT_TRUE(testing::holdsNothing());
}

TEST_F(PlayerTest, PauseFreezesTheSongAndResumeGoesOnFromThere) {
    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    ASSERT_TRUE(eventually([] { return MusicElapsedMs() >= 700; }));
    MusicPause();
    // Blocks mixed before the pause still play; once the ring is all paused
    // blocks the heard levels fall to silence and the song stands still.
    ASSERT_TRUE(eventually([] { return MusicLevels() == 0; }));
    const std::uint32_t frozenElapsed = MusicElapsedMs();
    const std::uint32_t frozenPosition = MusicPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(MusicElapsedMs(), frozenElapsed);
    EXPECT_EQ(MusicPosition(), frozenPosition);
    MusicResume();
    EXPECT_TRUE(eventually([&] { return MusicElapsedMs() > frozenElapsed; }));
}

TEST_F(PlayerTest, APauseIsHeardOnceTheBlocksAlreadyMixedHavePlayed) {
    constexpr std::uint32_t kBlock = testing::kBytesPerBlock;
    std::uint32_t heardAtPause = 0;
    const auto heard = testing::heardOnDisk("pause-heard", [&](const auto&) {
        ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
        ASSERT_TRUE(eventually([] { return playerDevicePosition() >= 40 * kBlock; }));
        // Most likely after the thread refilled the ring for that take, when
        // the most is mixed ahead (the bound below holds whenever it falls).
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        MusicPause();
        heardAtPause = playerHeardPosition();
        ASSERT_TRUE(eventually([&] { return playerDevicePosition() >= heardAtPause + 24 * kBlock; }));
    });
    // The block heard at the pause sounds, and at most 15 blocks after it:
    // what was mixed before the pause and not yet heard never exceeds the
    // ring's 16 blocks, however the pause falls between the device's takes
    // and the thread's refills.
    const std::size_t start = ringStart(heard);
    const auto silent = [&](std::size_t block) {
        const auto first = heard.begin() + static_cast<std::ptrdiff_t>(start + block * kSamplesPerBlock);
        return std::all_of(first, first + static_cast<std::ptrdiff_t>(kSamplesPerBlock),
                           [](std::int16_t sample) { return sample == 0; });
    };
    std::size_t block = 0;
    while (start + (block + 1) * kSamplesPerBlock <= heard.size() && !silent(block)) ++block;
    ASSERT_LT(start + block * kSamplesPerBlock, heard.size()) << "the pause was heard";
    const std::size_t heardBlock = heardAtPause / kBlock - 1;
    EXPECT_GT(block, heardBlock);
    EXPECT_LE(block, heardBlock + 16);
}

// 960 ms of a note, then 960 ms of silence (a key-off on an instrument
// without a volume envelope), over and over: 45 loud blocks, 45 silent ones.
testing::XmModule loudThenSilent() {
    testing::XmModule module = testing::busySong(1, 16);
    module.patterns[0].cells[8].note = 97;
    return module;
}

// One report of the player read while the block heard stayed the same.
struct HeardReport {
    std::uint32_t heardBytes;
    std::uint32_t levels;
    std::uint32_t position;
    std::uint32_t elapsedMs;
};

// Reads the reports over and over until the device has taken `untilBytes`.
// The block heard is never one the device has not taken yet (but block 0
// before it took any).
void readReportsUntil(std::uint32_t untilBytes, std::vector<HeardReport>& reports) {
    ASSERT_TRUE(eventually([&] {
        const std::uint32_t before = playerHeardPosition();
        const HeardReport report{before, MusicLevels(), MusicPosition(), MusicElapsedMs()};
        const std::uint32_t after = playerHeardPosition();
        const std::uint32_t taken = playerDevicePosition();
        EXPECT_TRUE(taken == 0 || after <= taken) << after << " heard, " << taken << " taken";
        if (before / testing::kBytesPerBlock == after / testing::kBytesPerBlock) reports.push_back(report);
        return taken >= untilBytes;
    }));
}

std::uint32_t levelsOf(std::span<const std::int16_t> block) {
    std::uint32_t sums[2] = {0, 0};
    for (std::size_t i = 0; i < block.size(); ++i) sums[i % 2] += static_cast<std::uint32_t>(std::abs(block[i]));
    return ((sums[0] / music::kFramesPerBlock) << 16) | (sums[1] / music::kFramesPerBlock);
}

TEST_F(PlayerTest, LevelsPositionAndElapsedTimeDescribeTheBlockBeingHeardBeforeAndAfterAPause) {
    const auto module = testing::writeXm(loudThenSilent());
    constexpr std::uint32_t kBlock = testing::kBytesPerBlock;
    std::vector<HeardReport> reports;
    std::size_t reportsBeforePause = 0;
    std::size_t reportsAfterResume = 0;
    const auto heard = testing::heardOnDisk("heard-block", [&](const auto&) {
        ASSERT_NE(MusicPlay(testing::memorySource(module), module.size(), MUSIC_SOURCE_MEMORY), 0u);
        readReportsUntil(120 * kBlock, reports);
        MusicPause();
        reportsBeforePause = reports.size();
        readReportsUntil(playerDevicePosition() + 40 * kBlock, reports);
        MusicResume();
        reportsAfterResume = reports.size();
        readReportsUntil(playerDevicePosition() + 130 * kBlock, reports);
    });

    // The song's blocks as rendered offline, with what the producer reported.
    music::BlockProducer producer;
    ASSERT_EQ(producer.loadMemory(module.data(), module.size(), 0), music::LoadStatus::ok);
    std::vector<std::int16_t> rendered;
    std::vector<std::uint32_t> renderedPositions;
    std::array<std::int16_t, kSamplesPerBlock> block{};
    for (int index = 0; index < 400; ++index) {
        renderedPositions.push_back(producer.produce(block, false, kUnityMasterLevel).position);
        rendered.insert(rendered.end(), block.begin(), block.end());
    }
    const auto renderedBlock = [&](std::size_t index) {
        return std::span<const std::int16_t>(rendered).subspan(index * kSamplesPerBlock, kSamplesPerBlock);
    };

    const std::size_t start = ringStart(heard);
    std::size_t loud[3] = {0, 0, 0};  // before the pause, during it, after it
    std::size_t silent[3] = {0, 0, 0};
    for (std::size_t index = 0; index < reports.size(); ++index) {
        const HeardReport& report = reports[index];
        if (report.heardBytes == 0) continue;
        // The block heard, and the song's block whose end the elapsed time
        // names: the frames before it end are a whole number of blocks, so
        // the elapsed time names one block at most.
        const std::size_t heardIndex = (report.heardBytes - 1) / kBlock;
        const std::size_t songBlock = (std::uint64_t{report.elapsedMs} * 48 + 1023) / music::kFramesPerBlock;
        SCOPED_TRACE("report " + std::to_string(index) + " while block " + std::to_string(heardIndex) +
                     " was heard, elapsed " + std::to_string(report.elapsedMs) + " ms");
        ASSERT_GE(songBlock, 1u);
        ASSERT_EQ(songBlock * music::kFramesPerBlock / 48, report.elapsedMs) << "the end of a block";
        ASSERT_LE(start + (heardIndex + 1) * kSamplesPerBlock, heard.size());
        const auto heardBlock =
            std::span<const std::int16_t>(heard).subspan(start + heardIndex * kSamplesPerBlock, kSamplesPerBlock);
        EXPECT_EQ(report.levels, levelsOf(heardBlock));
        EXPECT_EQ(report.position, renderedPositions[songBlock - 1]);
        const bool isSilent = std::ranges::all_of(heardBlock, [](std::int16_t sample) { return sample == 0; });
        if (!isSilent) {
            EXPECT_TRUE(std::ranges::equal(heardBlock, renderedBlock(songBlock - 1)))
                << "the block heard is the song's block that the elapsed time names";
        }
        const int phase = index < reportsBeforePause ? 0 : index < reportsAfterResume ? 1 : 2;
        ++(isSilent ? silent : loud)[phase];
    }
    EXPECT_GT(loud[0], 0u);
    EXPECT_GT(silent[0], 0u);
    EXPECT_GT(silent[1], 0u);
    EXPECT_GT(loud[2], 0u);
    EXPECT_GT(silent[2], 0u);
}

TEST_F(PlayerTest, SeekTakesTheOrderPositionFromTheLowerSixteenBits) {
    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    MusicSeekOrder(3);
    EXPECT_TRUE(eventually([] { return MusicPosition() >> 16 == 3; }));
    MusicSeekOrder(0x1'0002);
    EXPECT_TRUE(eventually([] { return MusicPosition() >> 16 == 2; }));
    MusicPlay(0, 0, 0);
    MusicSeekOrder(1);  // nothing to seek while idle
    EXPECT_TRUE(testing::reportsNothing());
}

TEST_F(PlayerTest, UnderNoLoopTheWholeSongIsHeardThenThePlayerFallsSilentAndLetsGo) {
    // One row at speed 1 and 2 to 4 rows at speed 6: 960, 11,520, 17,280 and
    // 23,040 frames, all shorter than the 16 pre-filled blocks but the last.
    const struct {
        std::uint16_t rows;
        std::uint16_t speed;
        std::size_t frames;
    } songs[] = {{1, 1, 960}, {2, 6, 11'520}, {3, 6, 17'280}, {4, 6, 23'040}};
    for (const auto& song : songs) {
        SCOPED_TRACE(std::to_string(song.frames) + " frames");
        testing::XmModule description = testing::busySong(2, song.rows);
        description.speed = song.speed;
        const auto module = testing::writeXm(description);
        const auto heard = testing::heardOnDisk("no-loop", [&](const auto&) {
            ASSERT_NE(MusicPlay(testing::memorySource(module), module.size(), MUSIC_SOURCE_MEMORY | MUSIC_NO_LOOP), 0u);
            ASSERT_TRUE(eventually([] { return !playerHoldings().device; }));
            EXPECT_TRUE(testing::reportsNothing());
            // The song's memory waits for the next call.
            EXPECT_TRUE(playerHoldings().song);
        });
        EXPECT_TRUE(testing::holdsNothing());
        const auto rendered = testing::offlineRender(module, MUSIC_NO_LOOP, kUnityMasterLevel, 1'000);
        ASSERT_EQ(rendered.size(), 2 * song.frames) << "the offline render lasts the song";
        testing::expectHeardIsRender(heard, rendered);
        const std::size_t songEnd = ringStart(heard) + rendered.size();
        ASSERT_GE(heard.size(), songEnd) << "the song's last block was heard";
        const std::size_t lastBlock = songEnd - (rendered.size() % kSamplesPerBlock);
        EXPECT_TRUE(std::any_of(heard.begin() + static_cast<std::ptrdiff_t>(lastBlock),
                                heard.begin() + static_cast<std::ptrdiff_t>(songEnd),
                                [](std::int16_t sample) { return sample != 0; }))
            << "the song's last partial block sounds";
        EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(songEnd), heard.end(),
                                [](std::int16_t sample) { return sample == 0; }))
            << "nothing but silence after the song's end";
    }
}

TEST_F(PlayerTest, AStartRightAfterASongEndedUnderNoLoopPlays) {
    const auto module = testing::writeXm(testing::busySong(2, 2));
    ASSERT_NE(MusicPlay(testing::memorySource(module), module.size(), MUSIC_SOURCE_MEMORY | MUSIC_NO_LOOP), 0u);
    ASSERT_TRUE(eventually([] { return !playerHoldings().device; }));
    ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
    EXPECT_TRUE(eventually([] { return MusicElapsedMs() > 500; }));
}

TEST_F(PlayerTest, AProgramThatExitsWhilePlayingEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MusicPlay(kThemeResource, 0, 0);
            std::exit(MusicElapsedMs() > 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

struct FailedStart {
    const char* what;
    std::uintptr_t source;
    std::uintptr_t sizeOrModule;
    std::uint32_t flags;
    const char* audioDriver = "dummy";
};

TEST_F(PlayerTest, EveryFailedStartReturnsZeroAndLeavesNothingOpen) {
    const std::vector<std::uint8_t> rejected(400, 0);  // song length 0
    const std::string missingFile = "/nonexistent/miravel/theme.xm";
    const std::size_t idleThreads = testing::threadCount();
    const FailedStart cases[] = {
        {"rejected module", testing::memorySource(rejected), rejected.size(), MUSIC_SOURCE_MEMORY},
        {"missing file", reinterpret_cast<std::uintptr_t>(missingFile.c_str()), 0, MUSIC_SOURCE_FILE},
        {"missing resource", 999, 0, 0},
        {"resource of another module", kThemeResource, 0x1234, 0},
        {"empty memory block", testing::memorySource(theme_), 0, MUSIC_SOURCE_MEMORY},
        {"no sound device", kThemeResource, 0, 0, "no-such-driver"},
    };
    for (const bool whilePlaying : {false, true}) {
        for (const auto& start : cases) {
            SCOPED_TRACE(std::string(start.what) + (whilePlaying ? " while playing" : " while idle"));
            if (whilePlaying) {
                ASSERT_NE(MusicPlay(kThemeResource, 0, 0), 0u);
            }
            ScopedEnvironment driver("SDL_AUDIODRIVER", start.audioDriver);
            EXPECT_EQ(MusicPlay(start.source, start.sizeOrModule, start.flags), 0u);
            EXPECT_TRUE(testing::holdsNothing());
            EXPECT_TRUE(testing::reportsNothing());
            EXPECT_EQ(testing::threadCount(), idleThreads);
            EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        }
    }
}

TEST_F(PlayerTest, PlaysAModuleFromAFile) {
    testing::TemporaryFile file("theme.xm");
    {
        std::ofstream out(file.path(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(theme_.data()), static_cast<std::streamsize>(theme_.size()));
    }
    const std::string path = file.path().string();
    ASSERT_NE(MusicPlay(reinterpret_cast<std::uintptr_t>(path.c_str()), 0, MUSIC_SOURCE_FILE), 0u);
    EXPECT_STREQ(MusicTitle(), "Miravel - tema      ");
    // Memory wins when both source bits are set.
    ASSERT_NE(MusicPlay(testing::memorySource(theme_), theme_.size(), MUSIC_SOURCE_MEMORY | MUSIC_SOURCE_FILE), 0u);
    EXPECT_TRUE(eventually([] { return MusicElapsedMs() > 500; }));
}

}  // namespace
}  // namespace miravel::music
