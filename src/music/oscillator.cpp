#include "music/oscillator.h"

#include <array>

namespace miravel::music {

namespace {

// round(127 x sin(i x pi / 32)) for i = 0..31: the positive half of the sine.
constexpr std::array<std::int16_t, 32> kHalfSine = {0,   12,  25,  37,  49,  60,  71,  81,  90,  98,  106,
                                                    112, 117, 122, 125, 126, 127, 126, 125, 122, 117, 112,
                                                    106, 98,  90,  81,  71,  60,  49,  37,  25,  12};

// The ramp falls evenly from +127 at position 0 to -127 at position 63:
// round(127 - 254 x p / 63), so ramp(63 - p) = -ramp(p). It has the sign of
// the square wave at every position, so its first half raises what the square
// raises and a change of waveform keeps the offset on the same side.
constexpr std::array<std::int16_t, kOscillatorPositions> makeRamp() {
    std::array<std::int16_t, kOscillatorPositions> ramp{};
    for (int position = 0; position < kOscillatorPositions; ++position) {
        const int numerator = 127 * 63 - 254 * position;  // never a half: 63 is odd
        const int magnitude = ((numerator < 0 ? -numerator : numerator) * 2 + 63) / 126;
        ramp[position] = static_cast<std::int16_t>(numerator < 0 ? -magnitude : magnitude);
    }
    return ramp;
}
constexpr std::array<std::int16_t, kOscillatorPositions> kRamp = makeRamp();
static_assert(kRamp.front() == 127 && kRamp.back() == -127 && kRamp[31] == 2 && kRamp[32] == -2);

constexpr std::int32_t kSquare = 127;

}  // namespace

std::int32_t oscillatorWave(std::uint8_t waveform, std::uint8_t position) {
    const std::uint8_t p = position % kOscillatorPositions;
    switch (waveform & 3) {
    case 0: return p < 32 ? kHalfSine[p] : -kHalfSine[p - 32];
    case 1: return kRamp[p];
    default: return p < 32 ? kSquare : -kSquare;
    }
}

std::int32_t Oscillator::value(std::int32_t divisor) const {
    const std::int32_t product = std::int32_t{depth} * oscillatorWave(waveform, position);
    // Rounded towards minus infinity, also for negative products.
    std::int32_t quotient = product / divisor;
    if (product % divisor != 0 && product < 0) --quotient;
    return quotient;
}

void Oscillator::advance() { position = static_cast<std::uint8_t>((position + speed) % kOscillatorPositions); }

Oscillator vibratoOf(ChannelState& channel) {
    return {channel.vibratoPosition, channel.vibratoSpeed, channel.vibratoDepth,
            static_cast<std::uint8_t>(channel.waveformControl & 3)};
}

Oscillator tremoloOf(ChannelState& channel) {
    return {channel.tremoloPosition, channel.tremoloSpeed, channel.tremoloDepth,
            static_cast<std::uint8_t>((channel.waveformControl >> 4) & 3)};
}

}  // namespace miravel::music
