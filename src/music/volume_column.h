#pragma once

#include "music/song.h"

// The volume column of a pattern cell, applied to one channel. The sequencer
// calls volumeColumnRowStart at a row start, after the note and instrument are
// taken, and volumeColumnLaterTick on every later tick of the row, before the
// effect; a delayed note (ED) applies the column again at its tick. sample is
// the channel's current sample (the song's silent sample when none).
namespace miravel::music {

void volumeColumnRowStart(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample);
void volumeColumnLaterTick(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample);

}  // namespace miravel::music
