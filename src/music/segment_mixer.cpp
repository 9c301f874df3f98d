#include "music/segment_mixer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace miravel::music {

namespace {

constexpr int kFractionShift = 18;  // keeps the top 14 bits of the 32-bit fraction
constexpr std::int32_t kWholeWeight = 1 << (32 - kFractionShift);
constexpr int kContributionShift = 3;

std::int32_t wrapped(std::int32_t value, std::int32_t addend) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(addend));
}

[[gnu::always_inline]] inline std::int32_t interpolatedAt(const std::int16_t* values, std::uint64_t position) {
    const auto index = static_cast<std::uint32_t>(position >> 32);
    const std::int32_t s0 = values[index];
    const std::int32_t s1 = values[index + 1];
    const auto weight = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) >> kFractionShift);
    return (s0 * kWholeWeight + (s1 - s0) * weight) >> (32 - kFractionShift);
}

// The loops come in kinds: for ramping gains or for gains that stay put (the
// whole side gains taken once), and for runs that wrap round a forward loop or
// never meet a boundary.
enum class Gains { ramping, steady };
enum class Wrap { none, forwardLoop, pingPong };

template <Wrap wrap>
[[gnu::always_inline]] inline std::uint64_t advanced(std::uint64_t position, const SegmentState& state) {
    position += state.step;
    if constexpr (wrap != Wrap::none) {
        if (position >= state.wrapEnd) position -= state.wrapLength;
    }
    return position;
}

// Frame k of a group at base + k × step, each wrapped on its own: exact where
// a group's steps add up to less than the loop, so that it wraps at most once.
template <Wrap wrap>
[[gnu::always_inline]] inline std::uint64_t groupPosition(std::uint64_t base, std::uint64_t distance,
                                                          const SegmentState& state) {
    std::uint64_t position = base + distance;
    if constexpr (wrap != Wrap::none) {
        if (position >= state.wrapEnd) position -= state.wrapLength;
    }
    return position;
}

// Where a position is read: on a ping-pong loop's way back, mirrored.
template <Wrap wrap>
[[gnu::always_inline]] inline std::uint64_t readAt(std::uint64_t position, const SegmentState& state) {
    if constexpr (wrap == Wrap::pingPong) {
        if (position >= state.mirrorAt) return 2 * state.mirrorAt - position;
    }
    return position;
}

template <Gains gains, Wrap wrap>
[[gnu::always_inline]] inline void mixFrames(SegmentState& state, const std::int16_t* values, std::int32_t* out,
                                             std::uint32_t frames) {
    std::uint64_t position = state.position;
    std::int32_t leftGain = state.leftGain;
    std::int32_t rightGain = state.rightGain;
    const std::int32_t steadyLeft = leftGain >> kGainFractionBits;
    const std::int32_t steadyRight = rightGain >> kGainFractionBits;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const std::int32_t sample = interpolatedAt(values, readAt<wrap>(position, state));
        if constexpr (gains == Gains::steady) {
            out[0] = wrapped(out[0], (sample * steadyLeft) >> kContributionShift);
            out[1] = wrapped(out[1], (sample * steadyRight) >> kContributionShift);
        } else {
            out[0] = wrapped(out[0], (sample * (leftGain >> kGainFractionBits)) >> kContributionShift);
            out[1] = wrapped(out[1], (sample * (rightGain >> kGainFractionBits)) >> kContributionShift);
            leftGain += state.leftRampStep;
            rightGain += state.rightRampStep;
        }
        out += 2;
        position = advanced<wrap>(position, state);
    }
    state.position = position;
    state.leftGain = leftGain;
    state.rightGain = rightGain;
}

