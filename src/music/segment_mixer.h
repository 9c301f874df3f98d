#pragma once

#include <cstdint>

#include "music/render_path.h"

// The voice mixer's inner loop: one voice over a run of frames that reaches no
// loop boundary, no ramp end and no end of the mix buffer, so the loop tests
// nothing. Each frame: s0 and s1 at the position, S := 32 × s0 +
// ((s1 − s0) × (fraction ÷ 2)) ÷ 2^26 rounded down, and for each side
// p := S × gain, accumulator += (p ÷ 32 rounded down, plus 1 when p is
// negative) ÷ 2 rounded down, wrapping around in 32 bits; then each gain moves
// by its ramp step and the position by the step.
namespace miravel::music {

struct SegmentState {
    std::uint64_t position;  // 32.32
    std::uint64_t step;      // 32.32, negated (two's complement) when going backward
    std::int32_t leftGain;
    std::int32_t rightGain;
    std::int32_t leftRampStep;
    std::int32_t rightRampStep;
};

// Reads values up to one past the last frame's position, adds 2 × frames
// accumulators from out and advances state past the segment.
void mixSegment(SegmentState& state, const std::int16_t* values, std::int32_t* out, std::uint32_t frames,
                RenderPath path);

}  // namespace miravel::music
