#include "music/player.h"

#include "music/block_producer.h"
#include "music/periods.h"
#include "music/player_heard_block.h"
#include "music/player_holdings.h"
#include "music/source_reader.h"
#include "platform/wave_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>

// A song plays in a session: the song, the ring, the device and the records
// of what was mixed, shared by the player that started it and its mixing
// thread. The thread owns the device and the ring's writing side; what both
// sides see is atomic. A player that stops a session only asks its thread to
// end: the thread closes the device and lets go of the session itself, so a
// sound server that keeps the thread waiting never keeps the caller waiting.
namespace miravel::music {

namespace {

constexpr std::uint32_t kBlocksInRing = 16;
constexpr std::uint32_t kRingBlockBytes = platform::kWaveRingBytes / kBlocksInRing;
constexpr std::uint32_t kRingBlockFrames = kRingBlockBytes / platform::kWaveBytesPerFrame;
static_assert(kRingBlockFrames == kFramesPerBlock, "one ring block holds one produced block");
static_assert(platform::kWaveSampleRate == kOutputRate, "the device plays at the rate the engine renders");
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
// A device that stays late (a stalled or suspended sound server) is looked at
// again after twice as long each time, up to this: at most ten wake-ups a
// second, and a device that comes back still finds a third of the ring mixed.
constexpr std::chrono::nanoseconds kLongestWait = std::chrono::milliseconds(100);
// A device that could not be opened or was lost is tried again this often.
constexpr std::chrono::nanoseconds kReopenInterval = std::chrono::seconds(1);
// A device holds what it took for a while before it sounds: the player closes
// it only once it has taken this much beyond a song's end, the buffer that
// holds the end and one more.
constexpr std::uint32_t kBytesHeldByDevice = 2 * platform::kWaveDeviceBufferBytes;
// Bytes mixed ahead of what the device has taken once the thread has refilled
// the ring: all of it but one device buffer. With the buffer the device took
// last still sounding, what is mixed and not yet heard never exceeds the
// ring's 16 blocks (341 ms), so a pause is heard no later than that. It also
// leaves that buffer in the ring, to be played again if the device is lost
// while it sounds.
constexpr std::int32_t kBytesMixedAhead = platform::kWaveRingBytes - platform::kWaveDeviceBufferBytes;
// How long a player that goes away lets its thread close the device.
constexpr std::chrono::milliseconds kClosingPatience{500};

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

// What the whole process holds, for the tests' checks that nothing is left.
std::atomic<int> runningMixingThreads{0};
std::atomic<int> openDevices{0};
std::atomic<int> loadedSongs{0};

enum class DevicePhase { waiting, playing, ended };

}  // namespace

struct PlaySession {
    PlaySession() = default;
    ~PlaySession() {
        if (producer.loaded()) loadedSongs.fetch_sub(1, std::memory_order_relaxed);
    }
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // The mixing thread's (the caller's before the thread starts).
    BlockProducer producer;
    platform::WaveRing ring;
    platform::WaveOutput device;
    // Bytes written to the ring since the start, counted like the device's
    // play position (from 0, wrapping at 2^32), and the count at which the
    // song ended when it does not loop.
    std::uint32_t producedBytes = 0;
    std::uint32_t songEndBytes = 0;
    bool songEnded = false;
    // Where the device starts taking when it is (re)opened.
    std::uint32_t resumeBytes = 0;
    std::array<std::int16_t, kRingBlockFrames * 2> block{};
    char title[kTitleLength + 4] = {};

    // Shared between the two threads.
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> paused{false};
    std::atomic<std::uint32_t> masterLevel{kUnityMasterLevel};
    std::atomic<bool> titleShown{false};
    std::atomic<DevicePhase> phase{DevicePhase::waiting};
    std::atomic<bool> deviceHeld{false};
    // The end of the block heard while no device plays: the next to be heard.
    std::atomic<std::uint32_t> awayHeardEnd{kRingBlockBytes};
    std::array<BlockRecord, kRecordCount> records;
    Alarm alarm;