// Four frames at a time in the compiler's portable vectors (SSE2 on any
// x86-64, NEON on ARM), lane for lane the arithmetic of mixFrames. The
// fractions live in the lanes; wrapping takes whole loop lengths off a
// position and leaves them as they are.
using Lanes = std::int32_t __attribute__((vector_size(16)));
using UnsignedLanes = std::uint32_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Lanes loadLanes(const std::int32_t* from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

[[gnu::always_inline]] inline void storeLanes(std::int32_t* to, Lanes lanes) { std::memcpy(to, &lanes, sizeof lanes); }

// SSE2 has no 32-bit multiply (the portable vectors' would take two 64-bit
// multiplies and four shuffles), but it multiplies 16-bit halves and adds
// each lane's two products in one instruction. Both factors of every product
// here fit in 16 bits: values and interpolated samples are 16-bit, weights
// at most 16,384 and whole gains at most 32,767.
#if defined(__SSE2__)
[[gnu::always_inline]] inline Lanes multiplyAddHalves(Lanes a, Lanes b) {
    return reinterpret_cast<Lanes>(_mm_madd_epi16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
}
#endif

// S of four frames: s0 × (16,384 − f) + s1 × f, which equals s0 × 16,384 + (s1 − s0) × f.
[[gnu::always_inline]] inline Lanes interpolatedLanes(const std::int16_t* values, std::uint64_t p0, std::uint64_t p1,
                                                      std::uint64_t p2, std::uint64_t p3, Lanes weight) {
    const auto index = [](std::uint64_t position) { return static_cast<std::uint32_t>(position >> 32); };
#if defined(__SSE2__)
    // Each frame's s0 and s1 in one 32-bit load (s0 low, s1 high on x86), met by (16,384 − f, f).
    const auto pair = [values, index](std::uint64_t position) {
        std::int32_t both;
        std::memcpy(&both, values + index(position), sizeof both);
        return both;
    };
    const Lanes pairs{pair(p0), pair(p1), pair(p2), pair(p3)};
    const Lanes weights = (kWholeWeight - weight) | (weight << 16);
    return multiplyAddHalves(pairs, weights) >> (32 - kFractionShift);
#else
    const auto at = [values, index](std::uint64_t position, std::uint32_t next) {
        return static_cast<std::int32_t>(values[index(position) + next]);
    };
    const Lanes s0{at(p0, 0), at(p1, 0), at(p2, 0), at(p3, 0)};
    const Lanes s1{at(p0, 1), at(p1, 1), at(p2, 1), at(p3, 1)};
    return (s0 * kWholeWeight + (s1 - s0) * weight) >> (32 - kFractionShift);
#endif
}

// Each sample times its whole side gain (0..32,767, so a high half of 0).
[[gnu::always_inline]] inline Lanes scaledLanes(Lanes sample, Lanes wholeGain) {
#if defined(__SSE2__)
    return multiplyAddHalves(sample, wholeGain);
#else
    return sample * wholeGain;
#endif
}

template <Gains gains, Wrap wrap>
void mixFramesPortable(SegmentState& state, const std::int16_t* values, std::int32_t* out, std::uint32_t frames) {
    const std::uint32_t groups = frames / 4;
    if (groups == 0 || (wrap != Wrap::none && 4 * state.step >= state.wrapLength)) {
        mixFrames<gains, wrap>(state, values, out, frames);
        return;
    }
    const auto step32 = static_cast<std::uint32_t>(state.step);
    std::uint64_t position = state.position;
    UnsignedLanes fraction = UnsignedLanes{0, 1, 2, 3} * step32 + static_cast<std::uint32_t>(position);
    const std::uint32_t groupFraction = 4 * step32;
    const std::int32_t leftRamp = state.leftRampStep;
    const std::int32_t rightRamp = state.rightRampStep;
    Lanes leftGains = Lanes{0, 1, 2, 3} * leftRamp + state.leftGain;
    Lanes rightGains = Lanes{0, 1, 2, 3} * rightRamp + state.rightGain;
    const Lanes steadyLeft = Lanes{} + (state.leftGain >> kGainFractionBits);
    const Lanes steadyRight = Lanes{} + (state.rightGain >> kGainFractionBits);
    for (std::uint32_t group = 0; group < groups; ++group) {
        const std::uint64_t p0 = readAt<wrap>(position, state);
        const std::uint64_t p1 = readAt<wrap>(groupPosition<wrap>(position, state.step, state), state);
        const std::uint64_t p2 = readAt<wrap>(groupPosition<wrap>(position, 2 * state.step, state), state);
        const std::uint64_t p3 = readAt<wrap>(groupPosition<wrap>(position, 3 * state.step, state), state);
        position = groupPosition<wrap>(position, 4 * state.step, state);
        Lanes weight;
        if constexpr (wrap == Wrap::pingPong) {
            // Mirrored positions' fractions run the other way.
            const auto low = [](std::uint64_t at) { return static_cast<std::uint32_t>(at); };
            weight = reinterpret_cast<Lanes>(UnsignedLanes{low(p0), low(p1), low(p2), low(p3)} >> kFractionShift);
        } else {
            weight = reinterpret_cast<Lanes>(fraction >> kFractionShift);
            fraction += groupFraction;
        }
        const Lanes sample = interpolatedLanes(values, p0, p1, p2, p3, weight);
        Lanes left;
        Lanes right;
        if constexpr (gains == Gains::steady) {
            left = scaledLanes(sample, steadyLeft) >> kContributionShift;
            right = scaledLanes(sample, steadyRight) >> kContributionShift;
        } else {
            left = scaledLanes(sample, leftGains >> kGainFractionBits) >> kContributionShift;
            right = scaledLanes(sample, rightGains >> kGainFractionBits) >> kContributionShift;
            leftGains += 4 * leftRamp;
            rightGains += 4 * rightRamp;
        }
        const Lanes first = __builtin_shufflevector(left, right, 0, 4, 1, 5);
        const Lanes second = __builtin_shufflevector(left, right, 2, 6, 3, 7);
        storeLanes(out, loadLanes(out) + first);
        storeLanes(out + 4, loadLanes(out + 4) + second);
        out += 8;
    }
    state.position = position;
    state.leftGain += static_cast<std::int32_t>(groups * 4) * leftRamp;
    state.rightGain += static_cast<std::int32_t>(groups * 4) * rightRamp;
    mixFrames<gains, wrap>(state, values, out, frames % 4);
}

#if defined(__x86_64__)
[[gnu::always_inline]] inline int valuePair(const std::int16_t* values, std::uint64_t position) {
    int pair;
    std::memcpy(&pair, values + (position >> 32), sizeof pair);
    return pair;
}

// Eight frames at a time in 32-bit lanes. Each frame's s0 and s1 come in one
// 32-bit load (s0 low, s1 high) and meet their weights (16,384 − f, f) in one
// multiply-add; each side's product is one more multiply-add of S (low half)
// and the gain (low half, high half 0). The frames sit in the lanes in the
// order 0 1 4 5 | 2 3 6 7, so that duplicating each S into a left and a right
// lane gives frames 0..3 and 4..7 in output order without crossing lanes.
// p holds the eight frames' positions; a masked group (a run's last frames)
// reads and writes out only in the lanes of firstMask and secondMask.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i framePairs(const std::int16_t* values,
                                                                      const std::uint64_t* p) {
    const __m128i low = _mm_setr_epi32(valuePair(values, p[0]), valuePair(values, p[1]), valuePair(values, p[4]),
                                       valuePair(values, p[5]));
    const __m128i high = _mm_setr_epi32(valuePair(values, p[2]), valuePair(values, p[3]), valuePair(values, p[6]),
                                        valuePair(values, p[7]));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The fractions of the eight frames' read positions in the lanes' order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i fractionsOf(const std::uint64_t* p) {
    const auto low = [p](int frame) { return static_cast<int>(static_cast<std::uint32_t>(p[frame])); };
    return _mm256_setr_epi32(low(0), low(1), low(4), low(5), low(2), low(3), low(6), low(7));
}

// A group whose eight frames lie within a window of values from the first
// frame's value takes its pairs from one or two loads of that window instead
// of eight. A window of 8 values is one load of the sample's value pairs,
// pair k being dword o_k of it, o_k the frame's offset from the first value;
// it serves steps up to one value a frame. A window of 16 values is two loads
// of the values themselves, one a value further on: an even offset is dword
// o_k ÷ 2 of the first load, an odd one dword o_k ÷ 2 of the second. first
// and second hold the positions of frames 0..3 and 4..7 in 64-bit lanes.
constexpr std::uint32_t kPairWindowValues = 8;
constexpr std::uint32_t kValueWindowValues = 16;

struct SampleReads {
    const std::int16_t* values;
    const std::int32_t* pairs;
};

// Whole positions in the lanes' order 0 1 4 5 | 2 3 6 7.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wholesOf(__m256i first, __m256i second) {
    return _mm256_shuffle_epi32(_mm256_blend_epi32(_mm256_srli_epi64(first, 32), second, 0b10101010),
                                _MM_SHUFFLE(3, 1, 2, 0));
}

// Fractions of positions in the same order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i fractionsOf(__m256i first, __m256i second) {
    return _mm256_shuffle_epi32(_mm256_blend_epi32(first, _mm256_slli_epi64(second, 32), 0b10101010),
                                _MM_SHUFFLE(3, 1, 2, 0));
}

