#include "music/player.h"

#include "music/block_producer.h"
#include "music/player_holdings.h"
#include "music/source_reader.h"
#include "platform/wave_output.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

// The player's one set of process-wide state. Two threads touch it: the
// caller's (every entry point) and the mixing thread. What both see is atomic;
// the device, the ring's writing side and the song belong to the mixing thread
// while it runs and to the caller's thread once the stop sequence has joined it.
namespace miravel::music {

namespace {

constexpr std::uint32_t kBlocksInRing = 16;
constexpr std::uint32_t kRingBlockBytes = platform::kWaveRingBytes / kBlocksInRing;
constexpr std::uint32_t kRingBlockFrames = kRingBlockBytes / platform::kWaveBytesPerFrame;
static_assert(kRingBlockFrames == kFramesPerBlock, "one ring block holds one produced block");
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Multipliers for master levels 0 to 25 in steps of 2 dB below unity; level 0
// keeps a multiplier of 1 rather than silence by zero.
constexpr std::array<std::uint32_t, 26> kMasterLevels{
    1,    130,  164,  207,  260,  328,  413,   519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768};

struct BlockRecords {
    std::array<std::atomic<std::uint32_t>, kBlocksInRing> levels{};
    std::array<std::atomic<std::uint32_t>, kBlocksInRing> positions{};
};

struct PlayerState;
void stop(PlayerState& state);

struct PlayerState {
    // A program that leaves while a song plays still ends the mixing thread
    // and closes the device before any of this goes away.
    ~PlayerState() { stop(*this); }

    // Caller's thread only (and the mixing thread it started, until joined).
    platform::WaveOutput device;
    platform::WaveRing ring;
    BlockProducer producer;
    std::thread mixer;
    std::uint32_t nextBlock = 0;
    // Bytes written to the ring since the start, counted like the device's
    // play position (from 0, wrapping at 2^32), and the count at which the
    // song ended under MUSIC_NO_LOOP.
    std::uint32_t producedBytes = 0;
    std::uint32_t songEndBytes = 0;
    bool songEnded = false;
    std::array<std::int16_t, kRingBlockFrames * 2> block{};
    char title[kTitleLength + 4] = {};

    // Shared between the two threads.
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> paused{false};
    std::atomic<std::uint32_t> masterLevel{0};
    std::atomic<std::uint32_t> heardIndex{0};
    std::atomic<std::uint32_t> elapsedMs{0};
    std::atomic<bool> titleShown{false};
    BlockRecords records;
    // Mirrors of what is held, readable while the mixing thread runs.
    std::atomic<bool> deviceHeld{false};
    std::atomic<bool> songHeld{false};
};

PlayerState& player() {
    static PlayerState state;
    return state;
}

void clearRecords(PlayerState& state) {
    state.heardIndex.store(0, std::memory_order_relaxed);
    state.elapsedMs.store(0, std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < kBlocksInRing; ++i) {
        state.records.levels[i].store(0, std::memory_order_relaxed);
        state.records.positions[i].store(0, std::memory_order_relaxed);
    }
    state.titleShown.store(false, std::memory_order_release);
}

void closeDevice(PlayerState& state) {
    if (!state.device.isOpen()) return;
    state.device.reset();
    state.device.close();
    state.deviceHeld.store(false, std::memory_order_release);
}

// Joins the mixing thread first, so it never mixes from a closed device or a
// freed song. The song's memory is only ever released here, on the caller's
// thread, because MusicSeekOrder writes into the song from this thread too.
// A thread that ended its song under MUSIC_NO_LOOP has closed the device and
// cleared the records itself and then returned; it stays joinable, so every
// later stop (every MusicPlay, whatever its source) joins it and releases the
// song before the stop request is cleared again for a new start.
void stop(PlayerState& state) {
    if (state.mixer.joinable()) {
        state.stopRequest.store(true, std::memory_order_release);
        state.mixer.join();
    }
    state.nextBlock = 0;
    state.producedBytes = 0;
    state.songEnded = false;
    closeDevice(state);
    if (state.songHeld.load(std::memory_order_relaxed)) {
        state.producer.unload();
        clearRecords(state);
        state.songHeld.store(false, std::memory_order_release);
    }
    state.title[0] = '\0';
}

// Writes the block at the next block index and moves on to the next one.
void produceBlock(PlayerState& state) {
    const std::uint32_t index = state.nextBlock;
    std::uint32_t levels = 0;
    if (state.paused.load(std::memory_order_acquire) || state.songEnded) {
        state.block.fill(0);
    } else {
        const BlockReport report =
            state.producer.produce(state.block, false, state.masterLevel.load(std::memory_order_relaxed));
        if (report.songEnded) {
            // The song's last frames lead this block, silence fills the rest
            // and every block after it; the song ends once they were heard.
            state.songEnded = true;
            state.songEndBytes = state.producedBytes + report.frames * platform::kWaveBytesPerFrame;
        }
        state.elapsedMs.store(state.producer.elapsedMs(), std::memory_order_relaxed);
        state.records.positions[index].store(report.position, std::memory_order_relaxed);
        levels = report.levels;
    }
    state.ring.store(index * kRingBlockFrames, state.block);
    state.nextBlock = (index + 1) % kBlocksInRing;
    state.producedBytes += kRingBlockBytes;
    state.records.levels[state.nextBlock].store(levels, std::memory_order_relaxed);
}

std::uint32_t blockNowPlaying(const PlayerState& state) {
    return (state.device.positionBytes() / kRingBlockBytes) % kBlocksInRing;
}

// After a song ended under MUSIC_NO_LOOP: true once the device has played
// past the end of the song's last block, counting in the byte position that
// wraps with a whole number of rings.
bool songEndHeard(const PlayerState& state) {
    const std::uint32_t played = state.device.positionBytes();
    return static_cast<std::int32_t>(played - state.songEndBytes) >= 0;
}

void mixingThread() {
    PlayerState& state = player();
    for (;;) {
        const std::uint32_t playing = blockNowPlaying(state);
        for (;;) {
            std::this_thread::sleep_for(kPollInterval);
            if (state.stopRequest.load(std::memory_order_acquire)) return;
            if (state.songEnded && songEndHeard(state)) {
                // The song is over and heard: the player falls silent and
                // reports nothing from here on.
                closeDevice(state);
                clearRecords(state);
                return;
            }
            if (state.nextBlock == playing) break;
            if (!state.paused.load(std::memory_order_acquire) && !state.songEnded) {
                state.heardIndex.store((state.heardIndex.load(std::memory_order_relaxed) + 1) % kBlocksInRing,
                                       std::memory_order_relaxed);
            }
            produceBlock(state);
        }
    }
}

// Time-critical priority keeps the ring filled under load; where the system
// refuses real-time scheduling the thread simply runs at normal priority.
void askForTimeCriticalPriority(std::thread& thread) {
    sched_param parameters{};
    parameters.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &parameters);
}

bool loadSong(PlayerState& state, std::uintptr_t source, std::uintptr_t sizeOrModule, std::uint32_t flags) {
    SourceReader reader;
    openMusicSource(reader, source, sizeOrModule, flags);
    // A rejected load may hold memory until the stop releases it.
    state.songHeld.store(true, std::memory_order_release);
    const bool loaded = state.producer.load(reader, flags) == LoadStatus::ok;
    reader.close();
    return loaded;
}

}  // namespace

