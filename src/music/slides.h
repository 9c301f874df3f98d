#pragma once

#include <cstdint>

#include "music/song.h"

// Slides of volume, global volume, panning and period, and the tone
// portamento, each from the memory its effect keeps.
namespace miravel::music {

// By the volume slide memory: up by its high four bits, or else down by its low four.
void volumeSlide(ChannelState& channel);
// By the global volume slide memory, within 0..64.
void globalVolumeSlide(Song& song);
// By the panning slide memory, within 0..255.
void panningSlide(ChannelState& channel);
// Adds to the panning and keeps it within 0..255, the panning's range.
void addToPanning(ChannelState& channel, std::int32_t change);
// Adds to the period, saturating at the limits of its 32 bits.
void addToPeriod(ChannelState& channel, std::int64_t change);
// Effects 1 and 2 on later ticks: the period moves by 4 x the portamento
// memory (down for up, up for down), staying at least 1.
void portamentoStep(ChannelState& channel, bool up);
// Moves the period towards the tone portamento target by 4 x the speed,
// stopping at the target.
void tonePortamentoStep(ChannelState& channel);
// A row of tone portamento: effect 3 or 5, or the volume column's
// (0xF0..0xFF), which glides exactly as effect 3 does. Its note becomes the
// glide's target and neither the note nor the instrument starts.
bool glidesToNote(const Cell& cell);

}  // namespace miravel::music
