#include "music/voice_mixer.h"

#include <algorithm>
#include <cstring>

#include "music/render_path.h"
#include "music/segment_mixer.h"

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
    const Fixed overshoot = turningBackward ? position - fixed(sample.loopEnd()) : fixed(sample.loopStart) - position;
    // An overshoot is almost always shorter than a step, and so than the loop.
    const Fixed folded = overshoot < 2 * loopLength ? overshoot : overshoot % (2 * loopLength);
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
    case kPingPongLoop: reflect(voice, sample); return true;
    default: stopVoice(voice); return false;
    }
}

// A ramp runs from the gains where they stand to the targets, in equal steps
// of 1/65,536 gain; it lasts kRampUpFrames when either side gets louder and
// kRampDownFrames when both sides fall (a cut, a release, a fade, the old
// voice of a pair), and ends exactly on the targets.
void startRampIfTargetsChanged(Voice& voice) {
    // Most runs find both gains standing on their targets: nothing to start.
    const auto onTarget = [](std::int32_t target, std::int32_t gain) {
        return target >= 0 && target <= kMaxSideGain && gain == target << kGainFractionBits;
    };
    if (voice.rampFrames == 0 && voice.rightRampStep == 0 && voice.leftRampStep == 0 &&
        onTarget(voice.rightTarget, voice.rightGain) && onTarget(voice.leftTarget, voice.leftGain)) {
        return;
    }
    voice.rightTarget = std::clamp(voice.rightTarget, 0, kMaxSideGain);
    voice.leftTarget = std::clamp(voice.leftTarget, 0, kMaxSideGain);
    const auto right = static_cast<std::uint16_t>(voice.rightTarget);
    const auto left = static_cast<std::uint16_t>(voice.leftTarget);
    if (voice.rampFrames != 0 && right == voice.lastRightTarget && left == voice.lastLeftTarget) return;
    voice.lastRightTarget = right;
    voice.lastLeftTarget = left;
    const std::int32_t rightEnd = voice.rightTarget << kGainFractionBits;
    const std::int32_t leftEnd = voice.leftTarget << kGainFractionBits;
    if (rightEnd == voice.rightGain && leftEnd == voice.leftGain) {
        voice.rampFrames = 0;
        voice.rightRampStep = 0;
        voice.leftRampStep = 0;
        return;
    }
    const bool louder = rightEnd > voice.rightGain || leftEnd > voice.leftGain;
    const std::int32_t frames = louder ? kRampUpFrames : kRampDownFrames;
    voice.rampFrames = static_cast<std::uint16_t>(frames);
    voice.rightRampStep = (rightEnd - voice.rightGain) / frames;
    voice.leftRampStep = (leftEnd - voice.leftGain) / frames;
}

