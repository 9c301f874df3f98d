#pragma once

#include "music/block_producer.h"
#include "music/player.h"
#include "music/player_holdings.h"
#include "platform/program_resources.h"
#include "support/audio_test_support.h"
#include "xm_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Shared by the player's tests: the program's own module, the engine's
// offline render of a module, and a run of the player on SDL's disk driver
// that returns what reached the device.
namespace miravel::testing {

inline constexpr std::size_t kSamplesPerBlock = 2 * music::kFramesPerBlock;
inline constexpr std::size_t kSamplesInRing = 16 * kSamplesPerBlock;
inline constexpr std::uint32_t kBytesPerBlock = 4 * music::kFramesPerBlock;
inline constexpr std::uint32_t kThemeResource = 101;

inline std::vector<std::uint8_t> themeModule() {
    const auto bytes = platform::findResource(platform::kProgramModule, platform::kResourceTypeRawData, kThemeResource);
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return {first, first + bytes.size()};
}

inline std::uintptr_t memorySource(const std::vector<std::uint8_t>& module) {
    return reinterpret_cast<std::uintptr_t>(module.data());
}

// The song as the engine renders it offline, block after block, until it has
// `blocks` blocks or the song ends (then to its last frame).
inline std::vector<std::int16_t> offlineRender(const std::vector<std::uint8_t>& module, std::uint32_t flags,
                                               std::uint32_t masterLevel, std::size_t blocks) {
    music::BlockProducer producer;
    std::vector<std::int16_t> samples;
    if (producer.loadMemory(module.data(), module.size(), flags) != music::LoadStatus::ok) return samples;
    std::array<std::int16_t, kSamplesPerBlock> block{};
    for (std::size_t i = 0; i < blocks; ++i) {
        const music::BlockReport report = producer.produce(block, false, masterLevel);
        samples.insert(samples.end(), block.begin(), block.begin() + 2 * report.frames);
        if (report.songEnded) break;
    }
    return samples;
}

// Runs `whilePlaying` with SDL's disk driver in place (in real time), stops
// the player and returns every sample that reached the device.
template <typename Action>
std::vector<std::int16_t> heardOnDisk(const std::string& name, Action whilePlaying) {
    TemporaryFile file(name + ".raw");
    {
        ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
        ScopedEnvironment path("SDL_DISKAUDIOFILE", file.path().string());
        whilePlaying(file.path());
        music::MusicPlay(0, 0, 0);
    }
    return readSamples(file.path());
}

// The samples from `first` on equal the start of the offline render, for as
// long as both go.
inline void expectRenderAt(const std::vector<std::int16_t>& heard, std::size_t first,
                           const std::vector<std::int16_t>& rendered) {
    ASSERT_GE(heard.size(), first);
    const std::size_t count = std::min(heard.size() - first, rendered.size());
    ASSERT_GT(count, 0u);
    const auto mismatch = std::mismatch(rendered.begin(), rendered.begin() + count, heard.begin() + first);
    EXPECT_EQ(mismatch.first, rendered.begin() + count)
        << "heard differs from the render at sample " << (mismatch.first - rendered.begin()) << " of " << count;
}

// The device plays silence in whole buffers of whole blocks from its opening
// until the ring is handed to it; the ring starts at the block boundary just
// before the first sound (the songs here do not start with a silent block).
inline std::size_t ringStart(const std::vector<std::int16_t>& heard) {
    const auto firstSound = std::ranges::find_if(heard, [](std::int16_t sample) { return sample != 0; });
    return static_cast<std::size_t>(firstSound - heard.begin()) / kSamplesPerBlock * kSamplesPerBlock;
}

// What the device played is the offline render, wherever the ring started.
inline void expectHeardIsRender(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& rendered) {
    const std::size_t heardStart = ringStart(heard);
    const std::size_t renderStart = ringStart(rendered);
    ASSERT_LT(heardStart, heard.size()) << "nothing but silence reached the device";
    ASSERT_GE(heardStart, renderStart);
    expectRenderAt(heard, heardStart - renderStart, rendered);
}

// How often the thread of this process with the given name has gone to sleep
// of its own accord, from /proc; nothing when there is no such thread.
inline std::optional<std::uint64_t> sleepsOfThread(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm != name) continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stoull(line.substr(24));
        }
    }
    return std::nullopt;
}

inline bool holdsNothing() {
    const auto holdings = music::playerHoldings();
    return !holdings.mixingThread && !holdings.device && !holdings.song;
}

inline bool reportsNothing() {
    return music::MusicLevels() == 0 && music::MusicPosition() == 0 && music::MusicElapsedMs() == 0 &&
           std::string(music::MusicTitle()).empty();
}

}  // namespace miravel::testing
