#pragma once

#include "music/song.h"

// The effects of a pattern cell, applied to one channel by the sequencer (the
// volume column is volume_column.h). The sequencer calls:
//   effectRowStart        at a row start for effects 1 to 33, after the volume column and the envelopes;
//   effectLaterTick       on every later tick for effects 0 to 29, after the volume column.
// sample is the channel's current sample (the song's silent sample when none).
namespace miravel::music {

void effectRowStart(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample);
void effectLaterTick(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample);
// Kxx releases the note at tick xx, so of the key-off effects only K00 does it
// at the row start, before the volume column.
bool keyOffAtRowStart(const Cell& cell);

}  // namespace miravel::music