void endRamp(Voice& voice) {
    voice.rightGain = voice.rightTarget << kGainFractionBits;
    voice.leftGain = voice.leftTarget << kGainFractionBits;
    voice.rightRampStep = 0;
    voice.leftRampStep = 0;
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

// A faded-out voice inside a forward loop only goes round the loop: the rest
// of the run moves it at once to where wrapping segment after segment would
// (each wrap keeps the fraction and takes whole loop lengths off the
// position). Returns false when the voice is not such a voice, or when the
// loop or the run is so long that the sum could pass 64 bits.
bool skipSilentLoop(Voice& voice, const SampleRecord& sample, std::uint64_t step, std::uint32_t frames) {
    const std::uint32_t loopEnd = sample.loopEnd();
    if (sample.loopType != kForwardLoop || sample.loopLength == 0 || voice.direction != 0 ||
        loopEnd < sample.loopStart || loopEnd >= (1u << 31) || voice.position < sample.loopStart ||
        voice.position >= loopEnd || frames >= (1u << 24)) {
        return false;
    }
    const std::uint64_t loopStart = std::uint64_t{sample.loopStart} << 32;
    const std::uint64_t position = (std::uint64_t{voice.position} << 32) | voice.positionFraction;
    const std::uint64_t intoLoop = (position - loopStart + step * frames) % (std::uint64_t{sample.loopLength} << 32);
    voice.position = static_cast<std::uint32_t>((loopStart + intoLoop) >> 32);
    voice.positionFraction = static_cast<std::uint32_t>(intoLoop);
    return true;
}

// A voice inside a ping-pong loop, standing where the loop's unfolding puts
// it, with a step shorter than the loop. A backward voice on the loop's start
// has yet to turn and is left to the loop rules.
bool insidePingPongLoop(const Voice& voice, const SampleRecord& sample, Fixed step) {
    // The unfolded loop's end, twice the loop's end, stays within 32.32.
    if (sample.loopType != kPingPongLoop || step >= fixed(sample.loopLength) || sample.loopEnd() >= (1u << 31)) {
        return false;
    }
    if (voice.direction == 0) return voice.position >= sample.loopStart && voice.position < sample.loopEnd();
    const Fixed position = positionOf(voice);
    return position > fixed(sample.loopStart) && position <= fixed(sample.loopEnd());
}

// A ping-pong loop unfolded: the way forward from the loop's start, then the
// way back as a second pass from its end, so that going round it is going
// round a forward loop twice as long. A voice the loop turned stands where
// this unfolding puts it: forward from the loop's start up to before its end,
// backward from its end down to after its start.
std::uint64_t unfoldedPosition(const Voice& voice, const SampleRecord& sample) {
    const auto position = static_cast<std::uint64_t>(positionOf(voice));
    return voice.direction == 0 ? position : 2 * (std::uint64_t{sample.loopEnd()} << 32) - position;
}

void foldPosition(Voice& voice, const SampleRecord& sample, std::uint64_t unfolded) {
    const std::uint64_t loopEnd = std::uint64_t{sample.loopEnd()} << 32;
    voice.direction = unfolded < loopEnd ? 0 : 1;
    setPosition(voice, static_cast<Fixed>(unfolded < loopEnd ? unfolded : 2 * loopEnd - unfolded));
}

// A faded-out voice inside a ping-pong loop moves at once to where it would
// stand after the run, by going round the unfolded loop. Returns false when
// the voice is not inside the loop as insidePingPongLoop asks, or when the
// run is so long that the sum could pass 64 bits.
bool skipSilentPingPong(Voice& voice, const SampleRecord& sample, std::uint64_t step, std::uint32_t frames) {
    if (frames >= (1u << 24) || (step >> 40) != 0 || !insidePingPongLoop(voice, sample, static_cast<Fixed>(step))) {
        return false;
    }
    const std::uint64_t loopStart = std::uint64_t{sample.loopStart} << 32;
    const std::uint64_t intoLoop =
        (unfoldedPosition(voice, sample) - loopStart + step * frames) % (2 * (std::uint64_t{sample.loopLength} << 32));
    foldPosition(voice, sample, loopStart + intoLoop);
    return true;
}

// A voice that has faded out, with no ramp running, inside a loop it only
// goes round: moved at once to where the rest of the run leaves it. Returns
// whether it was.
bool skippedSilentLoop(Voice& voice, const SampleRecord& sample, std::uint64_t step, std::uint32_t frames) {
    if (voice.rampFrames != 0 || voice.leftGain != 0 || voice.rightGain != 0) return false;
    return sample.loopType == kPingPongLoop ? skipSilentPingPong(voice, sample, step, frames)
                                            : skipSilentLoop(voice, sample, step, frames);
}

void mixVoiceSegment(Voice& voice, const SampleRecord& sample, std::int32_t* out, std::uint32_t frames, RenderPath path,
                     bool wrapsInLoop) {
    const std::uint64_t step = (std::uint64_t{voice.stepInteger} << 32) | voice.stepFraction;
    const bool pingPong = wrapsInLoop && sample.loopType == kPingPongLoop;
    SegmentState state{
        pingPong ? unfoldedPosition(voice, sample) : (std::uint64_t{voice.position} << 32) | voice.positionFraction,
        voice.direction != 0 && !pingPong ? ~step + 1 : step,
        voice.leftGain,
        voice.rightGain,
        voice.leftRampStep,
        voice.rightRampStep};
    state.readableValues = sample.length + kSampleGuardValues;
    state.valuePairs = sample.valuePairs;
    if (pingPong) {
        state.mirrorAt = std::uint64_t{sample.loopEnd()} << 32;
        state.wrapLength = 2 * (std::uint64_t{sample.loopLength} << 32);
        state.wrapEnd = state.mirrorAt + state.wrapLength / 2;
    } else if (wrapsInLoop) {
        state.wrapEnd = std::uint64_t{sample.loopEnd()} << 32;
        state.wrapLength = std::uint64_t{sample.loopLength} << 32;
    }
    mixSegment(state, sample.values, out, frames, path);
    if (pingPong) {
        foldPosition(voice, sample, state.position);
    } else {
        voice.position = static_cast<std::uint32_t>(state.position >> 32);
        voice.positionFraction = static_cast<std::uint32_t>(state.position);
    }
    voice.rightGain = state.rightGain;
    voice.leftGain = state.leftGain;
}

// A voice moving forward inside a forward loop, or inside a ping-pong loop
// whose ways take under 256 frames each, with a step shorter than the loop,
// meets no boundary the segment mixer cannot wrap itself: its run goes on to
// the ramp's end or the run's end, however short the loop. Longer ways cost
// less mixed one by one, each its own run.
constexpr int kShortPassFramesShift = 8;
bool wrapsInLoop(const Voice& voice, const SampleRecord& sample, Fixed step) {
    if (sample.loopType == kForwardLoop) {
        return step < fixed(sample.loopLength) && voice.direction == 0 && voice.position >= sample.loopStart &&
               voice.position < sample.loopEnd();
    }
    return (fixed(sample.loopLength) >> kShortPassFramesShift) < step && insidePingPongLoop(voice, sample, step);
}

void countRampFrames(Voice& voice, std::uint32_t frames) {
    if (voice.rampFrames == 0) return;
    voice.rampFrames = static_cast<std::uint16_t>(voice.rampFrames - frames);
    if (voice.rampFrames == 0) endRamp(voice);
}

}  // namespace

