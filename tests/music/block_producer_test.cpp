#include "music/block_producer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "music/player.h"
#include "music_test_support.h"

namespace miravel::music {
namespace {

TEST(BlockProducer, ConvertsAccumulatorsRoundingHalfUpAndLimiting) {
    const struct {
        std::int32_t accumulator;
        std::uint32_t masterLevel;
        std::int16_t expected;
    } cases[] = {
        {8160, 32768, 1},      {-8160, 32768, -1},    {4080, 32768, 1},       {-4080, 32768, -1},
        {4079, 32768, 0},      {-4079, 32768, 0},     {0, 32768, 0},          {12240, 32768, 2},
        {2147483647, 32768, 32767}, {-2147483647 - 1, 32768, -32767}, {8160 * 32767, 32768, 32767},
        {8160 * 1000, 16423, 501},  {8160 * 1000, 1, 0},  {-8160 * 32767, 130, -129},
    };
    for (const auto& row : cases) {
        std::array<std::int32_t, 2048> accumulators{};
        accumulators.fill(row.accumulator);
        std::array<std::int16_t, 2048> out{};
        const std::uint32_t levels = convertBlock(accumulators.data(), row.masterLevel, out.data());
        EXPECT_EQ(out[0], row.expected) << row.accumulator << " at " << row.masterLevel;
        const std::uint32_t magnitude = row.expected < 0 ? -row.expected : row.expected;
        EXPECT_EQ(levels, (magnitude << 16) | magnitude);
    }
}

TEST(BlockProducer, LevelsWordHoldsLeftAndRightMeans) {
    std::array<std::int32_t, 2048> accumulators{};
    for (std::size_t frame = 0; frame < 1024; ++frame) {
        accumulators[2 * frame] = frame % 2 ? 8160 * 100 : -8160 * 300;  // left mean 200
        accumulators[2 * frame + 1] = frame < 1 ? 8160 * 1023 : 0;         // right 1023 / 1024 = 0
    }
    std::array<std::int16_t, 2048> out{};
    EXPECT_EQ(convertBlock(accumulators.data(), kUnityMasterLevel, out.data()), 200u << 16);
}

TEST(BlockProducer, RendersBlocksReportsPositionAndElapsedAndPausesInPlace) {
    auto loaded = test::loadModule(testing::busySong(4, 16));
    BlockProducer& producer = *loaded.producer;
    std::array<std::byte, kBlockBytes> block{};
    BlockReport report{};
    for (int index = 0; index < 6; ++index) report = producer.produce(block, false, kUnityMasterLevel);
    EXPECT_FALSE(report.songEnded);
    EXPECT_NE(report.levels, 0u);
    EXPECT_EQ(report.position, 1u);  // 6,144 frames: order 0, row 1
    const std::uint32_t elapsed = producer.elapsedMs();
    EXPECT_EQ(elapsed, 6 * 1024 / 48);  // 128 ms, though no run of frames was a whole number of ms

    const BlockReport paused = producer.produce(block, true, kUnityMasterLevel);
    EXPECT_EQ(paused.levels, 0u);
    EXPECT_EQ(paused.position, report.position);
    EXPECT_EQ(producer.elapsedMs(), elapsed);
    for (std::byte value : block) ASSERT_EQ(value, std::byte{0});
}

TEST(BlockProducer, SignalsSongEndUnderNoLoopWithoutTouchingTheBlock) {
    testing::XmModule module = testing::busySong(2, 2);
    module.speed = 1;
    module.orders = {0, 0};  // four rows of 960 frames: 3,840 frames
    auto loaded = test::loadModule(module, MUSIC_NO_LOOP);
    std::array<std::byte, kBlockBytes> block{};
    for (int index = 0; index < 3; ++index) {
        EXPECT_FALSE(loaded.producer->produce(block, false, kUnityMasterLevel).songEnded) << index;
    }
    block.fill(std::byte{0x5A});
    EXPECT_TRUE(loaded.producer->produce(block, false, kUnityMasterLevel).songEnded);
    for (std::byte value : block) ASSERT_EQ(value, std::byte{0x5A});

    auto looping = test::loadModule(module);
    for (int index = 0; index < 20; ++index) {
        EXPECT_FALSE(looping.producer->produce(block, false, kUnityMasterLevel).songEnded);
    }
}

TEST(BlockProducer, UnloadClearsTitleAndPosition) {
    auto loaded = test::loadModule(testing::busySong(2, 4));
    EXPECT_STREQ(loaded.producer->title(), "test song");
    loaded.producer->unload();
    EXPECT_STREQ(loaded.producer->title(), "");
    EXPECT_EQ(loaded.producer->elapsedMs(), 0u);
    EXPECT_EQ(loaded.producer->heap().used(), 0u);
    std::array<std::byte, kBlockBytes> block{};
    EXPECT_FALSE(loaded.producer->produce(block, false, kUnityMasterLevel).songEnded);
}

}  // namespace
}  // namespace miravel::music
