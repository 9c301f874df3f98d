/*
 * Tests WaveRing, a ring of interleaved 16-bit stereo frames, and WaveOutput, which hands a ring
 * to the sound device and counts the bytes the device takes. The dummy driver checks the position
 * and its timing, the disk driver writes what was played to a file to compare with the ring, and a
 * driver name that does not exist checks failure. ScopedEnvironment selects each SDL driver for
 * the scope of a test.
 */
#include "platform/wave_output.h"

#include "support/audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace miravel::platform {
namespace {

using testing::eventually;
using testing::ScopedEnvironment;
using testing::TemporaryFile;

// Every frame of the ring distinct: left = frame index, right = its negation.
std::vector<std::int16_t> countingRing() {
    // Two samples per frame, left then right, so sample index 2 × frame is the left channel.
    std::vector<std::int16_t> samples(kWaveRingFrames * 2);
    for (std::size_t frame = 0; frame < kWaveRingFrames; ++frame) {
        samples[frame * 2] = static_cast<std::int16_t>(frame);
        samples[frame * 2 + 1] = static_cast<std::int16_t>(-static_cast<int>(frame));
    }
    return samples;
}

TEST(WaveRing, StoresAndLoadsInterleavedFramesAcrossTheWrap) {
    WaveRing ring;
    const std::vector<std::int16_t> written{1, -1, 32767, -32768, 5, 6};
    // Storing three frames from the last frame runs past the end: the first lands in the last
    // frame, the rest in frames 0 and 1. load must wrap the same way to give them back in order.
    ring.store(kWaveRingFrames - 1, written);
    std::vector<std::int16_t> read(written.size());
    ring.load(kWaveRingFrames - 1, read);
    EXPECT_EQ(read, written);
    ring.clear();
    // After clear, the same wrapped frames read back as silence.
    ring.load(kWaveRingFrames - 1, read);
    EXPECT_EQ(read, std::vector<std::int16_t>(written.size(), 0));
}

TEST(WaveOutput, DummyDriverHasADeviceThatLoopsAndResets) {
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_GE(waveOutputDeviceCount(), 1);

    WaveRing ring;
    WaveOutput output;
    // play refuses a ring until the device is open.
    EXPECT_FALSE(output.play(ring)) << "a closed device takes no ring";
    ASSERT_TRUE(output.open());
    EXPECT_EQ(output.positionBytes(), 0u) << "nothing plays before the ring is handed over";
    const auto handedOver = std::chrono::steady_clock::now();
    ASSERT_TRUE(output.play(ring));
    const WavePlayPosition started = output.playPosition();
    // Until the device takes a buffer, advancedAt is the moment play was called and tookAny stays
    // false.
    EXPECT_GE(started.advancedAt, handedOver) << "the start counts as the last advance";
    EXPECT_FALSE(started.tookAny);
    // The position counts on past the ring's end instead of wrapping with it,
    // and the time of the last advance moves with it.
    EXPECT_TRUE(eventually([&] { return output.positionBytes() > kWaveRingBytes; }));
    const WavePlayPosition later = output.playPosition();
    EXPECT_GT(later.bytes, kWaveRingBytes);
    EXPECT_TRUE(later.tookAny);
    // Each time the device takes data it takes a whole buffer, so the byte count stays a multiple
    // of the buffer size.
    EXPECT_EQ(later.bytes % kWaveDeviceBufferBytes, 0u) << "the device takes whole buffers";
    EXPECT_GT(later.advancedAt, started.advancedAt);
    EXPECT_LE(later.advancedAt, std::chrono::steady_clock::now());
    // reset sets the count back to zero and clears tookAny, so the next advance counts from
    // scratch.
    output.reset();
    EXPECT_EQ(output.positionBytes(), 0u);
    EXPECT_FALSE(output.playPosition().tookAny);
    output.close();
    EXPECT_FALSE(output.isOpen());
    output.close();  // closing twice is harmless
}

TEST(WaveOutput, WithoutAnAudioSystemThereIsNoDeviceAndOpenFails) {
    // An unknown driver name stands for a computer with no audio system.
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_EQ(waveOutputDeviceCount(), 0);
    WaveOutput output;
    EXPECT_FALSE(output.open());
    EXPECT_FALSE(output.isOpen());
}

TEST(WaveOutput, DiskDriverReceivesTheRingOverAndOver) {
    const TemporaryFile output("wave-output.raw");
    const auto& path = output.path();
    {
        ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
        ScopedEnvironment file("SDL_DISKAUDIOFILE", path.string());
        ScopedEnvironment delay("SDL_DISKAUDIODELAY", "1");
        const auto samples = countingRing();
        WaveRing ring;
        ring.store(0, samples);
        WaveOutput device;
        ASSERT_TRUE(device.open());
        ASSERT_TRUE(device.play(ring));
        // Waiting for more than two laps plus 4096 bytes makes sure the file holds a wrap of the
        // ring, not only its first pass.
        ASSERT_TRUE(eventually([&] { return device.positionBytes() >= 2 * kWaveRingBytes + 4'096; }));
        // The file is read only after the device has been closed.
        device.close();
    }
    // The device plays silence, in whole buffers, from its opening until the
    // ring is handed to it; the ring's frame 1 is the first frame that is not
    // silent.
    const auto heard = testing::readSamples(path);
    const auto firstSound = std::ranges::find_if(heard, [](std::int16_t sample) { return sample != 0; });
    ASSERT_NE(firstSound, heard.end());
    // Ring frame 0 is silent (0 and its negation), so the first nonzero sample is frame 1's left,
    // at index 2 of the ring. Subtracting 2 gives the sample where the ring starts.
    const std::size_t ringStart = static_cast<std::size_t>(firstSound - heard.begin()) - 2;
    // The silence before the ring is whole device buffers, two samples per frame.
    EXPECT_EQ(ringStart % (2 * kWaveDeviceBufferFrames), 0u);
    // Converts the bytes waited for into 16-bit samples, two bytes each.
    const std::size_t compared = (2 * kWaveRingBytes + 4'096) / 2;
    ASSERT_GE(heard.size(), ringStart + compared);
    const auto samples = countingRing();
    for (std::size_t i = 0; i < compared; ++i) {
        // The index wraps with the ring's sample count, so the second and third passes are
        // compared against the same samples.
        ASSERT_EQ(heard[ringStart + i], samples[i % samples.size()]) << "at sample " << i;
    }
}

TEST(WaveOutput, PlaysTheRingFromAGivenByteAndCountsOnFromThere) {
    const TemporaryFile output("wave-output-from.raw");
    // Starting one buffer before the ring's end means the first buffer played is the ring's last.
    // The next buffer must come from the ring's start.
    constexpr std::uint32_t kStart = kWaveRingBytes - kWaveDeviceBufferBytes;
    {
        ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
        ScopedEnvironment file("SDL_DISKAUDIOFILE", output.path().string());
        ScopedEnvironment delay("SDL_DISKAUDIODELAY", "1");
        WaveRing ring;
        ring.store(0, countingRing());
        WaveOutput device;
        ASSERT_TRUE(device.open());
        ASSERT_TRUE(device.play(ring, kStart));
        const WavePlayPosition started = device.playPosition();
        // The position starts at the given byte, not at zero.
        EXPECT_EQ(started.bytes, kStart);
        EXPECT_FALSE(started.tookAny);
        // Two more buffers guarantee the wrap back to the ring's start has been played.
        ASSERT_TRUE(eventually([&] { return device.positionBytes() >= kStart + 2 * kWaveDeviceBufferBytes; }));
        EXPECT_TRUE(device.playPosition().tookAny);
        EXPECT_FALSE(device.lost());
        device.close();
    }
    // The first buffer after the opening's silence is the ring's last one,
    // then the ring from its start: frame 0 is the first silent frame of it.
    const auto heard = testing::readSamples(output.path());
    const auto firstSound = std::ranges::find_if(heard, [](std::int16_t sample) { return sample != 0; });
    ASSERT_NE(firstSound, heard.end());
    const auto samples = countingRing();
    const std::size_t from = static_cast<std::size_t>(firstSound - heard.begin());
    ASSERT_GE(heard.size(), from + 2 * kWaveDeviceBufferFrames + 2);
    // kStart is in bytes, so kStart / 2 is the sample index where the played ring begins. That
    // frame is nonzero, so it is the first sound.
    EXPECT_EQ(heard[from], samples[kStart / 2]);
    // One buffer later, at 2 × kWaveDeviceBufferFrames samples, comes frame 0. Two samples further
    // on is frame 1's left channel, sample 2.
    EXPECT_EQ(heard[from + 2 * kWaveDeviceBufferFrames], samples[0]) << "then the ring from its start";
    EXPECT_EQ(heard[from + 2 * kWaveDeviceBufferFrames + 2], samples[2]);
}

TEST(WaveOutput, TheCountForACallerThatMustNotWaitComesFromTheSoundSystem) {
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    // value_or(0) makes a count that does not arrive within the minute fail the test.
    EXPECT_GE(waveOutputDeviceCountWithin(std::chrono::minutes(1)).value_or(0), 1);
    ScopedEnvironment none("SDL_AUDIODRIVER", "no-such-driver");
    // With no audio system the count is 0, not an empty answer.
    EXPECT_EQ(waveOutputDeviceCountWithin(std::chrono::minutes(1)), 0);
}

}  // namespace
}  // namespace miravel::platform
