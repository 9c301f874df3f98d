#pragma once

#include <cstdint>

// Periods of notes, frequencies of periods and voice steps of frequencies.
namespace miravel::music {

inline constexpr std::uint32_t kOutputRate = 48000;
inline constexpr std::uint32_t kAmigaClock = 14317456;       // 8,363 x 1,712
inline constexpr std::uint32_t kLinearBaseFrequency = 8363;  // at period 4,608
inline constexpr std::uint32_t kLowestFrequency = 40;        // for periods at or below 0
// The mixer sizes its runs for steps below 32 samples per output frame, so
// faster frequencies are held just below that.
inline constexpr std::uint32_t kHighestFrequency = 32 * kOutputRate - 1;

// Ticks last 2.5 seconds / tempo: 120,000 frames / tempo, 120,000 for tempo 0.
std::uint32_t framesPerTickForTempo(std::uint32_t tempo);

// Amiga table P(r) for any integer real note (also below 0 and above 255).
std::int32_t amigaNotePeriod(std::int32_t realNote);
// The Amiga period of a real note moved by the finetune towards its neighbour.
std::int32_t amigaFinetunedPeriod(std::int32_t realNote, std::int8_t finetune);
std::int32_t notePeriod(std::uint8_t realNote, std::int8_t finetune, bool linear);

// The frequency in Hz for a channel's period and period delta.
std::uint32_t periodFrequency(std::int32_t period, std::int32_t periodDelta, bool linear);

struct VoiceStep {
    std::uint32_t integer;
    std::uint32_t fraction;  // x 2^32
};
VoiceStep stepForFrequency(std::uint32_t frequency);

}  // namespace miravel::music
