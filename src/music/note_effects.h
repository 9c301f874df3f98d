#pragma once

#include <cstdint>

#include "music/song.h"

// Effects that act on the channel's note itself: sample offset (9), the start
// of a delayed note (ED) and the volume envelope position (L).
namespace miravel::music {

// The next note starts xx x 256 samples in (xx = 0: the last offset). An
// offset at or beyond the sample's loop end starts no note and puts the voice
// back at the beginning of its sample.
void sampleOffset(ChannelState& channel, std::uint8_t parameter, const SampleRecord& sample);

// ED at its tick: the row's note starts now, then the cell's volume column
// is applied as at a row start.
void noteDelayStart(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample);

// L: moves the volume envelope to tick xx, while the instrument's volume
// envelope is on.
void setVolumeEnvelopePosition(const Song& song, ChannelState& channel, std::uint8_t tick);

}  // namespace miravel::music
