#include "music/voice_mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "music_test_support.h"

namespace miravel::music {
namespace {

using test::OwnedSample;

Voice playingVoice(const SampleRecord& sample, std::uint32_t stepInteger, std::uint32_t stepFraction,
                   std::int32_t leftTarget, std::int32_t rightTarget) {
    Voice voice{};
    voice.sample = &sample;
    voice.stepInteger = stepInteger;
    voice.stepFraction = stepFraction;
    voice.leftTarget = leftTarget;
    voice.rightTarget = rightTarget;
    // Already at its targets: no ramp.
    voice.leftGain = leftTarget * 64;
    voice.rightGain = rightTarget * 64;
    return voice;
}

std::int32_t expectedContribution(std::int32_t value, std::int32_t gain) {
    const std::int64_t p = std::int64_t{32} * value * gain;
    const std::int64_t q = (p >> 5) + (p < 0 ? 1 : 0);
    return static_cast<std::int32_t>(q >> 1);
}

TEST(VoiceMixer, StepOneReproducesTheSamplesTimesTheGain) {
    OwnedSample sample({0, 1000, -1000, 32767, -32768, 12345, -7, 1});
    Voice voice = playingVoice(sample.record, 1, 0, 127, 40);
    std::vector<std::int32_t> mix(2 * 8, 0);
    mixVoice(voice, mix.data(), 8);
    for (int frame = 0; frame < 8; ++frame) {
        EXPECT_EQ(mix[2 * frame], expectedContribution(sample.values[frame], 127 * 64)) << frame;
        EXPECT_EQ(mix[2 * frame + 1], expectedContribution(sample.values[frame], 40 * 64)) << frame;
    }
}

TEST(VoiceMixer, GainsRampToNewTargetsIn64Frames) {
    OwnedSample sample(std::vector<std::int16_t>(1000, 1000), kForwardLoop, 0, 1000);
    Voice voice = playingVoice(sample.record, 1, 0, 0, 0);
    voice.leftTarget = 100;
    voice.rightTarget = 50;
    std::vector<std::int32_t> mix(2 * 200, 0);
    mixVoice(voice, mix.data(), 32);
    EXPECT_EQ(voice.leftGain, 3200);
    EXPECT_EQ(voice.rightGain, 1600);
    EXPECT_EQ(voice.rampFrames, 32);
    mixVoice(voice, mix.data() + 64, 100);
    EXPECT_EQ(voice.leftGain, 6400);
    EXPECT_EQ(voice.rightGain, 3200);
    EXPECT_EQ(voice.rampFrames, 0);
    EXPECT_EQ(voice.leftRampStep, 0);
    for (int frame = 1; frame < 64; ++frame) EXPECT_GT(mix[2 * frame], mix[2 * (frame - 1)]) << frame;
    for (int frame = 65; frame < 132; ++frame) EXPECT_EQ(mix[2 * frame], mix[2 * 64]) << frame;
}

TEST(VoiceMixer, NoteStartCrossfadesTheTwoVoicesOfAPair) {
    OwnedSample sample(std::vector<std::int16_t>(4000, 1000), kForwardLoop, 0, 4000);
    Voice pair[2] = {playingVoice(sample.record, 1, 0, 64, 64), Voice{}};
    pair[0].position = 500;
    pair[0].finalVolume = 64;
    Voice* active = &pair[0];
    startNote(active, pair, &sample.record);
    ASSERT_EQ(active, &pair[1]);
    EXPECT_EQ(pair[1].leftTarget, 64);  // copied from the old voice
    EXPECT_EQ(pair[1].position, 0u);
    EXPECT_EQ(pair[1].leftGain, 0);
    EXPECT_EQ(pair[0].leftTarget, 0);
    EXPECT_EQ(pair[0].finalVolume, 0);
    EXPECT_EQ(pair[0].sample, &sample.record);

    std::vector<std::int32_t> mix(2 * 64, 0);
    mixVoice(pair[0], mix.data(), 32);
    mixVoice(pair[1], mix.data(), 32);
    EXPECT_EQ(pair[0].leftGain, 2048);  // halfway down
    EXPECT_EQ(pair[1].leftGain, 2048);  // halfway up
    mixVoice(pair[0], mix.data() + 64, 32);
    mixVoice(pair[1], mix.data() + 64, 32);
    EXPECT_EQ(pair[0].leftGain, 0);
    EXPECT_EQ(pair[1].leftGain, 4096);
    // The sum of both voices stays level through the crossfade.
    for (int frame = 1; frame < 64; ++frame) EXPECT_NEAR(mix[2 * frame], mix[0], 2) << frame;
}

TEST(VoiceMixer, ForwardLoopOfLengthOneAtAHighStepStaysInTheLoop) {
    OwnedSample sample({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, kForwardLoop, 9, 1);
    sample.values[10] = sample.values[9];  // the loader's forward guard
    Voice voice = playingVoice(sample.record, 31, 0xF0000000, 64, 64);
    std::vector<std::int32_t> mix(2 * 1000, 0);
    for (int run = 0; run < 10; ++run) {
        mixVoice(voice, mix.data() + 200 * run, 100);
        EXPECT_EQ(voice.position, 9u);
        EXPECT_EQ(voice.sample, &sample.record);
    }
    for (int frame = 2; frame < 1000; ++frame) EXPECT_EQ(mix[2 * frame], expectedContribution(1000, 4096)) << frame;
}

TEST(VoiceMixer, PingPongLoopNeverLeavesItsLoop) {
    const struct {
        std::uint32_t loopStart, loopLength, stepInteger, stepFraction;
        bool startAtLoopEndGoingBack = false;
    } cases[] = {{40, 20, 3, 0xB3333333}, {10, 1, 31, 0xFFFFFFFF}, {10, 2, 0, 0x80000000},
                 {0, 3, 5, 12345},        {10, 1, 2, 0, true},     {10, 3, 6, 0, true}};
    for (const auto& loop : cases) {
        std::vector<std::int16_t> values(100);
        for (int index = 0; index < 100; ++index) values[index] = static_cast<std::int16_t>(index * 100);
        OwnedSample sample(values, kPingPongLoop, loop.loopStart, loop.loopLength);
        const std::uint32_t loopEnd = loop.loopStart + loop.loopLength;
        sample.values[loopEnd] = sample.values[loopEnd - 1];
        Voice voice = playingVoice(sample.record, loop.stepInteger, loop.stepFraction, 64, 64);
        voice.position = loop.loopStart;
        if (loop.startAtLoopEndGoingBack) {
            voice.position = loopEnd;
            voice.direction = 1;
        }
        std::vector<std::int32_t> mix(2 * 7, 0);
        bool turned = false;
        for (int run = 0; run < 3000; ++run) {
            mixVoice(voice, mix.data(), 1 + run % 7);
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
    for (const auto* sample : {&unlooped, &typeThree}) {
        Voice voice = playingVoice(sample->record, 1, 0, 64, 64);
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
    const SampleRecord silent{};
    Voice voice = playingVoice(silent, 1, 0, 64, 64);
    std::vector<std::int32_t> mix(2 * 16, 0);
    mixVoice(voice, mix.data(), 16);
    EXPECT_EQ(voice.sample, nullptr);
    EXPECT_EQ(mix, std::vector<std::int32_t>(32, 0));
}

TEST(VoiceMixer, PositionBeyondTheSampleIsNotMixedAndStepZeroPlaysAt40Hz) {
    OwnedSample sample(std::vector<std::int16_t>(10, 500));
    Voice beyond = playingVoice(sample.record, 1, 0, 64, 64);
    beyond.position = 50;  // a start offset taken from a longer sample
    std::vector<std::int32_t> mix(2 * 16, 0);
    mixVoice(beyond, mix.data(), 16);
    EXPECT_EQ(mix, std::vector<std::int32_t>(32, 0));

    Voice still = playingVoice(sample.record, 0, 0, 64, 64);
    mixVoice(still, mix.data(), 16);
    EXPECT_EQ(still.stepFraction, kSlowestStepFraction);
    EXPECT_EQ(still.position, 0u);
    EXPECT_NE(still.positionFraction, 0u);
}

}  // namespace
}  // namespace miravel::music
