#pragma once

#include <cstdint>

#include "music/song.h"

// Instrument envelopes and auto-vibrato: small records stepped once per tick.
namespace miravel::music {

struct EnvelopeSettings {
    const EnvelopeShape* shape;
    std::uint8_t pointCount;
    std::uint8_t type;  // kEnvelopeOn, kEnvelopeSustain, kEnvelopeLoop
    std::uint8_t sustainPoint;
    std::uint8_t loopStartPoint;
    std::uint8_t loopEndPoint;
};

EnvelopeSettings volumeEnvelopeOf(const InstrumentRecord& instrument);
EnvelopeSettings panningEnvelopeOf(const InstrumentRecord& instrument);

// Advances the envelope by one tick; output receives its value (0..64) whenever
// the step produces one. released: the note has been keyed off.
void stepEnvelope(EnvelopeState& state, const EnvelopeSettings& settings, bool released, std::int32_t& output);

// Adds this tick's auto-vibrato to the channel's period delta and advances it.
// The wave raises the pitch while it is positive on either frequency table, so
// on the Amiga table (a smaller period sounds higher) it is subtracted.
void stepAutoVibrato(ChannelState& channel, const InstrumentRecord& instrument, bool linearFrequencies);

// Instrument envelope limits, applied once at load: at most 12 points, values
// 0..64, no point turns the envelope off, and sustain or loop points that name
// no point turn that feature off.
void limitEnvelopes(InstrumentRecord& instrument);

}  // namespace miravel::music
