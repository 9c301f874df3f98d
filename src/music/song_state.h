#pragma once

#include <cstdint>

#include "music/song.h"
#include "music/xm_format.h"

// Changes to a song's state that the sequencer and the effects both make, and
// what they both read: the tempo, the current cell, the instrument and sample
// a channel plays, and what the start of a note or an instrument and a release
// reset.
namespace miravel::music {

// The envelope volume of a note with no volume envelope, or at its envelope's top.
inline constexpr std::int32_t kFullEnvelopeVolume = kMaxEnvelopeValue;

void setTempo(Song& song, std::uint32_t tempo);

// The channel's cell at the current order and row: an empty cell where the
// pattern has no cells or not that row.
const Cell& cellAt(const Song& song, std::uint32_t channelIndex);

// The instrument record of the channel, or nullptr when the song has none for it.
const InstrumentRecord* channelInstrument(const Song& song, const ChannelState& channel);
// The sample the channel's instrument maps its note to, or the silent sample.
SampleRecord& channelSample(Song& song, const ChannelState& channel);

// What a cell's instrument resets at a row start: the sample's volume and
// panning, full envelope volume, centred envelope panning, and all that
// restartInstrument resets.
void resetChannelForInstrument(ChannelState& channel, const SampleRecord& sample);
// What every start of an instrument resets, a delayed note's included: the
// fadeout, both envelopes' progress, the auto-vibrato, the key-off and the
// silence it made, the tremor's count and silence, and the vibrato and tremolo positions unless
// the waveform control keeps them.
void restartInstrument(ChannelState& channel);
// What every note start resets, with or without an instrument: the vibrato
// and tremolo positions, unless the waveform control keeps them.
void restartModulation(ChannelState& channel);

// A key-off (note 97 or Kxx): counts the release, and silences the note when
// its instrument has no volume envelope.
void releaseNote(const Song& song, ChannelState& channel);

}  // namespace miravel::music
