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

// Order 0, row 0 at the next render.
void resetSongPosition(Song& song);

// The active voice's final volume and gain targets from the channel's
// volume, tremolo or tremor, envelope, fadeout and the global volume.
void updateFinalVolume(const Song& song, const ChannelState& channel);

// Applies the channel's update flags to its active voice.
void updateVoice(Song& song, std::uint32_t channelIndex, const SampleRecord& sample);

}  // namespace miravel::music