// offsets: each lane's whole position less base, within 0..window − 1.
template <std::uint32_t window>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i windowPairsAt(const SampleReads& sample, std::uint32_t base,
                                                                         __m256i offsets) {
    if constexpr (window == kPairWindowValues) {
        return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sample.pairs + base)),
                                           offsets);
    }
    const std::int16_t* values = sample.values;
    const __m256i dwords = _mm256_srli_epi32(offsets, 1);
    const __m256i even =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + base)), dwords);
    const __m256i odd =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + base + 1)), dwords);
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(even), _mm256_castsi256_ps(odd),
                                                _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 31))));
}

// lastBeforeWrap: the loop's end less one; positions below 2^63.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wrappedPositions(__m256i positions, __m256i lastBeforeWrap,
                                                                            __m256i wrapLength) {
    return _mm256_sub_epi64(positions, _mm256_and_si256(_mm256_cmpgt_epi64(positions, lastBeforeWrap), wrapLength));
}

// A group that wraps round a forward loop spans two windows: one from the
// first frame's value for the frames before the wrap, and one ending at the
// last frame's value for those after it. A lane whose offset in the first
// window lies outside it takes its pair from the second, and a lane inside
// both finds the same values in either.
template <std::uint32_t window>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wrappingWindowPairs(const SampleReads& sample,
                                                                               std::uint32_t firstBase,
                                                                               std::uint32_t secondBase, __m256i first,
                                                                               __m256i second, __m256i lastBeforeWrap,
                                                                               __m256i wrapLength) {
    const __m256i wholes = wholesOf(wrappedPositions(first, lastBeforeWrap, wrapLength),
                                    wrappedPositions(second, lastBeforeWrap, wrapLength));
    const __m256i firstOffsets = _mm256_sub_epi32(wholes, _mm256_set1_epi32(static_cast<int>(firstBase)));
    const __m256i secondOffsets = _mm256_sub_epi32(wholes, _mm256_set1_epi32(static_cast<int>(secondBase)));
    const __m256i lastOffset = _mm256_set1_epi32(window - 1);
    const __m256i outside = _mm256_xor_si256(
        _mm256_cmpeq_epi32(_mm256_min_epu32(firstOffsets, lastOffset), firstOffsets), _mm256_set1_epi32(-1));
    return _mm256_blendv_epi8(windowPairsAt<window>(sample, firstBase, firstOffsets),
                              windowPairsAt<window>(sample, secondBase, secondOffsets), outside);
}

