#include "music/player.h"

#include "music/block_producer.h"
#include "music/player_heard_block.h"
#include "music/player_holdings.h"
#include "music/source_reader.h"
#include "platform/wave_output.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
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
constexpr std::uint32_t kBlocksPerDeviceBuffer = platform::kWaveDeviceBufferFrames / kRingBlockFrames;
static_assert(kBlocksInRing % kBlocksPerDeviceBuffer == 0 && kBlocksPerDeviceBuffer <= kBlocksInRing / 2,
              "the device takes whole parts of the ring and leaves at least half of it mixed ahead");
constexpr std::chrono::nanoseconds kBlockDuration{1'000'000'000LL * kRingBlockFrames / platform::kWaveSampleRate};
constexpr std::chrono::nanoseconds kDeviceBufferDuration = kBlockDuration * kBlocksPerDeviceBuffer;
// The mixing thread wakes this long after the device is due to take its next
// buffer, so that it finds the buffer taken even when the device's timing
// wavers, or this long again when the device is late. With the rest of the
// ring mixed ahead, waking late costs nothing; waking early costs a wake-up.
constexpr std::chrono::nanoseconds kWakeMargin = kBlockDuration / 4;
// A device holds what it took for a while before it sounds: the player closes
// it only once it has taken this much beyond a song's end, the buffer that
// holds the end and one more.
constexpr std::uint32_t kBytesHeldByDevice = 2 * platform::kWaveDeviceBufferBytes;
// Bytes mixed ahead of what the device has taken once the thread has refilled
// the ring: all of it but one device buffer. With the buffer the device took
// last still sounding, what is mixed and not yet heard never exceeds the
// ring's 16 blocks (341 ms), so a pause is heard no later than that.
constexpr std::int32_t kBytesMixedAhead = platform::kWaveRingBytes - platform::kWaveDeviceBufferBytes;

// Multipliers for master levels 0 to 25 in steps of 2 dB below unity; level 0
// keeps a multiplier of 1 rather than silence by zero.
constexpr std::array<std::uint32_t, 26> kMasterLevels{1,    130,  164,   207,   260,   328,   413,   519,  654,
                                                      823,  1036, 1305,  1642,  2068,  2603,  3277,  4125, 5193,
                                                      6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768};

// What one produced block holds, for the reports while the device plays it.
struct BlockRecord {
    std::atomic<std::uint32_t> levels{0};
    std::atomic<std::uint32_t> position{0};
    std::atomic<std::uint32_t> elapsedMs{0};
};

// Records by block number since the start, modulo twice the ring: the mixing
// thread refills a ring block as soon as the device has taken it, while that
// block may still be waiting to be heard, so the refill's record must not
// replace the heard block's.
constexpr std::uint32_t kRecordCount = 2 * kBlocksInRing;
static_assert((std::uint64_t{1} << 32) / kRingBlockBytes % kRecordCount == 0,
              "block numbers from the wrapping byte count keep their record");

std::uint32_t recordOfBytes(std::uint32_t bytes) { return bytes / kRingBlockBytes % kRecordCount; }

// Lets the mixing thread sleep until a time or until it is woken.
class Alarm {
public:
    void sleepUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        woken_.wait_until(lock, deadline, [this] { return rung_; });
        rung_ = false;
    }
    void ring() {
        {
            const std::lock_guard lock(mutex_);
            rung_ = true;
        }
        woken_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool rung_ = false;
};

struct PlayerState;
void stop(PlayerState& state);

struct PlayerState {
    // A program that leaves while a song plays still ends the mixing thread
    // and closes the device before any of this goes away.
    ~PlayerState() { stop(*this); }

    // Caller's thread only (and the mixing thread it started, until joined);
    // the device's play position is read by the reports from any thread.
    platform::WaveOutput device;
    platform::WaveRing ring;
    BlockProducer producer;
    std::thread mixer;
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
    std::atomic<bool> titleShown{false};
    std::array<BlockRecord, kRecordCount> records;
    Alarm alarm;
    // Mirrors of what is held, readable while the mixing thread runs.
    std::atomic<bool> deviceHeld{false};
    std::atomic<bool> songHeld{false};
};

PlayerState& player() {
    static PlayerState state;
    return state;
}

void clearRecords(PlayerState& state) {
    for (BlockRecord& record : state.records) {
        record.levels.store(0, std::memory_order_relaxed);
        record.position.store(0, std::memory_order_relaxed);
        record.elapsedMs.store(0, std::memory_order_relaxed);
    }
    state.titleShown.store(false, std::memory_order_release);
}

// The block being heard, as far as the device's last take tells.
std::uint32_t heardBytesNow(const PlayerState& state) {
    return heardBytes(state.device.playPosition(), std::chrono::steady_clock::now());
}

const BlockRecord& heardRecord(const PlayerState& state) {
    return state.records[recordOfBytes(heardBytesNow(state) - 1)];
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
        state.alarm.ring();
        state.mixer.join();
    }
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

// Writes the next block into its place in the ring, with its record, and
// moves on to the one after. A paused block and every block after a song's
// end are silence that repeats the song's position and elapsed time.
void produceBlock(PlayerState& state) {
    const std::uint32_t index = state.producedBytes / kRingBlockBytes % kBlocksInRing;
    BlockRecord& record = state.records[recordOfBytes(state.producedBytes)];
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
        levels = report.levels;
    }
    record.levels.store(levels, std::memory_order_relaxed);
    record.position.store(state.producer.positionWord(), std::memory_order_relaxed);
    record.elapsedMs.store(state.producer.elapsedMs(), std::memory_order_relaxed);
    state.ring.store(index * kRingBlockFrames, state.block);
    state.producedBytes += kRingBlockBytes;
}