std::uintptr_t MusicPlay(std::uintptr_t source, std::uintptr_t sizeOrModule, std::uint32_t flags) {
    PlayerState& state = player();
    stop(state);
    if (source == 0) return 0;

    state.paused.store((flags & MUSIC_START_PAUSED) != 0, std::memory_order_release);
    std::uint32_t unset = 0;
    state.masterLevel.compare_exchange_strong(unset, kUnityMasterLevel, std::memory_order_relaxed);

    // A device that fails to open surfaces when the ring is handed to it.
    state.deviceHeld.store(state.device.open(), std::memory_order_release);
    if (!loadSong(state, source, sizeOrModule, flags)) {
        stop(state);
        return 0;
    }
    std::memcpy(state.title, state.producer.title(), sizeof state.title);
    state.titleShown.store(true, std::memory_order_release);

    do {
        produceBlock(state);
    } while (state.nextBlock != 0);

    state.stopRequest.store(false, std::memory_order_release);
    if (!state.device.play(state.ring)) {
        stop(state);
        return 0;
    }
    try {
        state.mixer = std::thread(mixingThread);
    } catch (const std::system_error&) {
        stop(state);
        return 0;
    }
    askForTimeCriticalPriority(state.mixer);
    return reinterpret_cast<std::uintptr_t>(&state.device);
}

PlayerHoldings playerHoldings() {
    const PlayerState& state = player();
    return {state.mixer.joinable(), state.deviceHeld.load(std::memory_order_acquire),
            state.songHeld.load(std::memory_order_acquire)};
}

void MusicPause() { player().paused.store(true, std::memory_order_release); }

void MusicResume() { player().paused.store(false, std::memory_order_release); }

void MusicSeekOrder(std::uint32_t order) { player().producer.seekOrder(order); }

void MusicSetMasterLevel(std::uint32_t level) {
    player().masterLevel.store(kMasterLevels[std::min<std::uint32_t>(level, kMasterLevels.size() - 1)],
                               std::memory_order_relaxed);
}

std::uint32_t MusicLevels() {
    const PlayerState& state = player();
    return state.records.levels[state.heardIndex.load(std::memory_order_relaxed)].load(std::memory_order_relaxed);
}

std::uint32_t MusicPosition() {
    const PlayerState& state = player();
    return state.records.positions[state.heardIndex.load(std::memory_order_relaxed)].load(
        std::memory_order_relaxed);
}

std::uint32_t MusicElapsedMs() { return player().elapsedMs.load(std::memory_order_relaxed); }

const char* MusicTitle() {
    const PlayerState& state = player();
    return state.titleShown.load(std::memory_order_acquire) ? state.title : "";
}

}  // namespace miravel::music