// The distances of a group's frames from its first, k × step: in 64-bit
// lanes for frames 0..3 and 4..7, and in 32-bit lanes in the order
// 0 1 4 5 | 2 3 6 7 as whole values and as fractions offset by 2^31 (for
// signed comparisons).
struct GroupDistances {
    __m256i first;
    __m256i second;
    __m256i wholes;
    __m256i biasedFractions;
    __m256i signBit;
};

// A group going forward from position, read from the window at its first
// frame (or the last window there is): frame k lies whole(k × step) values
// past the first, one more when its fraction carried, that is when it came
// out below k × step's. fraction holds the frames' fractions.
template <std::uint32_t window>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i forwardWindowPairs(const SampleReads& sample,
                                                                              std::uint64_t position, __m256i fraction,
                                                                              const GroupDistances& distances,
                                                                              std::uint32_t lastWindow) {
    const __m256i offsets = _mm256_sub_epi32(
        distances.wholes, _mm256_cmpgt_epi32(distances.biasedFractions, _mm256_xor_si256(fraction, distances.signBit)));
    const auto whole = static_cast<std::uint32_t>(position >> 32);
    if (whole <= lastWindow) return windowPairsAt<window>(sample, whole, offsets);
    return windowPairsAt<window>(sample, lastWindow,
                                 _mm256_add_epi32(offsets, _mm256_set1_epi32(static_cast<int>(whole - lastWindow))));
}

// A group going backward from position, read from the window at its last
// frame, the least of its values (or the last window there is).
// lastDistance: the last frame's distance from the first, wrapping round in
// 64 bits as the negated step does.
template <std::uint32_t window>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i backwardWindowPairs(const SampleReads& sample,
                                                                               std::uint64_t position,
                                                                               std::uint64_t lastDistance,
                                                                               const GroupDistances& distances,
                                                                               std::uint32_t lastWindow) {
    const __m256i here = _mm256_set1_epi64x(static_cast<long long>(position));
    const __m256i wholes = wholesOf(_mm256_add_epi64(here, distances.first), _mm256_add_epi64(here, distances.second));
    const std::uint32_t base = std::min(static_cast<std::uint32_t>((position + lastDistance) >> 32), lastWindow);
    return windowPairsAt<window>(sample, base, _mm256_sub_epi32(wholes, _mm256_set1_epi32(static_cast<int>(base))));
}

// A ping-pong loop's group, its frames' positions found in vectors. A group
// all on the way forward reads as on a plain run; one all on the way back
// reads from its mirrored first position downwards, its fractions running
// the other way; one that turns has its unfolded positions wrapped round the
// unfolded loop and mirrored lane by lane. Read positions lie within the
// group's span of each other, so with windows (a span of at most
// window − 1 values) the group reads from the window at the least.
struct PingPongLoop {
    std::uint64_t mirrorAt;
    std::uint64_t wrapEnd;
    std::uint64_t groupSpan;  // 7 × step
    __m256i lastBeforeWrap;
    __m256i wrapLength;
    __m256i lastBeforeMirror;
    __m256i twiceMirror;
};

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t leastOf(__m256i lanes) {
    __m256i least = _mm256_min_epu32(lanes, _mm256_permute2x128_si256(lanes, lanes, 1));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm256_cvtsi256_si32(least));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i readPositions(__m256i here, __m256i distances,
                                                                         const PingPongLoop& loop) {
    const __m256i unfolded = wrappedPositions(_mm256_add_epi64(here, distances), loop.lastBeforeWrap, loop.wrapLength);
    return _mm256_blendv_epi8(unfolded, _mm256_sub_epi64(loop.twiceMirror, unfolded),
                              _mm256_cmpgt_epi64(unfolded, loop.lastBeforeMirror));
}