    // Written by the mixing thread only when an opening fails or the device
    // is lost, never while music plays.
    mutable std::mutex errorLock;
    std::optional<std::string> deviceProblem;

    std::mutex endLock;
    std::condition_variable endSignal;
    bool ended = false;
};

namespace {

void clearRecords(PlaySession& session) {
    for (BlockRecord& record : session.records) {
        record.levels.store(0, std::memory_order_relaxed);
        record.position.store(0, std::memory_order_relaxed);
        record.elapsedMs.store(0, std::memory_order_relaxed);
    }
    session.titleShown.store(false, std::memory_order_release);
}

void setDeviceProblem(PlaySession& session, std::optional<std::string> problem) {
    const std::lock_guard lock(session.errorLock);
    session.deviceProblem = std::move(problem);
}

// Bytes up to the end of the block being heard: as far as the device's last
// take tells while it plays, else the block it will start with.
std::uint32_t heardEnd(const PlaySession& session) {
    if (session.deviceHeld.load(std::memory_order_acquire)) {
        const std::uint32_t end = heardBytes(session.device.playPosition(), std::chrono::steady_clock::now());
        // A device closed while it was read reads as position 0.
        if (session.deviceHeld.load(std::memory_order_acquire)) return end;
    }
    return session.awayHeardEnd.load(std::memory_order_acquire);
}

const BlockRecord& heardRecord(const PlaySession& session) {
    return session.records[recordOfBytes(heardEnd(session) - 1)];
}

void closeDevice(PlaySession& session) {
    if (!session.device.isOpen()) return;
    session.awayHeardEnd.store(session.resumeBytes + kRingBlockBytes, std::memory_order_release);
    session.deviceHeld.store(false, std::memory_order_release);
    session.device.reset();
    session.device.close();
    openDevices.fetch_sub(1, std::memory_order_relaxed);
}

// Writes the next block into its place in the ring, with its record, and
// moves on to the one after. A paused block and every block after a song's
// end are silence that repeats the song's position and elapsed time.
void produceBlock(PlaySession& session) {
    const std::uint32_t index = session.producedBytes / kRingBlockBytes % kBlocksInRing;
    BlockRecord& record = session.records[recordOfBytes(session.producedBytes)];
    std::uint32_t levels = 0;
    if (session.paused.load(std::memory_order_acquire) || session.songEnded) {
        session.block.fill(0);
    } else {
        const BlockReport report =
            session.producer.produce(session.block, false, session.masterLevel.load(std::memory_order_relaxed));
        if (report.songEnded) {
            // The song's last frames lead this block, silence fills the rest
            // and every block after it; the song ends once they were heard.
            session.songEnded = true;
            session.songEndBytes = session.producedBytes + report.frames * platform::kWaveBytesPerFrame;
        }
        levels = report.levels;
    }
    record.levels.store(levels, std::memory_order_relaxed);
    record.position.store(session.producer.positionWord(), std::memory_order_relaxed);
    record.elapsedMs.store(session.producer.elapsedMs(), std::memory_order_relaxed);
    session.ring.store(index * kRingBlockFrames, session.block);
    session.producedBytes += kRingBlockBytes;
}

// After a song that does not loop ended: true once the device has taken the
// song's last frames and a little silence beyond them, counting in the byte
// position that wraps with a whole number of rings.
bool songEndHeard(const PlaySession& session, std::uint32_t played) {
    return static_cast<std::int32_t>(played - session.songEndBytes - kBytesHeldByDevice) >= 0;
}

// When to look at the device again: when it is due to take its next buffer,
// by the time it took the last one; when it is late, soon, and later each
// time it still has taken nothing.
class WakePlan {
public:
    std::chrono::steady_clock::time_point next(const platform::WavePlayPosition& position) {
        const bool tookSinceLastLook = position.bytes != lastBytes_ || position.advancedAt != lastAdvance_;
        lastBytes_ = position.bytes;
        lastAdvance_ = position.advancedAt;
        wait_ = tookSinceLastLook ? kWakeMargin : std::min(2 * wait_, kLongestWait);
        const auto now = std::chrono::steady_clock::now();
        const auto due = position.advancedAt + kDeviceBufferDuration + kWakeMargin;
        return due > now ? due : now + wait_;
    }

private:
    std::uint32_t lastBytes_ = 0;
    std::chrono::steady_clock::time_point lastAdvance_;
    std::chrono::nanoseconds wait_ = kWakeMargin;
};

// Mixes blocks until the ring holds kBytesMixedAhead beyond what the device
// has taken.
void refill(PlaySession& session, std::uint32_t taken) {
    if (static_cast<std::int32_t>(session.producedBytes - taken) < 0) {
        // The device went round the ring past the last block mixed (the
        // thread was held up longer than the ring lasts): mixing goes on
        // where the device stands.
        session.producedBytes = taken;
    }
    while (static_cast<std::int32_t>(session.producedBytes - taken) < kBytesMixedAhead &&
           !session.stopRequest.load(std::memory_order_acquire)) {
        produceBlock(session);
    }
}

// Opens the default device and hands it the ring from where the song is to
// be heard next.
bool openDevice(PlaySession& session) {
    if (!session.device.open()) {
        const std::string& reason = session.device.openError();
        setDeviceProblem(session, reason.empty() ? std::string("the sound system gave no reason") : reason);
        return false;
    }
    openDevices.fetch_add(1, std::memory_order_relaxed);
    session.device.play(session.ring, session.resumeBytes);
    setDeviceProblem(session, std::nullopt);
    session.deviceHeld.store(true, std::memory_order_release);
    session.phase.store(DevicePhase::playing, std::memory_order_release);
    return true;
}

// The device went away: the song is to go on from the start of the last
// buffer the device took, which had at most begun to sound (the ring still
// holds it), once a device opens again.
void loseDevice(PlaySession& session, const platform::WavePlayPosition& position) {
    session.resumeBytes = position.tookAny ? position.bytes - platform::kWaveDeviceBufferBytes : position.bytes;
    // The reason first: whoever sees the player waiting for a device finds why.
    setDeviceProblem(session, std::string("the sound device was lost"));
    session.phase.store(DevicePhase::waiting, std::memory_order_release);
    closeDevice(session);
}

// Pre-fills the ring, then keeps it filled: refills it whenever the device
// has taken a buffer and sleeps until it is due to take the next one (stop,
// pause, resume and seek wake it earlier). Without a device it tries to open
// one about once a second. The thread's own reference keeps the session alive
// until it returns.
void mixingThread(std::shared_ptr<PlaySession> owned) {  // NOLINT(performance-unnecessary-value-param)
    PlaySession& session = *owned;
    while (session.producedBytes != platform::kWaveRingBytes) produceBlock(session);
    WakePlan plan;
    while (!session.stopRequest.load(std::memory_order_acquire)) {
        if (!session.device.isOpen() && !openDevice(session)) {
            session.alarm.sleepUntil(std::chrono::steady_clock::now() + kReopenInterval);
            continue;
        }
        const platform::WavePlayPosition position = session.device.playPosition();
        if (session.device.lost()) {
            loseDevice(session, position);
            continue;
        }
        if (session.songEnded && songEndHeard(session, position.bytes)) {
            // The song is over and heard: the player falls silent and
            // reports nothing from here on.
            closeDevice(session);
            clearRecords(session);
            session.phase.store(DevicePhase::ended, std::memory_order_release);
            break;
        }
        refill(session, position.bytes);
        session.alarm.sleepUntil(plan.next(position));
    }
    closeDevice(session);
    platform::releaseThreadAudioState();
    runningMixingThreads.fetch_sub(1, std::memory_order_relaxed);
    const std::lock_guard lock(session.endLock);
    session.ended = true;
    session.endSignal.notify_all();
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

}  // namespace

Player::Player() : masterLevel_(kUnityMasterLevel) {}

Player::~Player() { stopWithin(kClosingPatience); }

std::optional<PlayerError> Player::play(std::span<const std::byte> module, PlayOptions options) {
    SourceReader source;
    source.openMemory(module.data(), module.size());
    return play(source, options);
}

std::optional<PlayerError> Player::playFile(const std::filesystem::path& path, PlayOptions options) {
    stop();
    // The engine reads a missing file as an empty one; say plainly what happened.
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0) return PlayerError{PlayerFailure::unreadable, std::strerror(errno)};
    ::close(probe);
    SourceReader source;
    source.openFile(path.c_str());
    return play(source, options);
}

std::optional<PlayerError> Player::play(SourceReader& source, PlayOptions options) {
    stop();
    auto session = std::make_shared<PlaySession>();
    const LoadStatus status = session->producer.load(source, options.loop ? 0 : MUSIC_NO_LOOP);
    if (session->producer.loaded()) loadedSongs.fetch_add(1, std::memory_order_relaxed);
    if (status != LoadStatus::ok) return PlayerError{PlayerFailure::notAModule, describeLoadStatus(status)};
    std::memcpy(session->title, session->producer.title(), sizeof session->title);
    session->titleShown.store(true, std::memory_order_release);
    session->paused.store(options.startPaused, std::memory_order_release);
    session->masterLevel.store(masterLevel_, std::memory_order_relaxed);

    runningMixingThreads.fetch_add(1, std::memory_order_relaxed);
    try {
        mixer_ = std::thread(mixingThread, session);
    } catch (const std::system_error& error) {
        runningMixingThreads.fetch_sub(1, std::memory_order_relaxed);
        return PlayerError{PlayerFailure::noThread, error.what()};
    }
    nameAndRaiseMixingThread(mixer_);
    session_ = std::move(session);
    return std::nullopt;
}

void Player::stop() { stopWithin(std::chrono::milliseconds(0)); }

bool Player::stopWithin(std::chrono::milliseconds patience) {
    if (!session_) return true;
    session_->stopRequest.store(true, std::memory_order_release);
    session_->alarm.ring();
    bool ended = false;
    {
        std::unique_lock lock(session_->endLock);
        ended = session_->endSignal.wait_for(lock, patience, [this] { return session_->ended; });
    }
    if (ended) mixer_.join();
    else mixer_.detach();
    session_.reset();
    return ended;
}

void Player::pause() {
    if (!session_) return;
    session_->paused.store(true, std::memory_order_release);
    session_->alarm.ring();
}

void Player::resume() {
    if (!session_) return;
    session_->paused.store(false, std::memory_order_release);
    session_->alarm.ring();
}

void Player::seekOrder(std::uint32_t order) {
    if (!session_) return;
    session_->producer.seekOrder(order);
    session_->alarm.ring();
}

void Player::setLevel(std::uint32_t level) {
    masterLevel_ = kMasterLevels[std::min<std::uint32_t>(level, kMasterLevels.size() - 1)];
    if (session_) session_->masterLevel.store(masterLevel_, std::memory_order_relaxed);
}

PlayerState Player::state() const {
    if (!session_) return PlayerState::idle;
    switch (session_->phase.load(std::memory_order_acquire)) {
    case DevicePhase::waiting: return PlayerState::waitingForDevice;
    case DevicePhase::ended: return PlayerState::ended;
    case DevicePhase::playing: break;
    }
    return session_->paused.load(std::memory_order_relaxed) ? PlayerState::paused : PlayerState::playing;
}

HeardBlock Player::heard() const {
    if (!session_) return {};
    const BlockRecord& record = heardRecord(*session_);
    const std::uint32_t levels = record.levels.load(std::memory_order_relaxed);
    const std::uint32_t position = record.position.load(std::memory_order_relaxed);
    return {static_cast<std::uint16_t>(levels >> 16), static_cast<std::uint16_t>(levels & 0xFFFF),
            static_cast<std::uint16_t>(position >> 16), static_cast<std::uint16_t>(position & 0xFFFF),
            record.elapsedMs.load(std::memory_order_relaxed)};
}

std::string_view Player::title() const {
    if (!session_ || !session_->titleShown.load(std::memory_order_acquire)) return {};
    return session_->title;
}

std::optional<PlayerError> Player::deviceError() const {
    if (!session_) return std::nullopt;
    const std::lock_guard lock(session_->errorLock);
    const std::optional<std::string>& problem = session_->deviceProblem;
    if (!problem) return std::nullopt;
    return PlayerError{PlayerFailure::noDevice, *problem};
}

// What the tests look at beyond the reports.
struct PlayerProbe {
    static std::uint32_t devicePosition(const Player& player) {
        const auto& session = player.session_;
        return session && session->deviceHeld.load(std::memory_order_acquire) ? session->device.positionBytes() : 0;
    }
    static std::uint32_t heardPosition(const Player& player) {
        const auto& session = player.session_;
        return session && session->deviceHeld.load(std::memory_order_acquire) ? heardEnd(*session) : 0;
    }
};

namespace {

// Long enough for any sound server that answers at all.
constexpr std::chrono::minutes kEntryPointPatience{5};

Player& processPlayer() {
    static Player player;
    return player;
}

// The title as the entry point hands it out: it stays readable after the
// song it names is gone.
char shownTitle[kTitleLength + 4] = {};

}  // namespace

PlayerHoldings playerHoldings() {
    return {runningMixingThreads.load(std::memory_order_relaxed) > 0, openDevices.load(std::memory_order_relaxed) > 0,
            loadedSongs.load(std::memory_order_relaxed) > 0};
}

std::uint32_t playerDevicePosition() { return PlayerProbe::devicePosition(processPlayer()); }

std::uint32_t playerHeardPosition() { return PlayerProbe::heardPosition(processPlayer()); }

std::uintptr_t MusicPlay(std::uintptr_t source, std::uintptr_t sizeOrModule, std::uint32_t flags) {
    Player& player = processPlayer();
    player.stopWithin(kEntryPointPatience);
    if (source == 0) return 0;
    SourceReader reader;
    openMusicSource(reader, source, sizeOrModule, flags);
    const PlayOptions options{.loop = (flags & MUSIC_NO_LOOP) == 0, .startPaused = (flags & MUSIC_START_PAUSED) != 0};
    const bool started = !player.play(reader, options).has_value();
    reader.close();
    if (!started) return 0;
    // The start counts once the device has opened, or failed to.
    const auto deadline = std::chrono::steady_clock::now() + kEntryPointPatience;
    while (player.state() == PlayerState::waitingForDevice && !player.deviceError() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (player.state() == PlayerState::waitingForDevice) {
        player.stopWithin(kEntryPointPatience);
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(&player);
}

void MusicPause() { processPlayer().pause(); }

void MusicResume() { processPlayer().resume(); }

void MusicSeekOrder(std::uint32_t order) { processPlayer().seekOrder(order); }

void MusicSetMasterLevel(std::uint32_t level) { processPlayer().setLevel(level); }

std::uint32_t MusicLevels() {
    const HeardBlock heard = processPlayer().heard();
    return (std::uint32_t{heard.leftLevel} << 16) | heard.rightLevel;
}

std::uint32_t MusicPosition() {
    const HeardBlock heard = processPlayer().heard();
    return (std::uint32_t{heard.order} << 16) | heard.row;
}

std::uint32_t MusicElapsedMs() { return processPlayer().heard().elapsedMs; }

const char* MusicTitle() {
    const std::string_view title = processPlayer().title();
    std::memset(shownTitle, 0, sizeof shownTitle);
    std::memcpy(shownTitle, title.data(), std::min(title.size(), sizeof shownTitle - 1));
    return shownTitle;
}

}  // namespace miravel::music
