#pragma once

#include <cstdint>

#include "music/song.h"

// Multi retrig (effect R): the note restarts every interval ticks, counted
// across rows as trackers count them, its volume changed each time by the
// retrig volume change.
namespace miravel::music {

// The volume after a retrig with volume change x (0 and 8 leave it).
std::int32_t retrigVolume(std::int32_t volume, std::uint8_t change);

// The counter's value on a row without R: the next row of R starts counting.
inline constexpr std::uint8_t kRetrigIdle = 255;

// At the start of a row of R: a note started there, or the row before
// without R, starts the count; otherwise the count runs on from that row.
void multiRetrigRowStart(ChannelState& channel);
// At every row start: a row without R stops the count (kRetrigIdle).
void stopRetrigCountUnlessR(ChannelState& channel, const Cell& cell);
// Every later tick of a row of R: the note restarts each interval ticks.
void multiRetrigStep(ChannelState& channel);

}  // namespace miravel::music
