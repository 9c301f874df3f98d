#pragma once

#include <cstdint>

#include "music/song.h"

// Effects that choose where the next row start goes: position jump (B),
// pattern break (D) and pattern loop (E6). A row that the target pattern does
// not have is made safe where the row starts (the sequencer plays row 0 of
// that pattern), so these may name any row.
namespace miravel::music {

// B: row 0 of order xx, or of order 0 when xx is not below the song length.
// Marks the row so that a pattern break on a later channel keeps this order.
void positionJump(Song& song, std::uint8_t order);
// D: row 10 x + y of the next order (order 0 after the last one), or of the
// order a position jump on this row chose.
void patternBreak(Song& song, std::uint8_t parameter);
// E6: y = 0 marks the loop row; y > 0 goes back to it y times.
void patternLoop(Song& song, ChannelState& channel, std::uint8_t count);
// E6y with y > 0: the cell goes back to its channel's loop row.
bool loopsBack(const Cell& cell);

}  // namespace miravel::music
