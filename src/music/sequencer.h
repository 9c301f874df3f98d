#pragma once

#include <cstdint>

#include "music/song.h"

// The sequencer: ticks and rows through the order table, notes, envelopes,
// fadeout and auto-vibrato, and the voice settings that follow from them.
namespace miravel::music {

// Mixes frameCount frames of the song into the interleaved stereo mix buffer,
// from its first frame, and advances the song. Under MUSIC_NO_LOOP the song
// ends once the last row of the order table has played: song.ended becomes
// true and render returns without mixing the rest.
void render(Song& song, std::int32_t* mixBuffer, std::uint32_t frameCount);

void setTempo(Song& song, std::uint32_t tempo);
// Order 0, row 0 at the next render.
void resetSongPosition(Song& song);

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

// The active voice's final volume and gain targets from the channel's
// volume, tremolo or tremor, envelope, fadeout and the global volume.
void updateFinalVolume(const Song& song, const ChannelState& channel);

// Applies the channel's update flags to its active voice.
void updateVoice(Song& song, std::uint32_t channelIndex, const SampleRecord& sample);

}  // namespace miravel::music
