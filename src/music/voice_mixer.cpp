#include "music/voice_mixer.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "music/render_path.h"

namespace miravel::music {

namespace {

using Fixed = std::int64_t;  // 32.32 sample position or distance

constexpr Fixed fixed(std::uint32_t samples) { return Fixed{samples} << 32; }

Fixed positionOf(const Voice& voice) { return fixed(voice.position) | voice.positionFraction; }

void setPosition(Voice& voice, Fixed position) {
    voice.position = static_cast<std::uint32_t>(position >> 32);
    voice.positionFraction = static_cast<std::uint32_t>(position & 0xFFFFFFFF);
}

void stopVoice(Voice& voice) {
    voice.sample = nullptr;
    voice.position = 0;
    voice.positionFraction = 0;
}

// Distance from the position to the next point where the loop rules apply.
Fixed distanceToBoundary(const Voice& voice, const SampleRecord& sample) {
    const Fixed position = positionOf(voice);
    if (voice.direction != 0) return position - fixed(sample.loopStart);
    const std::uint32_t boundary = voice.position < sample.loopEnd() ? sample.loopEnd() : sample.length;
    return fixed(boundary) - position;
}

// Ping-pong reflection in exact 32.32 arithmetic: the overshoot past a turning
// point folds back into the loop, turning again as often as it needs.
void reflect(Voice& voice, const SampleRecord& sample) {
    const Fixed loopLength = fixed(sample.loopLength);
    const Fixed position = positionOf(voice);
    const bool turningBackward = voice.direction == 0;
    const Fixed overshoot =
        turningBackward ? position - fixed(sample.loopEnd()) : fixed(sample.loopStart) - position;
    const Fixed folded = overshoot % (2 * loopLength);
    // A voice never ends moving forward on the loop end, where its next run
    // would be sized to the sample's end instead of the loop's.
    const bool endsBackward = turningBackward ? folded <= loopLength : folded >= loopLength;
    if (endsBackward) {
        // Ends moving backward.
        voice.direction = 1;
        setPosition(voice, turningBackward ? fixed(sample.loopEnd()) - folded
                                           : fixed(sample.loopEnd()) - (folded - loopLength));
    } else {
        voice.direction = 0;
        setPosition(voice, turningBackward ? fixed(sample.loopStart) + (folded - loopLength)
                                           : fixed(sample.loopStart) + folded);
    }
}

// Returns false when the voice has stopped.
bool applyLoop(Voice& voice, const SampleRecord& sample) {
    if (sample.loopLength == 0) {
        stopVoice(voice);
        return false;
    }
    switch (sample.loopType) {
    case kForwardLoop:
        voice.position = sample.loopStart + (voice.position - sample.loopEnd()) % sample.loopLength;
        return true;
    case kPingPongLoop:
        reflect(voice, sample);
        return true;
    default:
        stopVoice(voice);
        return false;
    }
}

void startRampIfTargetsChanged(Voice& voice) {
    const auto right = static_cast<std::uint16_t>(voice.rightTarget);
    const auto left = static_cast<std::uint16_t>(voice.leftTarget);
    if (voice.rampFrames != 0 && right == voice.lastRightTarget && left == voice.lastLeftTarget) return;
    voice.lastRightTarget = right;
    voice.lastLeftTarget = left;
    // >> on a signed value rounds towards minus infinity.
    voice.rightRampStep = (voice.rightTarget * 64 - voice.rightGain) >> 6;
    voice.leftRampStep = (voice.leftTarget * 64 - voice.leftGain) >> 6;
    voice.rampFrames = (voice.rightRampStep != 0 || voice.leftRampStep != 0) ? kRampFrames : 0;
}

std::int32_t wrapAdd(std::int32_t accumulator, std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(accumulator) + static_cast<std::uint32_t>(value));
}

// A voice that has faded out adds exactly 0 per frame; only its position moves.
void skipSilentSegment(Voice& voice, std::uint32_t frames) {
    std::uint64_t position = (std::uint64_t{voice.position} << 32) | voice.positionFraction;
    const std::uint64_t step = (std::uint64_t{voice.stepInteger} << 32) | voice.stepFraction;
    const std::uint64_t distance = step * frames;
    position = voice.direction != 0 ? position - distance : position + distance;
    voice.position = static_cast<std::uint32_t>(position >> 32);
    voice.positionFraction = static_cast<std::uint32_t>(position);
}

// The state the inner loop carries from frame to frame.
struct SegmentState {
    std::uint64_t position;  // 32.32
    std::uint64_t step;  // 32.32, negated when going backward
    std::int32_t leftGain;
    std::int32_t rightGain;
    std::int32_t leftRampStep;
    std::int32_t rightRampStep;
};

// The inner loop: no boundary test, no division. The segment never passes the
// boundary, so s0 and s1 stay within the sample and its guard values.
[[gnu::always_inline]] inline void mixFrames(SegmentState& state, const std::int16_t* values, std::int32_t* out,
                                             std::uint32_t frames) {
    std::uint64_t position = state.position;
    std::int32_t leftGain = state.leftGain;
    std::int32_t rightGain = state.rightGain;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const std::uint32_t index = static_cast<std::uint32_t>(position >> 32);
        const std::int64_t s0 = values[index];
        const std::int64_t s1 = values[index + 1];
        const std::int64_t halfFraction = static_cast<std::uint32_t>(position) >> 1;
        const std::int64_t interpolated = 32 * s0 + (((s1 - s0) * halfFraction) >> 26);
        const std::int64_t left = interpolated * leftGain;
        const std::int64_t right = interpolated * rightGain;
        // p / 32 rounded down, plus 1 when p is negative; then halved, rounded down.
        out[0] = wrapAdd(out[0], ((left >> 5) - (left >> 63)) >> 1);
        out[1] = wrapAdd(out[1], ((right >> 5) - (right >> 63)) >> 1);
        out += 2;
        rightGain = static_cast<std::int32_t>(static_cast<std::uint32_t>(rightGain) + static_cast<std::uint32_t>(state.rightRampStep));
        leftGain = static_cast<std::int32_t>(static_cast<std::uint32_t>(leftGain) + static_cast<std::uint32_t>(state.leftRampStep));
        position += state.step;
    }
    state.position = position;
    state.leftGain = leftGain;
    state.rightGain = rightGain;
}

