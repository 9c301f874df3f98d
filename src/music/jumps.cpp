/*
 * Sets the song's next row start for the jump effects. Pattern break reads a flag that
 * positionJump leaves on the row, so B and D on one row combine.
 */
#include "music/jumps.h"

#include "music/xm_format.h"

namespace miravel::music {

void positionJump(Song& song, std::uint8_t order) {
    song.next.set(order < song.songLength ? order : 0, 0);
    song.positionJumpThisRow = true;
}

void patternBreak(Song& song, std::uint8_t parameter) {
    // The parameter is read as two decimal digits: D23 (0x23) gives row 23.
    const std::int32_t row = 10 * (parameter >> 4) + (parameter & 0x0F);
    if (song.positionJumpThisRow) {
        song.next.setRow(row);
        return;
    }
    // Example: on order 9 of a 10-order song the break goes to order 0.
    const std::uint32_t order = song.currentOrder + 1 < song.songLength ? song.currentOrder + 1 : 0;
    song.next.set(static_cast<std::int32_t>(order), row);
}

bool loopsBack(const Cell& cell) {
    return cell.effect == kExtended && cell.parameter >> 4 == kPatternLoop && (cell.parameter & 0x0F) != 0;
}

void patternLoop(Song& song, ChannelState& channel, std::uint8_t count) {
    if (count == 0) {
        channel.patternLoopRow = song.currentRow;
        return;
    }
    // The first E6y loads the counter and each later one counts down. At 0 it falls through and
    // leaves the counter at 0, so E63 plays the section four times.
    if (channel.patternLoopCounter == 0) {
        channel.patternLoopCounter = count;
    } else if (--channel.patternLoopCounter == 0) {
        return;
    }
    song.next.setRow(static_cast<std::int32_t>(channel.patternLoopRow));
}

}  // namespace miravel::music
