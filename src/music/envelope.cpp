/*
 * Steps the two instrument envelopes and the auto-vibrato once per tick using integer arithmetic,
 * and clamps envelope data when an instrument loads. An envelope's value is held in 16.16 fixed
 * point and moves by a slope computed when each point is reached, so it interpolates linearly
 * between points. Loop and sustain points redirect or hold that advance. Auto-vibrato reads one of
 * four waves at an 8-bit position, scales it by the depth and a sweep counter, and adds it to the
 * period delta.
 */
#include "music/envelope.h"

#include <algorithm>
#include <array>

namespace miravel::music {

namespace {

// round(64 x sin(i x pi / 128)) for i = 0..64.
constexpr std::array<std::int8_t, 65> kQuarterSine = {
    0,  2,  3,  5,  6,  8,  9,  11, 12, 14, 16, 17, 19, 20, 22, 23, 24, 26, 27, 29, 30, 32,
    33, 34, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
    56, 57, 58, 59, 59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64, 64};

// Adds through unsigned so that the tick and value counters wrap instead of overflowing a signed
// int.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Rounds toward minus infinity: floorDiv(-7, 2) is -4, where -7 / 2 gives -3.
std::int32_t floorDiv(std::int32_t value, std::int32_t divisor) {
    std::int32_t quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
    return quotient;
}

void limitOne(std::uint8_t& pointCount, std::uint8_t& type, std::uint8_t sustain, std::uint8_t loopStart,
              std::uint8_t loopEnd, EnvelopeShape& shape) {
    // Counts above kEnvelopePoints are cut down, so the indexes stay inside the shape's points.
    pointCount = std::min<std::uint8_t>(pointCount, kEnvelopePoints);
    // One point is an envelope that holds its value; only no point at all is none.
    if (pointCount == 0) type = 0;
    // Sustain and loop points are checked against the clamped count, so stepEnvelope never follows
    // them past it.
    if (sustain >= pointCount) type &= static_cast<std::uint8_t>(~kEnvelopeSustain);
    if (loopStart >= pointCount || loopEnd >= pointCount) type &= static_cast<std::uint8_t>(~kEnvelopeLoop);
    // Every stored point is clamped, including points past the count.
    for (auto& point : shape.points) point.value = std::min<std::uint16_t>(point.value, kMaxEnvelopeValue);
}

}  // namespace

EnvelopeSettings volumeEnvelopeOf(const InstrumentRecord& instrument) {
    return {&instrument.volumeEnvelope,    instrument.volumePointCount,     instrument.volumeType,
            instrument.volumeSustainPoint, instrument.volumeLoopStartPoint, instrument.volumeLoopEndPoint};
}

EnvelopeSettings panningEnvelopeOf(const InstrumentRecord& instrument) {
    return {&instrument.panningEnvelope,    instrument.panningPointCount,     instrument.panningType,
            instrument.panningSustainPoint, instrument.panningLoopStartPoint, instrument.panningLoopEndPoint};
}

void stepEnvelope(EnvelopeState& state, const EnvelopeSettings& settings, bool released, std::int32_t& output) {
    if (state.done) return;
    const std::int32_t count = settings.pointCount;
    const EnvelopePoint* points = settings.shape->points;
    // An index outside the points keeps the last value and only advances the tick.
    if (state.pointIndex < 0 || state.pointIndex >= count) {
        state.tick = wrapAdd(state.tick, 1);
        output = state.value >> 16;
        return;
    }
    // A point counts as reached once its tick is passed, not only when it is
    // met exactly, so points whose ticks go backwards cannot make the value
    // run away between them.
    if (state.tick < points[state.pointIndex].tick) {
        // Before the first point the envelope holds that point's value.
        state.value = state.pointIndex == 0 ? points[0].value * 65536 : wrapAdd(state.value, state.slope);
        state.tick = wrapAdd(state.tick, 1);
        output = state.value >> 16;
        return;
    }
    // Reaching the loop end jumps to the loop start and its tick, so the next slope is taken from
    // the start point onward.
    if ((settings.type & kEnvelopeLoop) && state.pointIndex == settings.loopEndPoint) {
        state.pointIndex = settings.loopStartPoint;
        state.tick = points[state.pointIndex].tick;
    }
    const EnvelopePoint& reached = points[state.pointIndex];
    output = reached.value;
    // The last point ends the envelope. done stops every later step, which then leaves output as
    // it was.
    if (state.pointIndex >= count - 1) {
        state.done = 1;
        return;
    }
    // While the note is held, a sustain point keeps giving its value without advancing; the
    // release lets it continue.
    if ((settings.type & kEnvelopeSustain) && state.pointIndex == settings.sustainPoint && !released) return;
    const EnvelopePoint& following = points[state.pointIndex + 1];
    state.pointIndex += 1;
    state.value = reached.value * 65536;
    const std::int32_t tickSpan = std::int32_t{following.tick} - reached.tick;
    // Example: from tick 0, value 64 to tick 16, value 0 the slope is -64 x 65536 / 16, that is -4
    // a tick. Equal ticks give slope 0 and so avoid a division by zero.
    state.slope = tickSpan == 0 ? 0 : (std::int32_t{following.value} - reached.value) * 65536 / tickSpan;
    state.tick = wrapAdd(state.tick, 1);
    output = state.value >> 16;
}

void stepAutoVibrato(ChannelState& channel, const InstrumentRecord& instrument, bool linearFrequencies) {
    const std::int32_t position = channel.autoVibratoPosition;
    std::int32_t v;
    switch (instrument.autoVibratoType) {
    case 0: {
        // The position 0..255 folds onto table index 0..64 and is negated in the second half.
        // Example: position 200 gives 72, folded to 56, then negated.
        std::int32_t i = position % 128;
        if (i > 64) i = 128 - i;
        v = position >= 128 ? -kQuarterSine[i] : kQuarterSine[i];
        break;
    }
    case 1: v = position < 128 ? 64 : -64; break;
    // Ramp: position 128 gives 128 / 2 = 64, and position 127 gives floorDiv(-127, 2) = -64.
    case 2: v = floorDiv(128 - ((position - 128) & 255), 2); break;
    default: v = floorDiv(128 - ((128 - position) & 255), 2); break;
    }
    std::int32_t d = instrument.autoVibratoDepth * v;
    const std::int32_t sweep = instrument.autoVibratoSweep;
    // During the sweep the depth grows with the counter: a counter of 1 with sweep 4 gives a
    // quarter of the full amount.
    if (sweep != 0) d = channel.autoVibratoSweepCounter * d / sweep;
    const std::int32_t delta = floorDiv(d, 64);
    channel.periodDelta += linearFrequencies ? delta : -delta;
    // The counter stops at sweep, so the full depth holds after the sweep. With sweep 0 the
    // scaling above is skipped.
    channel.autoVibratoSweepCounter = std::min(channel.autoVibratoSweepCounter + 1, sweep);
    channel.autoVibratoPosition = (position + instrument.autoVibratoRate) & 255;
    channel.updateFlags |= kUpdateFrequency;
}

void limitEnvelopes(InstrumentRecord& instrument) {
    limitOne(instrument.volumePointCount, instrument.volumeType, instrument.volumeSustainPoint,
             instrument.volumeLoopStartPoint, instrument.volumeLoopEndPoint, instrument.volumeEnvelope);
    limitOne(instrument.panningPointCount, instrument.panningType, instrument.panningSustainPoint,
             instrument.panningLoopStartPoint, instrument.panningLoopEndPoint, instrument.panningEnvelope);
}

}  // namespace miravel::music
