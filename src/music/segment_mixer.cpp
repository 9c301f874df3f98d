#include "music/segment_mixer.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace miravel::music {

namespace {

std::int32_t wrapped(std::int32_t value, std::int64_t addend) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(addend));
}

// (p ÷ 32 rounded down, plus 1 when p is negative) ÷ 2 rounded down is
// (p + 32 when p is negative) ÷ 64 rounded down.
std::int64_t contribution(std::int64_t p) { return (p + ((p >> 63) & 32)) >> 6; }

// The loops come in two kinds: for any gains, and for gains that stay put and
// are not negative, where each product p has the sign of S (or is 0), so one
// rounding bias serves both sides and the gains need no update.
enum class Gains { ramping, steadyNonNegative };

template <Gains gains>
[[gnu::always_inline]] inline void mixFrames(SegmentState& state, const std::int16_t* values, std::int32_t* out,
                                             std::uint32_t frames) {
    std::uint64_t position = state.position;
    std::int32_t leftGain = state.leftGain;
    std::int32_t rightGain = state.rightGain;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const auto index = static_cast<std::uint32_t>(position >> 32);
        const std::int64_t s0 = values[index];
        const std::int64_t s1 = values[index + 1];
        const std::int64_t halfFraction = static_cast<std::uint32_t>(position) >> 1;
        const std::int64_t interpolated = 32 * s0 + (((s1 - s0) * halfFraction) >> 26);
        if constexpr (gains == Gains::steadyNonNegative) {
            // Adding the bias to a product of 0 changes nothing.
            const std::int64_t bias = (interpolated >> 63) & 32;
            out[0] = wrapped(out[0], (interpolated * leftGain + bias) >> 6);
            out[1] = wrapped(out[1], (interpolated * rightGain + bias) >> 6);
        } else {
            out[0] = wrapped(out[0], contribution(interpolated * leftGain));
            out[1] = wrapped(out[1], contribution(interpolated * rightGain));
            leftGain = wrapped(leftGain, state.leftRampStep);
            rightGain = wrapped(rightGain, state.rightRampStep);
        }
        out += 2;
        position += state.step;
    }
    state.position = position;
    state.leftGain = leftGain;
    state.rightGain = rightGain;
}

#if defined(__x86_64__)
[[gnu::always_inline]] inline int valuePair(const std::int16_t* values, std::uint64_t position) {
    int pair;
    std::memcpy(&pair, values + (position >> 32), sizeof pair);
    return pair;
}