// unfoldedFraction holds the fractions of the group's unfolded positions;
// returns its pairs and sets fraction to its read positions' fractions.
template <std::uint32_t window>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i pingPongPairs(
    const SampleReads& sample, std::uint64_t position, const GroupDistances& distances, const PingPongLoop& loop,
    bool windowFits, std::uint32_t lastWindow, __m256i unfoldedFraction, __m256i& fraction) {
    const std::uint64_t groupEnd = position + loop.groupSpan;
    const __m256i firstDistances = distances.first;
    const __m256i secondDistances = distances.second;
    __m256i first;
    __m256i second;
    std::uint32_t least = 0;
    if (groupEnd < loop.mirrorAt && windowFits) {
        fraction = unfoldedFraction;
        return forwardWindowPairs<window>(sample, position, unfoldedFraction, distances, lastWindow);
    }
    if (position >= loop.mirrorAt && groupEnd < loop.wrapEnd && windowFits) {
        // All on the way back from r, the mirrored first position: frame k
        // lies whole(k × step) values before r, one more when its fraction
        // borrowed, that is when it came out above r's. The window starts at
        // the last frame's value.
        const std::uint64_t mirrored = 2 * loop.mirrorAt - position;
        fraction = _mm256_sub_epi32(_mm256_setzero_si256(), unfoldedFraction);
        const auto whole = static_cast<std::uint32_t>(mirrored >> 32);
        const std::uint32_t base = std::min(static_cast<std::uint32_t>((mirrored - loop.groupSpan) >> 32), lastWindow);
        const __m256i borrowed =
            _mm256_cmpgt_epi32(_mm256_xor_si256(fraction, distances.signBit),
                               _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(mirrored) ^ 0x80000000u)));
        return windowPairsAt<window>(
            sample, base,
            _mm256_add_epi32(_mm256_sub_epi32(_mm256_set1_epi32(static_cast<int>(whole - base)), distances.wholes),
                             borrowed));
    }
    if (groupEnd < loop.mirrorAt) {
        const __m256i here = _mm256_set1_epi64x(static_cast<long long>(position));
        first = _mm256_add_epi64(here, firstDistances);
        second = _mm256_add_epi64(here, secondDistances);
        fraction = unfoldedFraction;
        least = static_cast<std::uint32_t>(position >> 32);
    } else if (position >= loop.mirrorAt && groupEnd < loop.wrapEnd) {
        const std::uint64_t mirrored = 2 * loop.mirrorAt - position;
        const __m256i here = _mm256_set1_epi64x(static_cast<long long>(mirrored));
        first = _mm256_sub_epi64(here, firstDistances);
        second = _mm256_sub_epi64(here, secondDistances);
        fraction = _mm256_sub_epi32(_mm256_setzero_si256(), unfoldedFraction);
        least = static_cast<std::uint32_t>((mirrored - loop.groupSpan) >> 32);
    } else {
        const __m256i here = _mm256_set1_epi64x(static_cast<long long>(position));
        first = readPositions(here, firstDistances, loop);
        second = readPositions(here, secondDistances, loop);
        fraction = fractionsOf(first, second);
        if (windowFits) least = leastOf(wholesOf(first, second));
    }
    const __m256i wholes = wholesOf(first, second);
    if (windowFits) {
        const std::uint32_t base = std::min(least, lastWindow);
        return windowPairsAt<window>(sample, base, _mm256_sub_epi32(wholes, _mm256_set1_epi32(static_cast<int>(base))));
    }
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), wholes);
    const auto pair = [&sample, &at](int lane) {
        int both;
        std::memcpy(&both, sample.values + at[lane], sizeof both);
        return both;
    };
    return _mm256_setr_epi32(pair(0), pair(1), pair(2), pair(3), pair(4), pair(5), pair(6), pair(7));
}

// step × k in each 64-bit lane, wrapping round in 64 bits, for k below 2^32.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i multiplesOf(std::uint64_t step, __m256i k) {
    const __m256i steps = _mm256_set1_epi64x(static_cast<long long>(step));
    return _mm256_add_epi64(_mm256_mul_epu32(steps, k),
                            _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(steps, 32), k), 32));
}

// A pair of side values in every 64-bit lane: left in the even lanes, right in the odd.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i sides(std::int32_t left, std::int32_t right) {
    return _mm256_set1_epi64x(static_cast<long long>((std::uint64_t{static_cast<std::uint32_t>(right)} << 32) |
                                                     static_cast<std::uint32_t>(left)));
}

