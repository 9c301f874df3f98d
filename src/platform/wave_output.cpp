#include "platform/wave_output.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace miravel::platform {

namespace {

// SDL's subsystem reference count and device list are not safe to change
// from two threads at once, and a device may be closed on the mixing thread
// (a song that ended) while the user-interface thread counts devices. Only
// opening, closing and counting take this lock; playback never does.
std::mutex& audioSystemLock() {
    static std::mutex lock;
    return lock;
}

// SDL keeps its audio subsystem reference-counted; every successful init here
// is paired with one quit. Left to itself, SDL would take over SIGINT and
// SIGTERM while a device is open, turning them into events nobody reads.
bool initAudio() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}
void quitAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

constexpr auto kDeviceBufferFrames = static_cast<Uint16>(kWaveDeviceBufferFrames);

std::chrono::steady_clock::rep now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

int waveOutputDeviceCount() {
    const std::lock_guard guard(audioSystemLock());
    if (!initAudio()) return 0;
    int count = SDL_GetNumAudioDevices(0);
    // Drivers that cannot list their devices report -1 (or none) yet still
    // have a default device when one opens, which is all the player needs.
    if (count <= 0) {
        SDL_AudioSpec wanted{};
        wanted.freq = kWaveSampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = kWaveChannels;
        wanted.samples = kDeviceBufferFrames;
        const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        count = probe != 0 ? 1 : 0;
        if (probe != 0) SDL_CloseAudioDevice(probe);
    }
    quitAudio();
    return count;
}

void WaveRing::store(std::size_t firstFrame, std::span<const std::int16_t> interleaved) {
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        const auto left = static_cast<std::uint16_t>(interleaved[i]);
        const auto right = static_cast<std::uint16_t>(interleaved[i + 1]);
        frames_[(firstFrame + i / 2) % kWaveRingFrames].store(
            static_cast<std::uint32_t>(left) | (static_cast<std::uint32_t>(right) << 16), std::memory_order_relaxed);
    }
}

void WaveRing::load(std::size_t firstFrame, std::span<std::int16_t> interleaved) const {
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        const std::uint32_t frame = frames_[(firstFrame + i / 2) % kWaveRingFrames].load(std::memory_order_relaxed);
        interleaved[i] = static_cast<std::int16_t>(frame & 0xFFFF);
        interleaved[i + 1] = static_cast<std::int16_t>(frame >> 16);
    }
}

void WaveRing::clear() {
    for (auto& frame : frames_) frame.store(0, std::memory_order_relaxed);
}

WaveOutput::~WaveOutput() { close(); }

bool WaveOutput::open() {
    close();
    const std::lock_guard guard(audioSystemLock());
    if (!initAudio()) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kWaveSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kWaveChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = &WaveOutput::deviceCallback;
    wanted.userdata = this;
    // No allowed changes: SDL converts to whatever the hardware wants, so the
    // callback always delivers the fixed format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        quitAudio();
        return false;
    }
    return true;
}

bool WaveOutput::play(const WaveRing& ring) {
    if (device_ == 0) return false;
    SDL_LockAudioDevice(device_);
    ring_ = &ring;
    advanceTo(0);
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

std::uint32_t WaveOutput::positionBytes() const { return playPosition().bytes; }

WavePlayPosition WaveOutput::playPosition() const {
    for (;;) {
        const std::uint32_t generation = generation_.load(std::memory_order_acquire);
        const Advance& advance = advances_[generation % 2];
        WavePlayPosition position;
        const std::uint64_t bytes = advance.bytes.load(std::memory_order_relaxed);
        position.bytes = static_cast<std::uint32_t>(bytes);
        position.tookAny = bytes != 0;
        position.advancedAt = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(advance.at.load(std::memory_order_relaxed)));
        // Pairs with the fence in advanceTo: had the slot been refilled while
        // it was read, the generation would have moved on.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (generation_.load(std::memory_order_relaxed) == generation) return position;
    }
}

void WaveOutput::advanceTo(std::uint64_t bytes) {
    const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
    Advance& advance = advances_[generation % 2];
    // Readers of the slot's previous turn see the generation that follows it
    // once they see any of what is written here.
    std::atomic_thread_fence(std::memory_order_release);
    takenBytes_ = bytes;
    advance.bytes.store(bytes, std::memory_order_relaxed);
    advance.at.store(now(), std::memory_order_relaxed);
    generation_.store(generation, std::memory_order_release);
}

void WaveOutput::reset() {
    if (device_ == 0) return;
    // Pausing takes the device lock, so no callback runs once it returns.
    SDL_PauseAudioDevice(device_, 1);
    SDL_LockAudioDevice(device_);
    ring_ = nullptr;
    advanceTo(0);
    SDL_UnlockAudioDevice(device_);
}

void WaveOutput::close() {
    if (device_ == 0) return;
    const std::lock_guard guard(audioSystemLock());
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    ring_ = nullptr;
    advanceTo(0);
    quitAudio();
}

// Runs on SDL's audio thread: copies from the ring at the play position and
// advances it, nothing more.
void WaveOutput::deviceCallback(void* self, std::uint8_t* stream, int length) {
    auto& output = *static_cast<WaveOutput*>(self);
    const auto bytes = static_cast<std::size_t>(length);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    if (output.ring_ == nullptr) {
        std::memset(stream, 0, bytes);
        return;
    }
    const std::uint64_t position = output.takenBytes_;
    output.ring_->load((position / kWaveBytesPerFrame) % kWaveRingFrames,
                       std::span(samples, bytes / sizeof(std::int16_t)));
    output.advanceTo(position + bytes);
}

}  // namespace miravel::platform
