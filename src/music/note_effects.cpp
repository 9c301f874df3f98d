#include "music/note_effects.h"

#include <algorithm>

#include "music/song_state.h"
#include "music/volume_column.h"

namespace miravel::music {

namespace {
// A delayed note keeps a nearly closed envelope closed.
constexpr std::int32_t kEnvelopeVolumeKeptOpen = 10;
}  // namespace

void sampleOffset(ChannelState& channel, std::uint8_t parameter, const SampleRecord& sample) {
    if (parameter != 0) channel.sampleOffsetMemory = std::uint32_t{parameter} * 256;
    Voice& voice = *channel.activeVoice;
    if (channel.sampleOffsetMemory >= sample.loopEnd()) {
        channel.updateFlags &= static_cast<std::uint8_t>(~kUpdateStartNote);
        voice.position = 0;
        voice.positionFraction = 0;
        voice.startOffset = 0;
    } else {
        voice.startOffset = channel.sampleOffsetMemory;
    }
}

void noteDelayStart(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample) {
    restartInstrument(channel);
    // Without an instrument on the row the channel keeps its volume, as at a
    // row start.
    if (cell.instrument != 0) channel.volume = sample.volume;
    channel.envelopeVolume = channel.envelopeVolume >= kEnvelopeVolumeKeptOpen ? kFullEnvelopeVolume : 0;
    channel.period = channel.notePeriod;
    channel.updateFlags |= kUpdateStartNote | kUpdateFrequency | kUpdateVolume;
    volumeColumnRowStart(song, channel, cell, sample);
}

void setVolumeEnvelopePosition(const Song& song, ChannelState& channel, std::uint8_t tick) {
    const InstrumentRecord* instrument = channelInstrument(song, channel);
    if (instrument == nullptr || !(instrument->volumeType & kEnvelopeOn)) return;
    const std::int32_t count = std::min<std::int32_t>(instrument->volumePointCount, kEnvelopePoints);
    if (count == 0) return;
    const EnvelopePoint* points = instrument->volumeEnvelope.points;
    EnvelopeState& envelope = channel.volumeEnvelope;
    envelope.done = 0;
    envelope.tick = tick;
    envelope.slope = 0;
    if (tick < points[0].tick) {
        // Before the first point the envelope holds that point's value until
        // its tick comes, as it does from a note's start.
        envelope.pointIndex = 0;
        envelope.value = points[0].value * 65536;
        channel.envelopeVolume = points[0].value;
        return;
    }
    std::int32_t segment = 0;
    if (count > 1 && tick > points[1].tick) {
        segment = 1;
        while (segment + 1 < count && tick > points[segment + 1].tick) ++segment;
        if (segment + 1 >= count) segment = count;
    }
    if (segment >= count - 1) {
        envelope.done = 1;
        channel.envelopeVolume = points[count - 1].value;
        return;
    }
    const EnvelopePoint& from = points[segment];
    const EnvelopePoint& to = points[segment + 1];
    const std::int32_t span = std::int32_t{to.tick} - from.tick;
    envelope.slope = span == 0 ? 0 : (std::int32_t{to.value} - from.value) * 65536 / span;
    // Points whose ticks go backwards could place the tick outside the
    // segment; the value then stays between the segment's two values.
    const std::int64_t value = (std::int64_t{tick} - from.tick) * envelope.slope + std::int64_t{from.value} * 65536;
    const std::int64_t low = std::int64_t{std::min(from.value, to.value)} * 65536;
    const std::int64_t high = std::int64_t{std::max(from.value, to.value)} * 65536;
    envelope.value = static_cast<std::int32_t>(std::clamp(value, low, high));
    channel.envelopeVolume = envelope.value >> 16;
    envelope.pointIndex = segment + 1;
}

}  // namespace miravel::music