template <bool masked>
[[gnu::target("avx2"), gnu::always_inline]] inline void mixGroupAvx2(__m256i pairs, __m256i fraction,
                                                                     __m256i firstWhole, __m256i secondWhole,
                                                                     std::int32_t* out, __m256i firstMask,
                                                                     __m256i secondMask) {
    const __m256i weight = _mm256_srli_epi32(fraction, kFractionShift);
    const __m256i weights =
        _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kWholeWeight), weight), _mm256_slli_epi32(weight, 16));
    const __m256i sample = _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), 32 - kFractionShift);
    const __m256i firstFrames = _mm256_unpacklo_epi32(sample, sample);
    const __m256i secondFrames = _mm256_unpackhi_epi32(sample, sample);
    const __m256i first = _mm256_srai_epi32(_mm256_madd_epi16(firstFrames, firstWhole), kContributionShift);
    const __m256i second = _mm256_srai_epi32(_mm256_madd_epi16(secondFrames, secondWhole), kContributionShift);
    if constexpr (masked) {
        // Masked loads and stores never touch the lanes past the run, which may lie past the mix buffer.
        auto* destination = reinterpret_cast<int*>(out);
        _mm256_maskstore_epi32(destination, firstMask,
                               _mm256_add_epi32(_mm256_maskload_epi32(destination, firstMask), first));
        _mm256_maskstore_epi32(destination + 8, secondMask,
                               _mm256_add_epi32(_mm256_maskload_epi32(destination + 8, secondMask), second));
    } else {
        (void)firstMask;
        (void)secondMask;
        auto* destination = reinterpret_cast<__m256i*>(out);
        _mm256_storeu_si256(destination, _mm256_add_epi32(_mm256_loadu_si256(destination), first));
        _mm256_storeu_si256(destination + 1, _mm256_add_epi32(_mm256_loadu_si256(destination + 1), second));
    }
}

