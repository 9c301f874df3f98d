#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The sound device as the music player sees it: one output in a fixed format
// (48,000 Hz, 2 channels, 16-bit) that loops over a 65,536-byte ring handed to
// it once, and a play position in bytes (with the time it was reached) that
// the player reads to know when to refill the ring.
namespace miravel::platform {

inline constexpr int kWaveSampleRate = 48'000;
inline constexpr int kWaveChannels = 2;
inline constexpr int kWaveBytesPerFrame = 4;
inline constexpr std::size_t kWaveRingBytes = 65'536;
inline constexpr std::size_t kWaveRingFrames = kWaveRingBytes / kWaveBytesPerFrame;

// Frames the device takes from the ring at a time: 4,096 frames, 85⅓ ms, a
// quarter of the ring. Each take wakes the device's thread, so a larger buffer
// means fewer wake-ups; on a real device it also means up to one more buffer
// between what is taken and what is heard, which background music can afford
// (a pause is heard once the blocks already mixed have played, up to 320 ms,
// and closing the device silences it at once).
inline constexpr std::size_t kWaveDeviceBufferFrames = 4'096;
inline constexpr std::uint32_t kWaveDeviceBufferBytes = kWaveDeviceBufferFrames * kWaveBytesPerFrame;

// Where the device stands in the ring: the bytes it has taken since play()
// and when it last took some (or started), read together, so that whoever
// refills the ring can tell when the next bytes will be taken and which of
// the bytes taken last are sounding now.
struct WavePlayPosition {
    std::uint32_t bytes = 0;  // wraps at 2^32, a whole number of rings
    std::chrono::steady_clock::time_point advancedAt;
    bool tookAny = false;  // the device has taken bytes since play() started it
};

// The number of sound output devices; 0 when there is none or no audio system.
// It asks the sound system, which may take long or, when its server is
// stopped, never answer.
int waveOutputDeviceCount();
// The same count for a caller that must not wait: the sound system is asked
// on a thread of its own and the count returned if it answers within
// `patience`; otherwise nothing, and the count still being taken is what a
// later call returns (one count at a time is ever taken).
std::optional<int> waveOutputDeviceCountWithin(std::chrono::milliseconds patience);

// Frees what the sound system keeps for the calling thread (its error text):
// a thread that opened, closed or counted devices calls it as it ends.
void releaseThreadAudioState();

// The looping ring. Each frame (left sample in the low 16 bits, right in the
// high 16 bits, as they lie in little-endian memory) is one atomic word, so the
// device thread may copy frames while the mixing thread writes other ones
// without a lock and without a torn frame.
class WaveRing {
public:
    // Writes interleaved stereo samples (left, right, ...) starting at a frame.
    void store(std::size_t firstFrame, std::span<const std::int16_t> interleaved);
    // Copies interleaved samples starting at a frame, wrapping at the ring's end.
    void load(std::size_t firstFrame, std::span<std::int16_t> interleaved) const;
    void clear();

private:
    std::array<std::atomic<std::uint32_t>, kWaveRingFrames> frames_{};
};

// One open output device. Not copyable; the ring must outlive playback.
class WaveOutput {
public:
    WaveOutput() = default;
    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;
    ~WaveOutput();

    // Opens the default device in the fixed format; false when there is no
    // device or it refuses the format, with the sound system's reason in
    // openError(). It may wait long on a sound server that does not answer:
    // the window thread never calls it.
    bool open();
    const std::string& openError() const { return openError_; }
    bool isOpen() const { return device_.load(std::memory_order_acquire) != 0; }
    // Hands the ring to the device, which plays it in a loop from the byte
    // `startBytes` (counted like the play position, which starts there);
    // false when the device is not open.
    bool play(const WaveRing& ring, std::uint32_t startBytes = 0);
    // The device went away while open (its sound server ended, a card was
    // unplugged): it takes nothing more and the play position stands where
    // the device was lost. Only closing and opening again brings sound back.
    bool lost() const;
    // Bytes played since play() or reset(), counting across ring wraps and
    // wrapping at 2^32 (a whole number of rings).
    std::uint32_t positionBytes() const;
    // The position with the time it was reached, both from the same advance.
    WavePlayPosition playPosition() const;
    // Stops playback at once and sets the position back to 0.
    void reset();
    void close();

private:
    static void deviceCallback(void* self, std::uint8_t* stream, int length);
    // Records a new position and its time. Only one side writes at a time:
    // the device's thread, or the caller's while the device is locked,
    // paused or closed.
    void advanceTo(std::uint64_t bytes);

    // Two slots take turns so that a reader never waits for the writer: an
    // advance fills the slot not published, then publishes it by counting
    // the generation up; a reader takes the published slot and keeps what
    // it read unless the generation moved on meanwhile.
    struct Advance {
        std::atomic<std::uint64_t> bytes{0};
        std::atomic<std::chrono::steady_clock::rep> at{0};
    };

    std::atomic<std::uint32_t> device_{0};
    std::atomic<bool> lost_{false};
    std::string openError_;
    const WaveRing* ring_ = nullptr;
    std::array<Advance, 2> advances_;
    std::atomic<std::uint32_t> generation_{0};
    std::uint64_t takenBytes_ = 0;  // the writing side's own copy
    std::atomic<std::uint32_t> startBytes_{0};
};

}  // namespace miravel::platform