void mixSegmentPortable(SegmentState& state, const std::int16_t* values, std::int32_t* out, std::uint32_t frames) {
    mixFrames(state, values, out, frames);
}

#if defined(__x86_64__)
[[gnu::always_inline]] inline int loadPair(const std::int16_t* values, std::uint64_t position) {
    int pair;
    std::memcpy(&pair, values + (position >> 32), sizeof pair);
    return pair;
}

// Four frames at a time in 64-bit lanes: one gather fetches each frame's s0
// and s1 (two neighbouring 16-bit values), and every product and shift is the
// portable loop's, kept exact in 64 bits where the portable loop needs them.
[[gnu::target("avx2")]] void mixSegmentAvx2(SegmentState& state, const std::int16_t* values, std::int32_t* out,
                                            std::uint32_t frames) {
    const std::uint32_t groups = frames / 4;
    if (groups > 0) {
        const __m256i frameSteps = _mm256_setr_epi64x(0, static_cast<long long>(state.step),
                                                      static_cast<long long>(2 * state.step),
                                                      static_cast<long long>(3 * state.step));
        __m256i position = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(state.position)), frameSteps);
        const __m256i groupStep = _mm256_set1_epi64x(static_cast<long long>(4 * state.step));
        // Gains in the low 32 bits of each lane, frame k at gain + k × ramp step.
        const __m256i frameIndex = _mm256_setr_epi64x(0, 1, 2, 3);
        __m256i leftGain = _mm256_add_epi32(_mm256_set1_epi64x(state.leftGain),
                                            _mm256_mul_epu32(frameIndex, _mm256_set1_epi64x(static_cast<std::uint32_t>(state.leftRampStep))));
        __m256i rightGain = _mm256_add_epi32(_mm256_set1_epi64x(state.rightGain),
                                             _mm256_mul_epu32(frameIndex, _mm256_set1_epi64x(static_cast<std::uint32_t>(state.rightRampStep))));
        const __m256i leftGroupRamp = _mm256_set1_epi64x(static_cast<std::uint32_t>(4 * static_cast<std::uint32_t>(state.leftRampStep)));
        const __m256i rightGroupRamp = _mm256_set1_epi64x(static_cast<std::uint32_t>(4 * static_cast<std::uint32_t>(state.rightRampStep)));
        const __m256i zero = _mm256_setzero_si256();
        std::uint64_t scalarPosition = state.position;
        for (std::uint32_t group = 0; group < groups; ++group) {
            // s0 in the low half and s1 in the high half of each gathered word.
            const __m128i pair = _mm_setr_epi32(loadPair(values, scalarPosition),
                                                loadPair(values, scalarPosition + state.step),
                                                loadPair(values, scalarPosition + 2 * state.step),
                                                loadPair(values, scalarPosition + 3 * state.step));
            scalarPosition += 4 * state.step;
            const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(pair, 16), 16);
            const __m128i s1 = _mm_srai_epi32(pair, 16);
            const __m256i difference = _mm256_cvtepi32_epi64(_mm_sub_epi32(s1, s0));
            const __m256i halfFraction = _mm256_srli_epi64(_mm256_slli_epi64(position, 32), 33);
            // The products fit in 64 bits and their shifted values in 32, so
            // logical shifts give the low 32 bits of the arithmetic ones.
            const __m256i slope = _mm256_srli_epi64(_mm256_mul_epi32(difference, halfFraction), 26);
            const __m256i interpolated = _mm256_add_epi32(_mm256_slli_epi64(_mm256_cvtepi32_epi64(s0), 5), slope);
            const __m256i left = _mm256_mul_epi32(interpolated, leftGain);
            const __m256i right = _mm256_mul_epi32(interpolated, rightGain);
            const __m256i leftHalf = _mm256_srli_epi64(
                _mm256_sub_epi64(_mm256_srli_epi64(left, 5), _mm256_cmpgt_epi64(zero, left)), 1);
            const __m256i rightHalf = _mm256_srli_epi64(
                _mm256_sub_epi64(_mm256_srli_epi64(right, 5), _mm256_cmpgt_epi64(zero, right)), 1);
            const __m256i frames = _mm256_blend_epi32(leftHalf, _mm256_slli_epi64(rightHalf, 32), 0xAA);
            __m256i* destination = reinterpret_cast<__m256i*>(out);
            _mm256_storeu_si256(destination, _mm256_add_epi32(_mm256_loadu_si256(destination), frames));
            out += 8;
            position = _mm256_add_epi64(position, groupStep);
            leftGain = _mm256_add_epi32(leftGain, leftGroupRamp);
            rightGain = _mm256_add_epi32(rightGain, rightGroupRamp);
        }
        state.position += static_cast<std::uint64_t>(groups) * 4 * state.step;
        state.leftGain = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.leftGain) + groups * 4 * static_cast<std::uint32_t>(state.leftRampStep));
        state.rightGain = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.rightGain) + groups * 4 * static_cast<std::uint32_t>(state.rightRampStep));
    }
    mixFrames(state, values, out, frames % 4);
}
#endif

