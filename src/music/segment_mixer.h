#pragma once

#include <cstdint>

#include "music/render_path.h"

// The voice mixer's inner loop: one voice over a run of frames that reaches no
// ramp end and no end of the mix buffer, and no loop boundary but the end of
// a forward loop that it wraps itself (a step shorter than the loop takes
// whole loop lengths off the position, its fraction unchanged). A ping-pong
// loop runs as a forward loop twice its length, the way back read mirrored.
// Each frame,
// with f the top 14 bits of the position's fraction:
// S := (s0 × (16,384 − f) + s1 × f) ÷ 2^14 rounded down, a value within the
// sample's range; for each side, accumulator += S × (gain ÷ 2^16 rounded down)
// ÷ 8 rounded down, wrapping around in 32 bits; then each gain moves by its
// ramp step and the position by the step. Gains are side gains (0..32,767) in
// 16.16 fixed point and never negative.
namespace miravel::music {

inline constexpr int kGainFractionBits = 16;

struct SegmentState {
    std::uint64_t position;  // 32.32
    std::uint64_t step;      // 32.32, negated (two's complement) when going backward
    std::int32_t leftGain;
    std::int32_t rightGain;
    std::int32_t leftRampStep;
    std::int32_t rightRampStep;
    // 32.32; a position that reaches wrapEnd moves back by wrapLength. No
    // wrapping when wrapLength is 0.
    std::uint64_t wrapEnd = 0;
    std::uint64_t wrapLength = 0;
    // 32.32, whole; with wrapping, a position at or past it is read at
    // 2 × mirrorAt − position. No mirror when 0.
    std::uint64_t mirrorAt = 0;
    // How many values from the sample's start may be read (its length and its
    // guards); with 0 the mixer reads only the values its frames interpolate.
    std::uint32_t readableValues = 0;
    // The sample's value pairs (see pairValues), readableValues − 1 of them,
    // or null; with them the vector mixer reads short steps' values faster.
    const std::int32_t* valuePairs = nullptr;
};

// Each value with the next in one word, the first in the low half: pairs[k]
// holds values[k] and values[k + 1], for k below count − 1.
void pairValues(const std::int16_t* values, std::uint32_t count, std::int32_t* pairs);

// Reads values up to one past the last frame's position, adds 2 × frames
// accumulators from out and advances state past the segment.
void mixSegment(SegmentState& state, const std::int16_t* values, std::int32_t* out, std::uint32_t frames,
                RenderPath path);

}  // namespace miravel::music
