/*
 * Tests the block producer: convertBlock turns 32-bit mix accumulators into 16-bit samples plus a
 * levels word, and produce renders a loaded module block by block, reporting position, frame
 * count, song end and elapsed milliseconds. The conversion is checked against one formula on every
 * render path the machine supports. Modules come from test::loadModule, both looping and with
 * MUSIC_NO_LOOP.
 */
#include "music/block_producer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/player.h"
#include "music/render_path.h"
#include "music_test_support.h"

namespace miravel::music {
namespace {

// Per value: (|a| + 4080) / 8160, capped at 32767, then times the master level and shifted right
// 15. So 4080 rounds up to 1 and 4079 down to 0. 8160 x 1000 at level 16423 gives 1000 x 16423 >>
// 15 = 501. The most negative accumulator gives -32767, not -32768.
TEST(BlockProducer, ConvertsAccumulatorsRoundingHalfUpAndLimiting) {
    const struct {
        std::int32_t accumulator;
        std::uint32_t masterLevel;
        std::int16_t expected;
    } cases[] = {
        {8160, 32768, 1},
        {-8160, 32768, -1},
        {4080, 32768, 1},
        {-4080, 32768, -1},
        {4079, 32768, 0},
        {-4079, 32768, 0},
        {0, 32768, 0},
        {12240, 32768, 2},
        {2147483647, 32768, 32767},
        {-2147483647 - 1, 32768, -32767},
        {8160 * 32767, 32768, 32767},
        {8160 * 1000, 16423, 501},
        {8160 * 1000, 1, 0},
        {-8160 * 32767, 130, -129},
    };
    for (const auto& row : cases) {
        std::array<std::int32_t, 2048> accumulators{};
        accumulators.fill(row.accumulator);
        std::array<std::int16_t, 2048> out{};
        // All 2048 values are equal, so only out[0] is compared, and both halves of the returned
        // levels word must equal its magnitude.
        const std::uint32_t levels = convertBlock(accumulators.data(), row.masterLevel, out.data());
        EXPECT_EQ(out[0], row.expected) << row.accumulator << " at " << row.masterLevel;
        const std::uint32_t magnitude = row.expected < 0 ? -row.expected : row.expected;
        EXPECT_EQ(levels, (magnitude << 16) | magnitude);
    }
}

// Every quotient's rounding edges, both signs, at unity and below it, on
// every render path: the vector conversion divides by other means than the
// portable one and must agree with it on each edge.
TEST(BlockProducer, EveryRoundingEdgeConvertsAlikeOnEveryPath) {
    // Per quotient q, offset 4079 stays at q and 4080 rounds up to q + 1; -4080 lands exactly on
    // (q - 1) x 8160 + 4080 and rounds up to q, while -4081 falls to q - 1. std::max keeps
    // quotient 0's offsets from going negative.
    std::vector<std::int32_t> accumulators;
    for (std::int32_t quotient = 0; quotient <= 32767; ++quotient) {
        for (std::int32_t offset : {-4081, -4080, 4079, 4080}) {
            const std::int32_t magnitude = std::max(0, quotient * 8160 + offset);
            accumulators.push_back(magnitude);
            accumulators.push_back(-magnitude);
        }
    }
    // Pads to whole 2048-value blocks with a value that rounds to 32768 and is then capped at
    // 32767.
    accumulators.resize((accumulators.size() + 2047) / 2048 * 2048, 8160 * 32767 + 4080);
    const RenderPath initialPath = renderPath();
    for (const std::uint32_t level : {kUnityMasterLevel, 16423u}) {
        for (const RenderPath path : {RenderPath::portable, RenderPath::avx2}) {
            // setRenderPath hands back the path it actually set, so AVX2 is skipped where the
            // processor lacks it.
            if (setRenderPath(path) != path) continue;
            std::array<std::int16_t, 2048> out{};
            for (std::size_t first = 0; first < accumulators.size(); first += out.size()) {
                convertBlock(accumulators.data() + first, level, out.data());
                for (std::size_t index = 0; index < out.size(); ++index) {
                    const std::int32_t a = accumulators[first + index];
                    // The expected value uses the portable rule: round half up on the magnitude,
                    // cap it, scale it, then restore the sign.
                    const std::int32_t magnitude = std::min(32767, (std::abs(a) + 4080) / 8160);
                    const std::int32_t scaled = static_cast<std::int32_t>((magnitude * level) >> 15);
                    ASSERT_EQ(out[index], a < 0 ? -scaled : scaled)
                        << a << " at level " << level << (path == RenderPath::avx2 ? " (AVX2)" : " (portable)");
                }
            }
        }
    }
    // Restores the path so later tests run as they would have without this one.
    setRenderPath(initialPath);
}

TEST(BlockProducer, LevelsWordHoldsLeftAndRightMeans) {
    std::array<std::int32_t, 2048> accumulators{};
    for (std::size_t frame = 0; frame < 1024; ++frame) {
        // Left magnitudes 100 and 300 alternate, averaging 200; the right channel's single 1023
        // over 1024 frames truncates to 0, so the word is 200 << 16.
        accumulators[2 * frame] = frame % 2 ? 8160 * 100 : -8160 * 300;  // left mean 200
        accumulators[2 * frame + 1] = frame < 1 ? 8160 * 1023 : 0;       // right 1023 / 1024 = 0
    }
    std::array<std::int16_t, 2048> out{};
    EXPECT_EQ(convertBlock(accumulators.data(), kUnityMasterLevel, out.data()), 200u << 16);
}

TEST(BlockProducer, RendersBlocksReportsPositionAndElapsedAndPausesInPlace) {
    auto loaded = test::loadModule(testing::busySong(4, 16));
    BlockProducer& producer = *loaded.producer;
    std::array<std::byte, kBlockBytes> block{};
    BlockReport report{};
    // Six blocks of 6,144 frames in total.
    for (int index = 0; index < 6; ++index) report = producer.produce(block, false, kUnityMasterLevel);
    EXPECT_FALSE(report.songEnded);
    EXPECT_NE(report.levels, 0u);
    EXPECT_EQ(report.position, 1u);  // 6,144 frames: order 0, row 1
    const std::uint32_t elapsed = producer.elapsedMs();
    // 6,144 / 48 = 128 ms. A single block is 21.33 ms, so the sub-millisecond remainder has to be
    // carried from block to block to reach 128.
    EXPECT_EQ(elapsed, 6 * 1024 / 48);  // 128 ms, though no run of frames was a whole number of ms

    // A paused block is all zeros, reports no level, and moves neither the position nor the
    // elapsed time.
    const BlockReport paused = producer.produce(block, true, kUnityMasterLevel);
    EXPECT_EQ(paused.levels, 0u);
    EXPECT_EQ(paused.position, report.position);
    EXPECT_EQ(producer.elapsedMs(), elapsed);
    for (std::byte value : block) ASSERT_EQ(value, std::byte{0});
}

// Songs of one row at speed 1 (960 frames) and of 2, 3, 4 and 8 rows at speed
// 6 (5,760 frames a row): the shortest fits in one block, the longest ends on
// a block boundary.
struct SongOfFrames {
    std::uint16_t rows;
    std::uint16_t speed;
    std::uint32_t frames;
};
// Frames are rows x speed x 960: 1 x 1 x 960 = 960 fits in one block, while 8 x 6 x 960 = 46,080
// is exactly 45 blocks of 1,024.
constexpr SongOfFrames kSongsOfFrames[] = {{1, 1, 960}, {2, 6, 11'520}, {3, 6, 17'280}, {4, 6, 23'040}, {8, 6, 46'080}};

TEST(BlockProducer, UnderNoLoopTheLastBlockHoldsTheSongsLastFramesThenSilence) {
    for (const SongOfFrames& length : kSongsOfFrames) {
        SCOPED_TRACE(std::to_string(length.frames) + " frames");
        testing::XmModule module = testing::busySong(2, length.rows);
        module.speed = length.speed;
        auto loaded = test::loadModule(module, MUSIC_NO_LOOP);
        std::array<std::int16_t, 2 * kFramesPerBlock> block{};
        std::uint32_t frames = 0;
        BlockReport report{};
        // Runs frames / 1,024 + 1 blocks: one for 960 frames, and 46 for 46,080, whose last block
        // holds 0 frames and only reports the end.
        for (std::uint32_t index = 0; index <= length.frames / kFramesPerBlock; ++index) {
            // The end may be reported only by the last block of the loop.
            ASSERT_FALSE(report.songEnded) << "block " << index;
            report = loaded.producer->produce(block, false, kUnityMasterLevel);
            frames += report.frames;
        }
        EXPECT_TRUE(report.songEnded);
        EXPECT_EQ(frames, length.frames);
        const std::uint32_t lastFrames = length.frames % kFramesPerBlock;
        ASSERT_EQ(report.frames, lastFrames);
        if (lastFrames != 0) {
            EXPECT_TRUE(std::any_of(block.begin(), block.begin() + 2 * lastFrames, [](auto v) { return v != 0; }))
                << "the song sounds to its last frame";
        }
        // Everything after the song's last frame is silence, including the whole block when the
        // song ended on a boundary.
        EXPECT_TRUE(std::all_of(block.begin() + 2 * lastFrames, block.end(), [](auto v) { return v == 0; }));
        EXPECT_EQ(loaded.producer->elapsedMs(), length.frames / 48);

        // A non-zero pattern, so the zeros checked next must have been written by produce.
        block.fill(0x5A5A);
        report = loaded.producer->produce(block, false, kUnityMasterLevel);
        EXPECT_TRUE(report.songEnded) << "an ended song stays ended";
        EXPECT_EQ(report.frames, 0u);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](auto v) { return v == 0; }));
    }

    // A looping one-row song never ends and fills each block completely.
    auto looping = test::loadModule(testing::busySong(2, 1));
    std::array<std::byte, kBlockBytes> block{};
    for (int index = 0; index < 20; ++index) {
        const BlockReport report = looping.producer->produce(block, false, kUnityMasterLevel);
        EXPECT_FALSE(report.songEnded);
        EXPECT_EQ(report.frames, kFramesPerBlock);
    }
}

// After unload, title, elapsed time and heap use are all reset, and producing a block still
// reports no song end.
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