void mixSegment(Voice& voice, const std::int16_t* values, std::int32_t* out, std::uint32_t frames) {
    const std::uint64_t step = (std::uint64_t{voice.stepInteger} << 32) | voice.stepFraction;
    SegmentState state{(std::uint64_t{voice.position} << 32) | voice.positionFraction,
                       voice.direction != 0 ? ~step + 1 : step,
                       voice.leftGain,
                       voice.rightGain,
                       voice.leftRampStep,
                       voice.rightRampStep};
#if defined(__x86_64__)
    if (renderPath() == RenderPath::avx2) {
        mixSegmentAvx2(state, values, out, frames);
    } else {
        mixSegmentPortable(state, values, out, frames);
    }
#else
    mixSegmentPortable(state, values, out, frames);
#endif
    voice.position = static_cast<std::uint32_t>(state.position >> 32);
    voice.positionFraction = static_cast<std::uint32_t>(state.position);
    voice.rightGain = state.rightGain;
    voice.leftGain = state.leftGain;
}

}  // namespace

void startNote(Voice*& activeVoice, Voice* pair, const SampleRecord* sample) {
    Voice* voice = activeVoice;
    if (voice->sample != nullptr) {
        Voice* other = voice == &pair[0] ? &pair[1] : &pair[0];
        std::memcpy(other, voice, offsetof(Voice, sample));
        voice->finalVolume = 0;
        voice->rightTarget = 0;
        voice->leftTarget = 0;
        activeVoice = other;
        voice = other;
    }
    voice->sample = sample;
    voice->positionFraction = 0;
    voice->rightGain = 0;
    voice->leftGain = 0;
    voice->rampFrames = 0;
    voice->direction = 0;
    voice->position = voice->startOffset;
    voice->startOffset = 0;
}

void mixVoice(Voice& voice, std::int32_t* mixBuffer, std::uint32_t frameCount) {
    std::uint32_t remaining = frameCount;
    std::int32_t* out = mixBuffer;
    while (remaining > 0 && voice.sample != nullptr) {
        const SampleRecord& sample = *voice.sample;
        const Fixed distance = distanceToBoundary(voice, sample);
        if (distance < 0) return;
        Fixed step = (Fixed{voice.stepInteger} << 32) | voice.stepFraction;
        if ((step >> 5) == 0) {
            voice.stepInteger = 0;
            voice.stepFraction = kSlowestStepFraction;
            step = kSlowestStepFraction;
        }
        // Rounded up, so the run reaches the boundary, and exact, so that its
        // last frame still lies before it.
        const Fixed framesToBoundary = (distance + step - 1) / step;
        bool boundaryReached = true;
        if (framesToBoundary > 0) {
            std::uint32_t segment = remaining;
            boundaryReached = framesToBoundary <= remaining;
            if (boundaryReached) segment = static_cast<std::uint32_t>(framesToBoundary);
            startRampIfTargetsChanged(voice);
            const bool cutByRamp = voice.rampFrames != 0 && voice.rampFrames < segment;
            if (cutByRamp) segment = voice.rampFrames;
            if (voice.rampFrames == 0 && voice.leftGain == 0 && voice.rightGain == 0) {
                skipSilentSegment(voice, segment);
            } else {
                mixSegment(voice, sample.values, out, segment);
            }
            out += 2 * segment;
            remaining -= segment;
            if (voice.rampFrames != 0) {
                voice.rampFrames = static_cast<std::uint16_t>(voice.rampFrames - segment);
                if (voice.rampFrames == 0) {
                    voice.rightRampStep = 0;
                    voice.leftRampStep = 0;
                }
            }
            if (cutByRamp) continue;
        }
        if (!boundaryReached) return;
        if (!applyLoop(voice, sample)) return;
    }
}

}  // namespace miravel::music
