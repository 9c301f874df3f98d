#include "platform/wave_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace miravel::platform {

namespace {

// SDL's subsystem reference count and device list are not safe to change
// from two threads at once, and devices are opened and closed on players'
// threads while the device count is taken on another. Only opening, closing
// and counting take this lock; playback never does. A thread may hold it for
// as long as a stopped sound server keeps SDL waiting, even past the end of
// the program's statics, so the lock is never destroyed.
std::mutex& audioSystemLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Where a sound server runs, SDL tries its driver and no other: SDL's next
// choice, the ALSA library, would only reach the same server through its
// plug-in, or fail with lines of its own on standard error. A driver the
// user names in SDL_AUDIODRIVER wins over this.
const char* soundServerDrivers() {
    if (std::getenv("PULSE_SERVER") != nullptr) return "pulseaudio,pipewire";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return nullptr;
    std::error_code error;
    const std::filesystem::path folder(runtime);
    if (std::filesystem::exists(folder / "pulse" / "native", error)) return "pulseaudio,pipewire";
    if (std::filesystem::exists(folder / "pipewire-0", error)) return "pipewire,pulseaudio";
    return nullptr;
}

// The ALSA library prints its failures on standard error itself; SDL's own
// error says why no device opened, and the callers say it in their words.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaLibrary() {
    static const bool silenced = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (alsa == nullptr) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set != nullptr && set(&ignoreAlsaMessage) == 0;
    }();
    static_cast<void>(silenced);
}

// SDL keeps its audio subsystem reference-counted; every successful init here
// is paired with one quit. Left to itself, SDL would take over SIGINT and
// SIGTERM while a device is open, turning them into events nobody reads.
bool initAudio() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, soundServerDrivers());
    silenceAlsaLibrary();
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

namespace {

// The one count in progress and the last one taken, shared with the thread
// that takes it; never destroyed, since that thread may outlive the program's
// statics while a stopped sound server keeps it waiting.
struct DeviceCensus {
    std::mutex mutex;
    std::condition_variable finished;
    bool counting = false;
    std::uint64_t countsTaken = 0;
    int lastCount = 0;
};

DeviceCensus& deviceCensus() {
    static auto* census = new DeviceCensus;
    return *census;
}

}  // namespace

std::optional<int> waveOutputDeviceCountWithin(std::chrono::milliseconds patience) {
    DeviceCensus& census = deviceCensus();
    std::unique_lock lock(census.mutex);
    const std::uint64_t awaited = census.countsTaken + 1;
    if (!census.counting) {
        try {
            std::thread([&census] {
                const int count = waveOutputDeviceCount();
                releaseThreadAudioState();
                const std::lock_guard done(census.mutex);
                census.lastCount = count;
                ++census.countsTaken;
                census.counting = false;
                census.finished.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            return std::nullopt;
        }
        census.counting = true;
    }
    if (!census.finished.wait_for(lock, patience, [&] { return census.countsTaken >= awaited; })) return std::nullopt;
    return census.lastCount;
}

void releaseThreadAudioState() { SDL_TLSCleanup(); }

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
    lost_.store(false, std::memory_order_relaxed);
    openError_.clear();
    if (!initAudio()) {
        openError_ = SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kWaveSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kWaveChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = &WaveOutput::deviceCallback;
    wanted.userdata = this;
    // No allowed changes: SDL converts to whatever the hardware wants, so the
    // callback always delivers the fixed format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        openError_ = SDL_GetError();
        quitAudio();
        return false;
    }
    device_.store(device, std::memory_order_release);
    return true;
}

bool WaveOutput::play(const WaveRing& ring, std::uint32_t startBytes) {
    const SDL_AudioDeviceID device = device_.load(std::memory_order_relaxed);
    if (device == 0) return false;
    SDL_LockAudioDevice(device);
    ring_ = &ring;
    advanceTo(startBytes);
    startBytes_.store(startBytes, std::memory_order_relaxed);
    SDL_UnlockAudioDevice(device);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

bool WaveOutput::lost() const {
    const SDL_AudioDeviceID device = device_.load(std::memory_order_relaxed);
    if (device == 0) return false;
    return lost_.load(std::memory_order_acquire) || SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

std::uint32_t WaveOutput::positionBytes() const { return playPosition().bytes; }

WavePlayPosition WaveOutput::playPosition() const {
    for (;;) {
        const std::uint32_t generation = generation_.load(std::memory_order_acquire);
        const Advance& advance = advances_[generation % 2];
        WavePlayPosition position;
        const std::uint64_t bytes = advance.bytes.load(std::memory_order_relaxed);
        position.bytes = static_cast<std::uint32_t>(bytes);
        position.tookAny = bytes != startBytes_.load(std::memory_order_relaxed);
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
    const SDL_AudioDeviceID device = device_.load(std::memory_order_relaxed);
    if (device == 0) return;
    // Pausing takes the device lock, so no callback runs once it returns.
    SDL_PauseAudioDevice(device, 1);
    SDL_LockAudioDevice(device);
    ring_ = nullptr;
    startBytes_.store(0, std::memory_order_relaxed);
    advanceTo(0);
    SDL_UnlockAudioDevice(device);
}

void WaveOutput::close() {
    const SDL_AudioDeviceID device = device_.load(std::memory_order_relaxed);
    if (device == 0) return;
    const std::lock_guard guard(audioSystemLock());
    SDL_CloseAudioDevice(device);
    device_.store(0, std::memory_order_release);
    ring_ = nullptr;
    startBytes_.store(0, std::memory_order_relaxed);
    advanceTo(0);
    lost_.store(false, std::memory_order_relaxed);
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
    // SDL goes on calling back on a timer once the device is gone; the
    // position stays where the device was lost.
    if (output.lost_.load(std::memory_order_relaxed) ||
        SDL_GetAudioDeviceStatus(output.device_.load(std::memory_order_relaxed)) == SDL_AUDIO_STOPPED) {
        output.lost_.store(true, std::memory_order_release);
        std::memset(stream, 0, bytes);
        return;
    }
    const std::uint64_t position = output.takenBytes_;
    output.ring_->load((position / kWaveBytesPerFrame) % kWaveRingFrames,
                       std::span(samples, bytes / sizeof(std::int16_t)));
    output.advanceTo(position + bytes);
}

}  // namespace miravel::platform
