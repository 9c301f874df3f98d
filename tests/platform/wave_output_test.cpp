#include "platform/wave_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <unistd.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace miravel::platform {
namespace {

// Polls a condition for up to a generous bound; the bound only keeps a broken
// build from hanging, it is not a timing requirement.
bool eventually(const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 6'000; ++attempt) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (previous_) setenv(name_, previous_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// Every frame of the ring distinct: left = frame index, right = its negation.
std::vector<std::int16_t> countingRing() {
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
    ring.store(kWaveRingFrames - 1, written);
    std::vector<std::int16_t> read(written.size());
    ring.load(kWaveRingFrames - 1, read);
    EXPECT_EQ(read, written);
    ring.clear();
    ring.load(kWaveRingFrames - 1, read);
    EXPECT_EQ(read, std::vector<std::int16_t>(written.size(), 0));
}

TEST(WaveOutput, DummyDriverHasADeviceThatLoopsAndResets) {
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_GE(waveOutputDeviceCount(), 1);

    WaveRing ring;
    WaveOutput output;
    EXPECT_FALSE(output.play(ring)) << "a closed device takes no ring";
    ASSERT_TRUE(output.open());
    EXPECT_EQ(output.positionBytes(), 0u) << "nothing plays before the ring is handed over";
    ASSERT_TRUE(output.play(ring));
    // The position counts on past the ring's end instead of wrapping with it.
    EXPECT_TRUE(eventually([&] { return output.positionBytes() > kWaveRingBytes; }));
    output.reset();
    EXPECT_EQ(output.positionBytes(), 0u);
    output.close();
    EXPECT_FALSE(output.isOpen());
    output.close();  // closing twice is harmless
}

TEST(WaveOutput, WithoutAnAudioSystemThereIsNoDeviceAndOpenFails) {
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_EQ(waveOutputDeviceCount(), 0);
    WaveOutput output;
    EXPECT_FALSE(output.open());
    EXPECT_FALSE(output.isOpen());
}

TEST(WaveOutput, DiskDriverReceivesTheRingOverAndOver) {
    const auto path = std::filesystem::temp_directory_path() / ("miravel-wave-" + std::to_string(getpid()) + ".raw");
    {
        ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
        ScopedEnvironment file("SDL_DISKAUDIOFILE", path.string());
        ScopedEnvironment delay("SDL_DISKAUDIODELAY", "1");
        const auto samples = countingRing();
        WaveRing ring;
        ring.store(0, samples);
        WaveOutput output;
        ASSERT_TRUE(output.open());
        ASSERT_TRUE(output.play(ring));
        ASSERT_TRUE(eventually([&] { return output.positionBytes() >= 2 * kWaveRingBytes + 4'096; }));
        output.close();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    ASSERT_GE(bytes.size(), 2 * kWaveRingBytes + 4'096);
    const auto samples = countingRing();
    const auto* heard = reinterpret_cast<const std::int16_t*>(bytes.data());
    for (std::size_t i = 0; i < (2 * kWaveRingBytes + 4'096) / 2; ++i) {
        ASSERT_EQ(heard[i], samples[i % samples.size()]) << "at sample " << i;
    }
}

}  // namespace
}  // namespace miravel::platform
