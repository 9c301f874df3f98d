#pragma once

#include <cstdint>

// The flags of MusicPlay (player.h): where the module comes from and how it
// plays. The engine reads them too, so they live apart from the player.
namespace miravel::music {

inline constexpr std::uint32_t MUSIC_SOURCE_MEMORY = 1;
inline constexpr std::uint32_t MUSIC_SOURCE_FILE = 2;
inline constexpr std::uint32_t MUSIC_NO_LOOP = 8;
inline constexpr std::uint32_t MUSIC_START_PAUSED = 16;

}  // namespace miravel::music