// window: the values a window spans (kPairWindowValues or
// kValueWindowValues), or 0 where the frames' steps are too long for one.
template <Gains gains, Wrap wrap, std::uint32_t window>
[[gnu::target("avx2")]] void mixFramesAvx2(SegmentState& segment, const std::int16_t* values, std::int32_t* out,
                                           std::uint32_t frames) {
    // A copy the compiler knows no store to out can change.
    const SegmentState state = segment;
    if (frames == 0 || (wrap != Wrap::none && 8 * state.step >= state.wrapLength)) {
        mixFrames<gains, wrap>(segment, values, out, frames);
        return;
    }
    const std::uint32_t groups = frames / 8;
    const std::uint64_t step = state.step;
    std::uint64_t position = state.position;
    // The fractions of frames 0 1 4 5 2 3 6 7, wrapping round in 32 bits as the positions' do.
    const __m256i step32 = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(step)));
    __m256i fraction = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(position))),
                                        _mm256_mullo_epi32(step32, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)));
    const __m256i groupFraction = _mm256_slli_epi32(step32, 3);
    // Left gain in the even lanes, right in the odd; frames 0..3 and 4..7.
    const std::int32_t leftRamp = state.leftRampStep;
    const std::int32_t rightRamp = state.rightRampStep;
    const __m256i gains0 = sides(state.leftGain, state.rightGain);
    __m256i firstWhole = _mm256_srli_epi32(gains0, kGainFractionBits);
    __m256i secondWhole = firstWhole;
    __m256i firstGains = gains0;
    __m256i secondGains = gains0;
    __m256i groupRamp = _mm256_setzero_si256();
    if constexpr (gains == Gains::ramping) {
        const __m256i ramp = sides(leftRamp, rightRamp);
        firstGains = _mm256_add_epi32(gains0, _mm256_mullo_epi32(ramp, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)));
        const __m256i halfGroupRamp = _mm256_slli_epi32(ramp, 2);
        secondGains = _mm256_add_epi32(firstGains, halfGroupRamp);
        groupRamp = _mm256_slli_epi32(ramp, 3);
    }
    const __m256i noMask = _mm256_setzero_si256();
    const __m256i signBit = _mm256_set1_epi32(std::numeric_limits<int>::min());
    const __m256i firstDistances = multiplesOf(step, _mm256_setr_epi64x(0, 1, 2, 3));
    const __m256i secondDistances = multiplesOf(step, _mm256_setr_epi64x(4, 5, 6, 7));
    const GroupDistances distances{firstDistances, secondDistances, wholesOf(firstDistances, secondDistances),
                                   _mm256_xor_si256(fractionsOf(firstDistances, secondDistances), signBit), signBit};
    const std::uint32_t readable = state.readableValues;
    const SampleReads sample{values, state.valuePairs};
    // A group that wraps round a forward loop does not lie in one window.
    const std::uint64_t lastUnwrapped = wrap == Wrap::forwardLoop ? state.wrapEnd - 7 * step : ~std::uint64_t{0};
    // A window of values reads window values from its base + 1; one of
    // pairs, window pairs from its base, the last of them reading value
    // base + window too.
    // A group near the readable end takes the last window there is: its
    // frames read up to the last readable value, so their pairs still lie
    // in it.
    const bool windowsReadable = window != 0 && readable >= window + 1;
    const bool forward = static_cast<std::int64_t>(step) > 0;
    const bool windowFits = windowsReadable && wrap != Wrap::pingPong && forward;
    const bool backwardWindows = windowsReadable && wrap == Wrap::none && !forward;
    const std::uint32_t lastWindow = readable - window - 1;
    // Signed 64-bit comparisons find the frames that wrap.
    const bool wrapWindows = wrap == Wrap::forwardLoop && windowFits && state.wrapEnd < (std::uint64_t{1} << 62);
    const __m256i lastBeforeWrap = _mm256_set1_epi64x(static_cast<long long>(state.wrapEnd - 1));
    const __m256i wrapLength = _mm256_set1_epi64x(static_cast<long long>(state.wrapLength));
    // The unfolded loop's positions stay below 2^63 for the signed comparisons.
    const bool pingPongLanes = wrap == Wrap::pingPong && state.wrapEnd < (std::uint64_t{1} << 62);
    const bool pingPongWindows = pingPongLanes && windowsReadable && 7 * step <= (std::uint64_t{window - 1} << 32);
    const PingPongLoop pingPongLoop{state.mirrorAt,
                                    state.wrapEnd,
                                    7 * step,
                                    lastBeforeWrap,
                                    wrapLength,
                                    _mm256_set1_epi64x(static_cast<long long>(state.mirrorAt - 1)),
                                    _mm256_set1_epi64x(2 * static_cast<long long>(state.mirrorAt))};
    for (std::uint32_t group = 0; group < groups; ++group) {
        __m256i pairs;
        __m256i readFraction = fraction;
        if (pingPongLanes) {
            pairs = pingPongPairs<window>(sample, position, distances, pingPongLoop, pingPongWindows, lastWindow,
                                          fraction, readFraction);
        } else if (windowFits && position < lastUnwrapped) {
            pairs = forwardWindowPairs<window>(sample, position, fraction, distances, lastWindow);
        } else if (wrapWindows) {
            const std::uint32_t firstBase = std::min(static_cast<std::uint32_t>(position >> 32), lastWindow);
            const auto lastWhole = static_cast<std::uint32_t>(groupPosition<wrap>(position, 7 * step, state) >> 32);
            const std::uint32_t secondBase =
                std::min(lastWhole < window - 1 ? 0 : lastWhole - (window - 1), lastWindow);
            const __m256i here = _mm256_set1_epi64x(static_cast<long long>(position));
            pairs = wrappingWindowPairs<window>(sample, firstBase, secondBase, _mm256_add_epi64(here, firstDistances),
                                                _mm256_add_epi64(here, secondDistances), lastBeforeWrap, wrapLength);
        } else if (backwardWindows) {
            pairs = backwardWindowPairs<window>(sample, position, 7 * step, distances, lastWindow);
        } else {
            std::uint64_t p[8];
            for (std::uint32_t frame = 0; frame < 8; ++frame) {
                p[frame] = readAt<wrap>(groupPosition<wrap>(position, frame * step, state), state);
            }
            pairs = framePairs(values, p);
            if constexpr (wrap == Wrap::pingPong) readFraction = fractionsOf(p);
        }
        position = groupPosition<wrap>(position, 8 * step, state);
        if constexpr (gains == Gains::ramping) {
            firstWhole = _mm256_srli_epi32(firstGains, kGainFractionBits);
            secondWhole = _mm256_srli_epi32(secondGains, kGainFractionBits);
            firstGains = _mm256_add_epi32(firstGains, groupRamp);
            secondGains = _mm256_add_epi32(secondGains, groupRamp);
        }
        mixGroupAvx2<false>(pairs, readFraction, firstWhole, secondWhole, out, noMask, noMask);
        fraction = _mm256_add_epi32(fraction, groupFraction);
        out += 16;
    }
    // The run's last frames as one more group: the lanes past the run read
    // the first frame's values (always within the sample), or whatever
    // their window holds, and add nothing.
    const std::uint32_t last = frames % 8;
    if (last != 0) {
        __m256i pairs;
        __m256i readFraction = fraction;
        if (pingPongLanes) {
            // Every lane's position lies in the loop, those past the run too.
            pairs = pingPongPairs<window>(sample, position, distances, pingPongLoop, pingPongWindows, lastWindow,
                                          fraction, readFraction);
        } else if (windowFits && position < lastUnwrapped) {
            pairs = forwardWindowPairs<window>(sample, position, fraction, distances, lastWindow);
        } else if (backwardWindows) {
            // The lanes past the run read from the window too: a permute
            // takes only its index's low bits.
            pairs = backwardWindowPairs<window>(sample, position, (last - 1) * step, distances, lastWindow);
        } else {
            std::uint64_t p[8];
            for (std::uint32_t frame = 0; frame < 8; ++frame) {
                p[frame] =
                    readAt<wrap>(frame < last ? groupPosition<wrap>(position, frame * step, state) : position, state);
            }
            if constexpr (wrap == Wrap::pingPong) readFraction = fractionsOf(p);
            pairs = framePairs(values, p);
        }
        position = groupPosition<wrap>(position, last * step, state);
        if constexpr (gains == Gains::ramping) {
            firstWhole = _mm256_srli_epi32(firstGains, kGainFractionBits);
            secondWhole = _mm256_srli_epi32(secondGains, kGainFractionBits);
        }
        const __m256i frameCount = _mm256_set1_epi32(static_cast<int>(last));
        const __m256i firstMask = _mm256_cmpgt_epi32(frameCount, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
        const __m256i secondMask = _mm256_cmpgt_epi32(frameCount, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
        mixGroupAvx2<true>(pairs, readFraction, firstWhole, secondWhole, out, firstMask, secondMask);
    }
    segment.position = position;
    segment.leftGain += static_cast<std::int32_t>(frames) * leftRamp;
    segment.rightGain += static_cast<std::int32_t>(frames) * rightRamp;
}
#endif

#if defined(__x86_64__)
template <Wrap wrap, std::uint32_t window>
void mixFramesAvx2Of(SegmentState& state, const std::int16_t* values, std::int32_t* out, std::uint32_t frames,
                     bool steady) {
    if (steady) {
        mixFramesAvx2<Gains::steady, wrap, window>(state, values, out, frames);
    } else {
        mixFramesAvx2<Gains::ramping, wrap, window>(state, values, out, frames);
    }
}
#endif

template <Wrap wrap>
void mixSegmentOf(SegmentState& state, const std::int16_t* values, std::int32_t* out, std::uint32_t frames,
                  RenderPath path) {
    const bool steady = state.leftRampStep == 0 && state.rightRampStep == 0;
#if defined(__x86_64__)
    if (path == RenderPath::avx2) {
        // Windows serve runs whose eight frames span at most window − 1
        // values: either way on a plain run, forward round a forward loop,
        // and round a ping-pong loop, which checks the span of each group
        // itself. Pair windows need the sample's pairs.
        const bool forward = static_cast<std::int64_t>(state.step) > 0;
        const std::uint64_t stride = forward ? state.step : 0 - state.step;
        const auto spanFits = [stride](std::uint32_t window) {
            return 7 * stride <= (std::uint64_t{window - 1} << 32);
        };
        const bool pairWindow = state.valuePairs != nullptr && spanFits(kPairWindowValues);
        if constexpr (wrap == Wrap::pingPong) {
            if (pairWindow) {
                mixFramesAvx2Of<wrap, kPairWindowValues>(state, values, out, frames, steady);
            } else {
                mixFramesAvx2Of<wrap, kValueWindowValues>(state, values, out, frames, steady);
            }
            return;
        }
        const bool windowed = forward || wrap == Wrap::none;
        if (windowed && pairWindow) {
            mixFramesAvx2Of<wrap, kPairWindowValues>(state, values, out, frames, steady);
        } else if (windowed && spanFits(kValueWindowValues)) {
            mixFramesAvx2Of<wrap, kValueWindowValues>(state, values, out, frames, steady);
        } else {
            mixFramesAvx2Of<wrap, 0>(state, values, out, frames, steady);
        }
        return;
    }
#endif
    (void)path;
    if (steady) {
        mixFramesPortable<Gains::steady, wrap>(state, values, out, frames);
    } else {
        mixFramesPortable<Gains::ramping, wrap>(state, values, out, frames);
    }
}

}  // namespace

void pairValues(const std::int16_t* values, std::uint32_t count, std::int32_t* pairs) {
    for (std::uint32_t index = 0; index + 1 < count; ++index) {
        pairs[index] = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::uint16_t>(values[index])) |
            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(values[index + 1])) << 16));
    }
}

void mixSegment(SegmentState& state, const std::int16_t* values, std::int32_t* out, std::uint32_t frames,
                RenderPath path) {
    if (state.wrapLength != 0 && state.mirrorAt != 0) {
        mixSegmentOf<Wrap::pingPong>(state, values, out, frames, path);
    } else if (state.wrapLength != 0) {
        mixSegmentOf<Wrap::forwardLoop>(state, values, out, frames, path);
    } else {
        mixSegmentOf<Wrap::none>(state, values, out, frames, path);
    }
}

}  // namespace miravel::music
