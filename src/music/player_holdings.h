#pragma once

#include <cstdint>

// What the player holds right now, for tests that check that a stop, a failed
// start or a song's end leaves nothing behind.
namespace miravel::music {

struct PlayerHoldings {
    bool mixingThread;  // a mixing thread still running
    bool device;        // the sound device is open
    bool song;          // song memory is allocated
};

PlayerHoldings playerHoldings();

// The mixing thread's name, as the system shows it.
inline constexpr const char* kMixingThreadName = "miravel-mixer";

// For the process-wide player of the entry points: bytes the device has
// taken from the ring since the song started, and bytes up to the end of the
// block the reports describe as being heard (both 0 when no device plays),
// for tests that hold the reports against what was heard.
std::uint32_t playerDevicePosition();
std::uint32_t playerHeardPosition();

}  // namespace miravel::music
