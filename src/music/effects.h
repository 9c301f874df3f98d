#pragma once

#include "music/song.h"

// The volume column and the effects of a pattern cell, applied to one channel
// by the sequencer. The sequencer calls:
//   volumeColumnRowStart  at a row start, after the note and instrument are taken;
//   effectRowStart        at a row start for effects 1 to 33, after the envelopes;
//   volumeColumnLaterTick on every later tick of the row;
//   effectLaterTick       on every later tick for effects 0 to 29, after the volume column.
// sample is the channel's current sample (the song's silent sample when none).
namespace miravel::music {

void volumeColumnRowStart(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample);
void volumeColumnLaterTick(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample);
void effectRowStart(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample);
void effectLaterTick(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample);

}  // namespace miravel::music
