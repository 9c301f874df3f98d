/*
 * Tests mixVoice and startNote. mixVoice adds one voice's sample values times its left and right
 * gains into an interleaved stereo int32 buffer and moves its position, gains and loop state on.
 * startNote hands a new note to the other voice of a pair. playingVoice builds a voice already
 * settled at its gains, and expectedContribution gives what one value at a whole position adds.
 * Render paths that setRenderPath cannot select are skipped, and tests that switch paths put back
 * the one they found.
 */
#include "music/voice_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "music/render_path.h"

#include "music_test_support.h"

namespace miravel::music {
namespace {

using test::OwnedSample;

// The step per output frame is stepInteger plus stepFraction/2^32 sample values. Gains are held in
// 16.16 form, so a target of 16384 settles at 16384 << 16.
Voice playingVoice(const SampleRecord& sample, std::uint32_t stepInteger, std::uint32_t stepFraction,
                   std::int32_t leftTarget, std::int32_t rightTarget) {
    Voice voice{};
    voice.sample = &sample;
    voice.stepInteger = stepInteger;
    voice.stepFraction = stepFraction;
    voice.leftTarget = leftTarget;
    voice.rightTarget = rightTarget;
    // Already at its targets: no ramp.
    voice.leftGain = leftTarget << 16;
    voice.rightGain = rightTarget << 16;
    return voice;
}

// A value met on a whole position, at a side gain.
std::int32_t expectedContribution(std::int32_t value, std::int32_t gain) { return (value * gain) >> 3; }

// The values include both int16 extremes and -7, which at gain 10241 gives -71687 >> 3 = -8961,
// because the shift rounds down rather than toward zero.
TEST(VoiceMixer, StepOneReproducesTheSamplesTimesTheGain) {
    OwnedSample sample({0, 1000, -1000, 32767, -32768, 12345, -7, 1});
    const RenderPath initialPath = renderPath();
    for (const RenderPath path : {RenderPath::portable, RenderPath::avx2}) {
        // setRenderPath returns the path it set; a path the processor lacks comes back different
        // and is skipped.
        if (setRenderPath(path) != path) continue;
        Voice voice = playingVoice(sample.record, 1, 0, kFullSideGain, 10241);
        std::vector<std::int32_t> mix(2 * 8, 0);
        mixVoice(voice, mix.data(), 8);
        for (int frame = 0; frame < 8; ++frame) {
            EXPECT_EQ(mix[2 * frame], expectedContribution(sample.values[frame], kFullSideGain)) << frame;
            EXPECT_EQ(mix[2 * frame + 1], expectedContribution(sample.values[frame], 10241)) << frame;
        }
    }
    setRenderPath(initialPath);
}

// The vector mixer reads groups of frames from windows of the sample: of its
// value pairs for steps up to one value, of its values for longer ones, and
// value by value beyond. Every path, with the pairs and without, mixes what
// the portable path mixes: runs forward, backward (a long ping-pong loop's
// way back), round both kinds of loop and near the sample's end.
TEST(VoiceMixer, EveryPathWithOrWithoutValuePairsMixesAlike) {
    // Steps run from 0x2C000000/2^32 (about 0.17) through exactly 1 and 1 + 2^-32 up to 2.25, and
    // loops run from 9 values to 999, so short and long steps meet short and long loops.
    const struct {
        std::uint8_t loopType;
        std::uint32_t loopStart, loopLength, stepInteger, stepFraction;
    } cases[] = {{kNoLoop, 0, 0, 0, 0x2C000000},
                 {kNoLoop, 0, 0, 1, 0},
                 {kNoLoop, 0, 0, 1, 1},
                 {kForwardLoop, 100, 37, 0, 0xF0000000},
                 {kForwardLoop, 3, 9, 0, 0x7FFFFFFF},
                 {kPingPongLoop, 50, 120, 0, 0xB0000000},
                 {kPingPongLoop, 10, 12, 1, 0},
                 {kPingPongLoop, 10, 285, 0, 0x3C000000},
                 {kPingPongLoop, 0, 999, 1, 0x80000001},
                 {kPingPongLoop, 5, 990, 2, 0x40000000}};
    std::vector<std::int16_t> values(1000);
    for (std::size_t index = 0; index < values.size(); ++index) {
        // This spreads values over the whole int16 range in a fixed order: index 1 gives 7919 -
        // 32768 = -24849.
        values[index] = static_cast<std::int16_t>((index * 7919 % 65536) - 32768);
    }
    constexpr std::uint32_t kFrames = 3000;
    const auto mixed = [](const OwnedSample& sample, std::uint32_t stepInteger, std::uint32_t stepFraction) {
        Voice voice = playingVoice(sample.record, stepInteger, stepFraction, 20000, 7000);
        std::vector<std::int32_t> mix(2 * kFrames, 0);
        // Mixing in ten runs of 300 frames makes the state the voice carries between calls part of
        // what is compared.
        for (std::uint32_t first = 0; first < kFrames; first += 300) mixVoice(voice, mix.data() + 2 * first, 300);
        return mix;
    };
    const RenderPath initialPath = renderPath();
    for (const auto& row : cases) {
        OwnedSample paired(values, row.loopType, row.loopStart, row.loopLength);
        if (row.loopType != kNoLoop) {  // the loader's guard after the loop
            // A forward loop's guard repeats the loop's first value, and a ping-pong loop's guard
            // repeats its last: for a forward loop of 100+37, value 100 is copied into 137.
            paired.values[row.loopStart + row.loopLength] =
                paired.values[row.loopType == kForwardLoop ? row.loopStart : row.loopStart + row.loopLength - 1];
            paired.valuesChanged();
        }
        OwnedSample unpaired = paired;
        // Points the copy's record at its own values and drops the pairs, so a mixer must read the
        // values alone.
        unpaired.record.values = unpaired.values.data();
        unpaired.record.valuePairs = nullptr;
        setRenderPath(RenderPath::portable);
        // The portable path without pairs is the reference that every other combination of path
        // and pair use must equal.
        const std::vector<std::int32_t> expected = mixed(unpaired, row.stepInteger, row.stepFraction);
        for (const RenderPath path : {RenderPath::portable, RenderPath::avx2}) {
            if (setRenderPath(path) != path) continue;
            for (const OwnedSample* sample : {&paired, &unpaired}) {
                EXPECT_EQ(mixed(*sample, row.stepInteger, row.stepFraction), expected)
                    << "loop type " << int{row.loopType} << " from " << row.loopStart << ", step " << row.stepInteger
                    << " + " << row.stepFraction << "/2^32" << (path == RenderPath::avx2 ? ", AVX2" : ", portable")
                    << (sample == &paired ? " with pairs" : " without pairs");
            }
        }
    }
    setRenderPath(initialPath);
}

// As the cases expect, a ramp lasts kRampUpFrames when either side rises and kRampDownFrames when
// both fall.
TEST(VoiceMixer, GainsRampLinearlyToNewTargetsAndEndOnThem) {
    const struct {
        const char* name;
        std::int32_t fromLeft, fromRight, toLeft, toRight;
        std::uint32_t frames;
    } cases[] = {
        {"both sides rise", 0, 0, 25600, 12800, kRampUpFrames},
        {"both sides fall", 30000, 16384, 0, 100, kRampDownFrames},
        {"one side rises, the other falls", 16384, 16384, 32512, 0, kRampUpFrames},
        {"a fine step down", 16384, 16384, 16383, 16383, kRampDownFrames},
    };
    OwnedSample sample(std::vector<std::int16_t>(1000, 8000), kForwardLoop, 0, 1000);
    for (const auto& ramp : cases) {
        SCOPED_TRACE(ramp.name);
        Voice voice = playingVoice(sample.record, 1, 0, ramp.fromLeft, ramp.fromRight);
        voice.leftTarget = ramp.toLeft;
        voice.rightTarget = ramp.toRight;
        std::vector<std::int32_t> mix(2 * 200, 0);
        // Split runs, as ticks and loop ends split them.
        mixVoice(voice, mix.data(), 5);
        EXPECT_EQ(voice.rampFrames, ramp.frames - 5);
        // Mixing continues at frame 5 of the buffer; 200 frames in all outlast each ramp, so both
        // gains must end exactly on their targets.
        mixVoice(voice, mix.data() + 10, 195);
        EXPECT_EQ(voice.rampFrames, 0);
        EXPECT_EQ(voice.leftGain, ramp.toLeft << 16);
        EXPECT_EQ(voice.rightGain, ramp.toRight << 16);
        for (std::uint32_t frame = 0; frame < 200; ++frame) {
            // The ideal gain moves linearly from start to target over the ramp and then holds.
            const double along = std::min(1.0, static_cast<double>(frame) / ramp.frames);
            const double left = ramp.fromLeft + (ramp.toLeft - ramp.fromLeft) * along;
            const double right = ramp.fromRight + (ramp.toRight - ramp.fromRight) * along;
            // The expected value is 1 000 times the gain, so the allowance of 1 001 admits a gain
            // about one unit off the ideal line.
            EXPECT_NEAR(mix[2 * frame], 8000 * left / 8, 8000 / 8 + 1) << frame;
            EXPECT_NEAR(mix[2 * frame + 1], 8000 * right / 8, 8000 / 8 + 1) << frame;
        }
    }
}

TEST(VoiceMixer, NoteStartCrossfadesTheTwoVoicesOfAPair) {
    OwnedSample sample(std::vector<std::int16_t>(4000, 1000), kForwardLoop, 0, 4000);
    Voice pair[2] = {playingVoice(sample.record, 1, 0, kCentreGain, kCentreGain), Voice{}};
    pair[0].position = 500;
    pair[0].finalVolume = 64;
    Voice* active = &pair[0];
    // startNote moves the note to the pair's other voice and points active at it. The old voice
    // keeps its sample and position but gets a zero target, so it fades out.
    startNote(active, pair, &sample.record);
    ASSERT_EQ(active, &pair[1]);
    EXPECT_EQ(pair[1].leftTarget, kCentreGain);  // copied from the old voice
    EXPECT_EQ(pair[1].position, 0u);
    EXPECT_EQ(pair[1].leftGain, 0);
    EXPECT_EQ(pair[0].leftTarget, 0);
    EXPECT_EQ(pair[0].finalVolume, 0);
    EXPECT_EQ(pair[0].sample, &sample.record);

    // The new voice rises in kRampUpFrames while the old one falls, on its
    // own voice and from where it was playing, in kRampDownFrames.
    std::vector<std::int32_t> mix(2 * kRampDownFrames, 0);
    mixVoice(pair[0], mix.data(), kRampUpFrames);
    mixVoice(pair[1], mix.data(), kRampUpFrames);
    // Being halfway down after kRampUpFrames means the fall lasts twice as long as the rise.
    EXPECT_EQ(pair[0].leftGain >> 16, kCentreGain / 2);  // halfway down
    EXPECT_EQ(pair[0].position, 500u + kRampUpFrames);
    EXPECT_EQ(pair[1].leftGain, kCentreGain << 16);
    mixVoice(pair[0], mix.data() + 2 * kRampUpFrames, kRampDownFrames - kRampUpFrames);
    EXPECT_EQ(pair[0].leftGain, 0);
}

TEST(VoiceMixer, ForwardLoopOfLengthOneAtAHighStepStaysInTheLoop) {
    OwnedSample sample({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, kForwardLoop, 9, 1);
    sample.values[10] = sample.values[9];  // the loader's forward guard
    sample.valuesChanged();
    // The step of about 31.94 values per frame far exceeds the one-value loop at 9, so every frame
    // must wrap back inside it.
    Voice voice = playingVoice(sample.record, 31, 0xF0000000, kCentreGain, kCentreGain);
    std::vector<std::int32_t> mix(2 * 1000, 0);
    for (int run = 0; run < 10; ++run) {
        // Run n writes frames 100n to 100n+99, so the ten runs fill all 1 000 frames.
        mixVoice(voice, mix.data() + 200 * run, 100);
        EXPECT_EQ(voice.position, 9u);
        EXPECT_EQ(voice.sample, &sample.record);
    }
    // Value 9 and its guard are both 1000, so any position in the loop mixes exactly 1000.
    for (int frame = 2; frame < 1000; ++frame)
        EXPECT_EQ(mix[2 * frame], expectedContribution(1000, kCentreGain)) << frame;
}

TEST(VoiceMixer, PingPongLoopNeverLeavesItsLoop) {
    // These are loops of one to three values with steps up to nearly 32, so a single frame may
    // cross the loop several times.
    const struct {
        std::uint32_t loopStart, loopLength, stepInteger, stepFraction;
        // Starts at loopEnd with direction 1, the backward direction these cases count as a turn.
        bool startAtLoopEndGoingBack = false;
    } cases[] = {{40, 20, 3, 0xB3333333}, {10, 1, 31, 0xFFFFFFFF}, {10, 2, 0, 0x80000000},
                 {0, 3, 5, 12345},        {10, 1, 2, 0, true},     {10, 3, 6, 0, true}};
    for (const auto& loop : cases) {
        std::vector<std::int16_t> values(100);
        for (int index = 0; index < 100; ++index) values[index] = static_cast<std::int16_t>(index * 100);
        OwnedSample sample(values, kPingPongLoop, loop.loopStart, loop.loopLength);
        const std::uint32_t loopEnd = loop.loopStart + loop.loopLength;
        sample.values[loopEnd] = sample.values[loopEnd - 1];
        sample.valuesChanged();
        Voice voice = playingVoice(sample.record, loop.stepInteger, loop.stepFraction, kCentreGain, kCentreGain);
        voice.position = loop.loopStart;
        if (loop.startAtLoopEndGoingBack) {
            voice.position = loopEnd;
            voice.direction = 1;
        }
        std::vector<std::int32_t> mix(2 * 7, 0);
        bool turned = false;
        for (int run = 0; run < 3000; ++run) {
            // Run lengths cycle through 1 to 7 frames, so turns fall at varied points within a
            // run.
            mixVoice(voice, mix.data(), 1 + run % 7);
            // The position may rest on loopEnd itself but never outside [loopStart, loopEnd].
            ASSERT_GE(voice.position, loop.loopStart) << run;
            ASSERT_LE(voice.position, loopEnd) << run;
            turned = turned || voice.direction == 1;
        }
        EXPECT_TRUE(turned);
        EXPECT_EQ(voice.sample, &sample.record);
    }
}

TEST(VoiceMixer, UnloopedAndPlayToLoopEndSamplesStop) {
    OwnedSample unlooped(std::vector<std::int16_t>(100, 500));
    OwnedSample typeThree(std::vector<std::int16_t>(100, 500), kPlayToLoopEnd, 10, 20);
    // Neither sample loops back, and 150 frames exceed the 100 values, so the voice must drop its
    // sample, reset its position and add nothing from loopEnd() on.
    for (const auto* sample : {&unlooped, &typeThree}) {
        Voice voice = playingVoice(sample->record, 1, 0, kCentreGain, kCentreGain);
        std::vector<std::int32_t> mix(2 * 150, 0);
        mixVoice(voice, mix.data(), 150);
        EXPECT_EQ(voice.sample, nullptr);
        EXPECT_EQ(voice.position, 0u);
        const int end = sample->record.loopEnd();
        EXPECT_NE(mix[2 * (end - 1)], 0);
        EXPECT_EQ(mix[2 * end], 0);
        EXPECT_EQ(mix[2 * 149], 0);
    }
}

TEST(VoiceMixer, SilentSampleStopsAtOnce) {
    // A value-initialised record has no values to play.
    const SampleRecord silent{};
    Voice voice = playingVoice(silent, 1, 0, kCentreGain, kCentreGain);
    std::vector<std::int32_t> mix(2 * 16, 0);
    mixVoice(voice, mix.data(), 16);
    EXPECT_EQ(voice.sample, nullptr);
    EXPECT_EQ(mix, std::vector<std::int32_t>(32, 0));
}

TEST(VoiceMixer, PositionBeyondTheSampleIsNotMixedAndStepZeroPlaysAt40Hz) {
    OwnedSample sample(std::vector<std::int16_t>(10, 500));
    Voice beyond = playingVoice(sample.record, 1, 0, kCentreGain, kCentreGain);
    beyond.position = 50;  // a start offset taken from a longer sample
    std::vector<std::int32_t> mix(2 * 16, 0);
    mixVoice(beyond, mix.data(), 16);
    EXPECT_EQ(mix, std::vector<std::int32_t>(32, 0));

    // A zero step is replaced by kSlowestStepFraction, so after 16 frames the voice has advanced
    // only within position 0.
    Voice still = playingVoice(sample.record, 0, 0, kCentreGain, kCentreGain);
    mixVoice(still, mix.data(), 16);
    EXPECT_EQ(still.stepFraction, kSlowestStepFraction);
    EXPECT_EQ(still.position, 0u);
    EXPECT_NE(still.positionFraction, 0u);
}

}  // namespace
}  // namespace miravel::music
