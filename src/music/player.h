#pragma once

#include <cstdint>

// The module music player: one song at a time, played on the default sound
// device from a mixing thread of its own. Every entry point may be called from
// the user-interface thread at any time; a start always stops the old song.
namespace miravel::music {

inline constexpr std::uint32_t MUSIC_SOURCE_MEMORY = 1;
inline constexpr std::uint32_t MUSIC_SOURCE_FILE = 2;
inline constexpr std::uint32_t MUSIC_NO_LOOP = 8;
inline constexpr std::uint32_t MUSIC_START_PAUSED = 16;

// source: a resource identifier (no source flag), a memory address
// (MUSIC_SOURCE_MEMORY) or the address of a zero-terminated file name
// (MUSIC_SOURCE_FILE); sizeOrModule: the module handle (0 = this program) or
// the memory block's size. Returns non-zero when the song started; with
// source 0 it only stops whatever plays.
std::uintptr_t MusicPlay(std::uintptr_t source, std::uintptr_t sizeOrModule, std::uint32_t flags);
void MusicPause();
void MusicResume();
void MusicSeekOrder(std::uint32_t order);
void MusicSetMasterLevel(std::uint32_t level);
// The block being heard (of the blocks the device took last, the one that
// the time since it took them has reached): its mean absolute
// left level in the upper 16 bits and right level in the lower; the order
// position (upper) and row (lower) at its end; the milliseconds of song up to
// its end. A paused block is silent and repeats the song's position and time.
// All three are 0 when nothing plays.
std::uint32_t MusicLevels();
std::uint32_t MusicPosition();
std::uint32_t MusicElapsedMs();
const char* MusicTitle();

}  // namespace miravel::music
