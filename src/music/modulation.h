#pragma once

#include <cstdint>

#include "music/song.h"

// Per-tick offsets that leave the channel's own period and volume alone:
// vibrato, tremolo, arpeggio and tremor.
namespace miravel::music {

// Period delta := vibrato depth x wave / 64, rounded down; the position moves on.
void vibratoStep(ChannelState& channel);
// Volume delta := tremolo depth x wave / 32, rounded down; the position moves on.
void tremoloStep(ChannelState& channel);
// Tick mod 3 picks the base note, x or y semitones above it (parameter xy).
void arpeggioStep(const Song& song, ChannelState& channel, std::uint8_t parameter, const SampleRecord& sample);
// On for on time + 1 ticks, then silent for off time + 1 ticks, and again.
void tremorStep(ChannelState& channel);

}  // namespace miravel::music