void startNote(Voice*& activeVoice, Voice* pair, const SampleRecord* sample) {
    Voice* voice = activeVoice;
    if (voice->sample != nullptr) {
        Voice* other = voice == &pair[0] ? &pair[1] : &pair[0];
        static_cast<VoiceCarriedState&>(*other) = *voice;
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

void mixVoice(Voice& voice, std::int32_t* mixBuffer, std::uint32_t frameCount, RenderPath path) {
    std::uint32_t remaining = frameCount;
    std::int32_t* out = mixBuffer;
    // Targets stay put during the call, so once checked they start no other
    // ramp: a ramp that ends leaves the gains on them.
    bool rampChecked = false;
    const auto checkRamp = [&voice, &rampChecked] {
        if (rampChecked) return;
        startRampIfTargetsChanged(voice);
        rampChecked = true;
    };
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
        if (wrapsInLoop(voice, sample, step)) {
            checkRamp();
            if (skippedSilentLoop(voice, sample, static_cast<std::uint64_t>(step), remaining)) return;
            std::uint32_t segment = remaining;
            if (voice.rampFrames != 0 && voice.rampFrames < segment) segment = voice.rampFrames;
            mixVoiceSegment(voice, sample, out, segment, path, true);
            out += 2 * segment;
            remaining -= segment;
            countRampFrames(voice, segment);
            continue;
        }
        // Rounded up, so the run reaches the boundary, and exact, so that its
        // last frame still lies before it.
        const Fixed framesToBoundary = (distance + step - 1) / step;
        bool boundaryReached = true;
        if (framesToBoundary > 0) {
            std::uint32_t segment = remaining;
            boundaryReached = framesToBoundary <= remaining;
            if (boundaryReached) segment = static_cast<std::uint32_t>(framesToBoundary);
            checkRamp();
            if (skippedSilentLoop(voice, sample, static_cast<std::uint64_t>(step), remaining)) return;
            const bool cutByRamp = voice.rampFrames != 0 && voice.rampFrames < segment;
            if (cutByRamp) segment = voice.rampFrames;
            if (voice.rampFrames == 0 && voice.leftGain == 0 && voice.rightGain == 0) {
                skipSilentSegment(voice, segment);
            } else {
                mixVoiceSegment(voice, sample, out, segment, path, false);
            }
            out += 2 * segment;
            remaining -= segment;
            countRampFrames(voice, segment);
            if (cutByRamp) continue;
        }
        if (!boundaryReached) return;
        if (!applyLoop(voice, sample)) return;
    }
}

}  // namespace miravel::music