// Four frames at a time, one frame in each 64-bit lane, with the portable
// loop's products exact in 64 bits. The multiplications read only the low 32
// bits of each lane, so values that fit in 32 bits live there and the high
// halves are left as they fall; likewise only the low 32 bits of each
// contribution are needed, so logical shifts stand in for arithmetic ones.
// Each frame's s0 and s1 come in one 32-bit load (s0 low, s1 high), which is
// faster than a gather.
template <Gains gains>
[[gnu::target("avx2")]] void mixFramesAvx2(SegmentState& state, const std::int16_t* values, std::int32_t* out,
                                           std::uint32_t frames) {
    const std::uint32_t groups = frames / 4;
    if (groups == 0) {
        mixFrames<gains>(state, values, out, frames);
        return;
    }
    const std::uint64_t step = state.step;
    std::uint64_t position = state.position;
    __m256i lanePosition =
        _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(position)),
                         _mm256_setr_epi64x(0, static_cast<long long>(step), static_cast<long long>(2 * step),
                                            static_cast<long long>(3 * step)));
    const __m256i groupStep = _mm256_set1_epi64x(static_cast<long long>(4 * step));
    // Frame k of a group at gain + k × ramp step.
    const __m256i laneIndex = _mm256_setr_epi64x(0, 1, 2, 3);
    const auto leftRamp = static_cast<std::uint32_t>(state.leftRampStep);
    const auto rightRamp = static_cast<std::uint32_t>(state.rightRampStep);
    __m256i leftGain =
        _mm256_add_epi32(_mm256_set1_epi64x(state.leftGain), _mm256_mul_epu32(laneIndex, _mm256_set1_epi64x(leftRamp)));
    __m256i rightGain = _mm256_add_epi32(_mm256_set1_epi64x(state.rightGain),
                                         _mm256_mul_epu32(laneIndex, _mm256_set1_epi64x(rightRamp)));
    const __m256i leftGroupRamp = _mm256_set1_epi64x(4 * leftRamp);
    const __m256i rightGroupRamp = _mm256_set1_epi64x(4 * rightRamp);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i negativeBias = _mm256_set1_epi64x(32);
    for (std::uint32_t group = 0; group < groups; ++group) {
        const __m256i pair = _mm256_cvtepi32_epi64(
            _mm_setr_epi32(valuePair(values, position), valuePair(values, position + step),
                           valuePair(values, position + 2 * step), valuePair(values, position + 3 * step)));
        position += 4 * step;
        const __m256i s0High = _mm256_slli_epi32(pair, 16);
        const __m256i s0 = _mm256_srai_epi32(s0High, 16);
        const __m256i s0Times32 = _mm256_srai_epi32(s0High, 11);
        const __m256i difference = _mm256_sub_epi32(_mm256_srai_epi32(pair, 16), s0);
        const __m256i halfFraction = _mm256_srli_epi32(lanePosition, 1);
        const __m256i slope = _mm256_srli_epi64(_mm256_mul_epi32(difference, halfFraction), 26);
        const __m256i interpolated = _mm256_add_epi32(s0Times32, slope);
        const __m256i left = _mm256_mul_epi32(interpolated, leftGain);
        const __m256i right = _mm256_mul_epi32(interpolated, rightGain);
        __m256i leftBias;
        __m256i rightBias;
        if constexpr (gains == Gains::steadyNonNegative) {
            // Adding the bias to a product of 0 changes nothing.
            leftBias = _mm256_and_si256(_mm256_cmpgt_epi32(zero, interpolated), negativeBias);
            rightBias = leftBias;
        } else {
            leftBias = _mm256_and_si256(_mm256_cmpgt_epi64(zero, left), negativeBias);
            rightBias = _mm256_and_si256(_mm256_cmpgt_epi64(zero, right), negativeBias);
        }
        // Left contributions in the low halves of the lanes, right in the high halves.
        const __m256i parts = _mm256_blend_epi32(_mm256_srli_epi64(_mm256_add_epi64(left, leftBias), 6),
                                                 _mm256_slli_epi64(_mm256_add_epi64(right, rightBias), 26), 0xAA);
        auto* destination = reinterpret_cast<__m256i*>(out);
        _mm256_storeu_si256(destination, _mm256_add_epi32(_mm256_loadu_si256(destination), parts));
        out += 8;
        lanePosition = _mm256_add_epi64(lanePosition, groupStep);
        if constexpr (gains == Gains::ramping) {
            leftGain = _mm256_add_epi32(leftGain, leftGroupRamp);
            rightGain = _mm256_add_epi32(rightGain, rightGroupRamp);
        }
    }
    state.position = position;
    state.leftGain = wrapped(state.leftGain, std::int64_t{groups} * 4 * leftRamp);
    state.rightGain = wrapped(state.rightGain, std::int64_t{groups} * 4 * rightRamp);
    mixFrames<gains>(state, values, out, frames % 4);
}
#endif

}  // namespace

void mixSegment(SegmentState& state, const std::int16_t* values, std::int32_t* out, std::uint32_t frames,
                RenderPath path) {
    const bool steady =
        state.leftRampStep == 0 && state.rightRampStep == 0 && state.leftGain >= 0 && state.rightGain >= 0;
#if defined(__x86_64__)
    if (path == RenderPath::avx2) {
        if (steady) {
            mixFramesAvx2<Gains::steadyNonNegative>(state, values, out, frames);
        } else {
            mixFramesAvx2<Gains::ramping>(state, values, out, frames);
        }
        return;
    }
#endif
    (void)path;
    if (steady) {
        mixFrames<Gains::steadyNonNegative>(state, values, out, frames);
    } else {
        mixFrames<Gains::ramping>(state, values, out, frames);
    }
}

}  // namespace miravel::music
