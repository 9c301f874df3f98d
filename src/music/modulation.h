#pragma once

#include <cstdint>

#include "music/song.h"

// Per-tick offsets that leave the channel's own period and volume alone:
// vibrato, tremolo, arpeggio and tremor.
namespace miravel::music {

// Period delta := vibrato depth x wave / 16, rounded down, added to the period
// as trackers do (a positive wave lowers the pitch on both frequency tables);
// the position moves on.
void vibratoStep(ChannelState& channel, bool linearFrequencies);
// At a row start: the same offset at the current position, which stays.
void vibratoHold(ChannelState& channel, bool linearFrequencies);
// Volume delta := tremolo depth x wave / 32, rounded down; the position moves on.
void tremoloStep(ChannelState& channel);
// At a row start: the same offset at the current position, which stays, so a
// tremolo runs on across rows instead of jumping back to the plain volume.
void tremoloHold(ChannelState& channel);
// Tick mod 3 picks the base note, x or y semitones above it (parameter xy).
void arpeggioStep(const Song& song, ChannelState& channel, std::uint8_t parameter, const SampleRecord& sample);
// On for on time + 1 later ticks, then silent for off time + 1, and again.
// Row starts are not counted, and a silence lasts until the next step that
// sounds or the next start of an instrument, also through rows without tremor.
void tremorStep(ChannelState& channel);

}  // namespace miravel::music