// After a song ended under MUSIC_NO_LOOP: true once the device has taken the
// song's last frames and a little silence beyond them, counting in the byte
// position that wraps with a whole number of rings.
bool songEndHeard(const PlayerState& state, std::uint32_t played) {
    return static_cast<std::int32_t>(played - state.songEndBytes - kBytesHeldByDevice) >= 0;
}

// When the device will take its next buffer, by the time it took the last one.
std::chrono::steady_clock::time_point nextBufferDue(const platform::WavePlayPosition& position) {
    const auto now = std::chrono::steady_clock::now();
    const auto due = position.advancedAt + kDeviceBufferDuration + kWakeMargin;
    return due > now ? due : now + kWakeMargin;
}

// Mixes blocks until the ring holds kBytesMixedAhead beyond what the device
// has taken.
void refill(PlayerState& state, std::uint32_t taken) {
    if (static_cast<std::int32_t>(state.producedBytes - taken) < 0) {
        // The device went round the ring past the last block mixed (the
        // thread was held up longer than the ring lasts): mixing goes on
        // where the device stands.
        state.producedBytes = taken;
    }
    while (static_cast<std::int32_t>(state.producedBytes - taken) < kBytesMixedAhead &&
           !state.stopRequest.load(std::memory_order_acquire)) {
        produceBlock(state);
    }
}

// Refills the ring, then sleeps until the device is due to take its next
// buffer; stop, pause, resume and seek wake it earlier.
void mixingThread() {
    PlayerState& state = player();
    while (!state.stopRequest.load(std::memory_order_acquire)) {
        const platform::WavePlayPosition position = state.device.playPosition();
        if (state.songEnded && songEndHeard(state, position.bytes)) {
            // The song is over and heard: the player falls silent and
            // reports nothing from here on.
            closeDevice(state);
            clearRecords(state);
            return;
        }
        refill(state, position.bytes);
        state.alarm.sleepUntil(nextBufferDue(position));
    }
}

// Time-critical priority keeps the ring filled under load; where the system
// refuses real-time scheduling the thread simply runs at normal priority. The
// name shows the thread apart in the system's tools (and the player's tests).
void nameAndRaiseMixingThread(std::thread& thread) {
    pthread_setname_np(thread.native_handle(), kMixingThreadName);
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

    while (state.producedBytes != platform::kWaveRingBytes) produceBlock(state);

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
    nameAndRaiseMixingThread(state.mixer);
    return reinterpret_cast<std::uintptr_t>(&state.device);
}

PlayerHoldings playerHoldings() {
    const PlayerState& state = player();
    return {state.mixer.joinable(), state.deviceHeld.load(std::memory_order_acquire),
            state.songHeld.load(std::memory_order_acquire)};
}

std::uint32_t playerDevicePosition() { return player().device.positionBytes(); }

std::uint32_t playerHeardPosition() {
    const PlayerState& state = player();
    return state.deviceHeld.load(std::memory_order_acquire) ? heardBytesNow(state) : 0;
}

void MusicPause() {
    player().paused.store(true, std::memory_order_release);
    player().alarm.ring();
}

void MusicResume() {
    player().paused.store(false, std::memory_order_release);
    player().alarm.ring();
}

void MusicSeekOrder(std::uint32_t order) {
    player().producer.seekOrder(order);
    player().alarm.ring();
}

void MusicSetMasterLevel(std::uint32_t level) {
    player().masterLevel.store(kMasterLevels[std::min<std::uint32_t>(level, kMasterLevels.size() - 1)],
                               std::memory_order_relaxed);
}

std::uint32_t MusicLevels() { return heardRecord(player()).levels.load(std::memory_order_relaxed); }

std::uint32_t MusicPosition() { return heardRecord(player()).position.load(std::memory_order_relaxed); }

std::uint32_t MusicElapsedMs() { return heardRecord(player()).elapsedMs.load(std::memory_order_relaxed); }

const char* MusicTitle() {
    const PlayerState& state = player();
    return state.titleShown.load(std::memory_order_acquire) ? state.title : "";
}

}  // namespace miravel::music
