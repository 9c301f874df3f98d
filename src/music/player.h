#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "music/player_flags.h"

// The module music player: a song played on the default sound device from a
// mixing thread of its own, which also opens, closes and reopens the device,
// so that a sound server that is slow, stopped or gone never holds up the
// caller.
namespace miravel::music {

class SourceReader;
struct PlaySession;

enum class PlayerState {
    idle,              // nothing was started, or it was stopped
    waitingForDevice,  // the song is ready but no sound device plays it yet, or the device was lost:
                       // the mixing thread tries the default device again about once a second
    playing,
    paused,
    ended,  // a song that does not loop was heard to its end and the device closed
};

enum class PlayerFailure {
    unreadable,  // the file cannot be read
    notAModule,  // the bytes are not a module the engine accepts
    noDevice,    // no sound device opened
    noThread,    // the mixing thread could not be started
};

struct PlayerError {
    PlayerFailure failure;
    std::string reason;  // the loader's, the system's or the sound system's own words
};

struct PlayOptions {
    bool loop = true;  // at the end of the order table the song goes on at its restart position
    bool startPaused = false;
};

// What is being heard: the block the device is sounding now, as far as its
// last take and the time since tell. A paused block is silent and repeats the
// song's position and time. All zero when nothing plays.
struct HeardBlock {
    std::uint16_t leftLevel = 0;  // mean absolute sample, 0 to 32,767
    std::uint16_t rightLevel = 0;
    std::uint16_t order = 0;  // order position and row at the block's end
    std::uint16_t row = 0;
    std::uint32_t elapsedMs = 0;  // milliseconds of song up to the block's end
};

// One song at a time. Every member is called from the owner's thread; none of
// them waits for the sound device (but stopWithin, which waits as long as it
// is told to). A play always stops the song before it first.
class Player {
public:
    Player();
    // Stops and gives the device a moment to close, without waiting on a
    // sound server that does not answer.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Loads the module and starts it. The module is read during the call only.
    // The only errors here are the module's (and the thread's): the device is
    // opened by the mixing thread, and state() and deviceError() tell how that
    // went.
    std::optional<PlayerError> play(std::span<const std::byte> module, PlayOptions options = {});
    std::optional<PlayerError> playFile(const std::filesystem::path& path, PlayOptions options = {});
    // From a source the engine reads, such as a program resource.
    std::optional<PlayerError> play(SourceReader& source, PlayOptions options = {});

    // Tells the mixing thread to close the device and end, and returns at
    // once; the thread lets go of the song when it ends.
    void stop();
    // The same, then waits up to `patience` for the device to be closed;
    // false when the thread still had not ended (it is left to end alone).
    bool stopWithin(std::chrono::milliseconds patience);

    void pause();
    void resume();
    // The next row start goes to row 0 of the order position (the lower 16
    // bits; 0 when it is not below the song length).
    void seekOrder(std::uint32_t order);
    // Master level 0 to 25 in steps of 2 dB below unity (above 25 counts as
    // 25); it lasts for the songs that follow.
    void setLevel(std::uint32_t level);

    PlayerState state() const;
    HeardBlock heard() const;
    // The module's title, 20 characters; empty when nothing plays. It lasts
    // until the next play or stop.
    std::string_view title() const;
    // Why no device plays the song while state() is waitingForDevice: the
    // sound system's reason for the last failed opening, or the loss of the
    // device. Nothing while a device plays, and nothing before the first
    // opening has been tried.
    std::optional<PlayerError> deviceError() const;

private:
    friend struct PlayerProbe;

    std::shared_ptr<PlaySession> session_;
    std::thread mixer_;
    std::uint32_t masterLevel_;
};

// The entry points of the original player, on one process-wide player, for
// callers that want a start to return only once the device has answered and
// a stop only once it is closed. They wait on the sound device: the program's
// windows use a Player instead. Their flags are in player_flags.h.

// source: a resource identifier (no source flag), a memory address
// (MUSIC_SOURCE_MEMORY) or the address of a zero-terminated file name
// (MUSIC_SOURCE_FILE); sizeOrModule: the module handle (0 = this program) or
// the memory block's size. Returns non-zero when the song started on a
// device; with source 0 it only stops whatever plays.
std::uintptr_t MusicPlay(std::uintptr_t source, std::uintptr_t sizeOrModule, std::uint32_t flags);
void MusicPause();
void MusicResume();
void MusicSeekOrder(std::uint32_t order);
void MusicSetMasterLevel(std::uint32_t level);
// The heard block's mean absolute left level in the upper 16 bits and right
// level in the lower; its order position (upper) and row (lower); the
// milliseconds of song up to its end. All three are 0 when nothing plays.
std::uint32_t MusicLevels();
std::uint32_t MusicPosition();
std::uint32_t MusicElapsedMs();
const char* MusicTitle();

}  // namespace miravel::music
