#pragma once

#include <cstdint>

#include "music/song.h"

// Multi retrig (effect R): the note restarts every interval ticks, its volume
// changed each time by the retrig volume change.
namespace miravel::music {

// The volume after a retrig with volume change x (0 and 8 leave it).
std::int32_t retrigVolume(std::int32_t volume, std::uint8_t change);

// On a later tick that is a multiple of the channel's retrig interval.
void multiRetrigStep(const Song& song, ChannelState& channel);

}  // namespace miravel::music
