#include "music/periods.h"

#include <cmath>

namespace miravel::music {

namespace {
// One twelfth and one 768th as the single-precision constants the tables were
// made with, so that rounding matches note for note.
constexpr float kOneTwelfth = 0.083333336f;
constexpr float kOne768th = 0.0013020834f;
constexpr std::int32_t kLinearC0Period = 7680;
constexpr std::uint32_t kFramesPerTickAtTempoOne = kOutputRate * 5 / 2;  // 2.5 seconds
}  // namespace

std::uint32_t framesPerTickForTempo(std::uint32_t tempo) {
    return tempo == 0 ? kFramesPerTickAtTempoOne : kFramesPerTickAtTempoOne / tempo;
}

std::int32_t amigaNotePeriod(std::int32_t realNote) {
    const double exponent = static_cast<double>(132 - realNote) * static_cast<double>(kOneTwelfth);
    return static_cast<std::int32_t>(std::nearbyint(13.375 * std::exp2(exponent)));
}

std::int32_t amigaFinetunedPeriod(std::int32_t realNote, std::int8_t finetune) {
    const std::int32_t f = finetune;
    const std::int32_t base = amigaNotePeriod(realNote);
    if (f >= 0) return base + f * (amigaNotePeriod(realNote + 1) - base) / 128;
    return base + f * (base - amigaNotePeriod(realNote - 1)) / 128;
}

std::int32_t notePeriod(std::uint8_t realNote, std::int8_t finetune, bool linear) {
    const std::int32_t r = realNote;
    if (linear) return kLinearC0Period - 64 * r - finetune / 2;
    return amigaFinetunedPeriod(r, finetune);
}

std::uint32_t periodFrequency(std::int32_t period, std::int32_t periodDelta, bool linear) {
    const std::int64_t p = std::int64_t{period} + periodDelta;
    if (p <= 0) return kLowestFrequency;
    double frequency;
    if (linear) {
        // The delta is added, so under the linear table a positive delta raises the pitch.
        const double exponent =
            static_cast<double>(std::int64_t{4608} - period + periodDelta) * static_cast<double>(kOne768th);
        frequency = std::nearbyint(kLinearBaseFrequency * std::exp2(exponent));
    } else {
        // Whole hertz: the division truncates.
        const std::uint64_t wholeHertz = kAmigaClock / static_cast<std::uint64_t>(p);
        frequency = static_cast<double>(wholeHertz);
    }
    if (!(frequency < kHighestFrequency)) return kHighestFrequency;
    return static_cast<std::uint32_t>(frequency);
}

VoiceStep stepForFrequency(std::uint32_t frequency) {
    return {frequency / kOutputRate,
            static_cast<std::uint32_t>((std::uint64_t{frequency % kOutputRate} << 32) / kOutputRate)};
}

}  // namespace miravel::music
