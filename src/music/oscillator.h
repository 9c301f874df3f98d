#pragma once

#include <cstdint>

#include "music/song.h"

// The vibrato and tremolo oscillator: a position 0..63 running through one of
// four waveforms at a speed, scaled by a depth. The channel state keeps its
// fields; an Oscillator is a view of the vibrato's or the tremolo's.
namespace miravel::music {

inline constexpr std::uint8_t kOscillatorPositions = 64;

// Waveform 0 sine, 1 ramp, 2 and 3 square, at a position 0..63: -127..127.
std::int32_t oscillatorWave(std::uint8_t waveform, std::uint8_t position);

struct Oscillator {
    std::uint8_t& position;
    std::uint8_t speed;
    std::uint8_t depth;
    std::uint8_t waveform;

    // depth x wave / divisor, rounded down.
    std::int32_t value(std::int32_t divisor) const;
    void advance();
};

// Waveform from bits 0 and 1 of the waveform control.
Oscillator vibratoOf(ChannelState& channel);
// Waveform from bits 4 and 5 of the waveform control.
Oscillator tremoloOf(ChannelState& channel);

}  // namespace miravel::music
