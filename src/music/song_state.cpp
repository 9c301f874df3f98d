/*
 * Holds helpers that the sequencer and the effects share. Looking up a channel's cell, instrument
 * or sample falls back to an empty cell, nullptr or the song's silent sample whenever an index is
 * out of range. Resets nest: resetChannelForInstrument calls restartInstrument, which calls
 * restartModulation.
 */
#include "music/song_state.h"

#include "music/periods.h"

namespace miravel::music {

namespace {
constexpr Cell kEmptyCell{};
// Equals the top of fadeoutVolume's range, 65,536 down to 0.
constexpr std::int32_t kFullFadeout = 65536;
constexpr std::int32_t kCentredEnvelopePanning = 32;
}  // namespace

void setTempo(Song& song, std::uint32_t tempo) { song.framesPerTick = framesPerTickForTempo(tempo); }

const Cell& cellAt(const Song& song, std::uint32_t channelIndex) {
    const PatternEntry& pattern = song.patterns[song.orderTable[song.currentOrder]];
    // An unpacked pattern (no cells) or a row past rowCount reads as the empty cell.
    if (pattern.cells == nullptr || song.currentRow >= pattern.rowCount) return kEmptyCell;
    // Cells are stored row after row. For row 2, channel 1 of a 4-channel song, the index is 2 × 4
    // + 1 = 9.
    return pattern.cells[song.currentRow * song.channelCount + channelIndex];
}

const InstrumentRecord* channelInstrument(const Song& song, const ChannelState& channel) {
    if (channel.instrument >= song.instrumentCount) return nullptr;
    return &song.instruments[channel.instrument];
}

SampleRecord& channelSample(Song& song, const ChannelState& channel) {
    const InstrumentRecord* instrument = channelInstrument(song, channel);
    // A channel with no instrument, or a note past the key map, plays the silent sample.
    if (instrument == nullptr || channel.note >= kKeyMapNotes) return song.silentSample;
    const std::uint8_t sampleNumber = instrument->keyMap[channel.note];
    // A key-map entry that names a slot out of range or an empty slot also falls back to the
    // silent sample.
    if (sampleNumber >= kMaxSamplesPerInstrument || instrument->samples[sampleNumber] == nullptr) {
        return song.silentSample;
    }
    return *instrument->samples[sampleNumber];
}

void resetChannelForInstrument(ChannelState& channel, const SampleRecord& sample) {
    channel.volume = sample.volume;
    channel.panning = sample.panning;
    channel.envelopeVolume = kFullEnvelopeVolume;
    channel.envelopePanning = kCentredEnvelopePanning;
    restartInstrument(channel);
    // Both flags are set so that the voice update picks up the sample's volume and the centred
    // panning on this tick.
    channel.updateFlags |= kUpdateVolume | kUpdatePanning;
}

void releaseNote(const Song& song, ChannelState& channel) {
    // The counter saturates instead of wrapping, so a note never comes back
    // from its release.
    if (channel.keyOff != 255) ++channel.keyOff;
    // Without a volume envelope a release silences the note; a volume set
    // later sounds it again, slides and tremolo do not.
    const InstrumentRecord* instrument = channelInstrument(song, channel);
    // The note is also silenced when the channel's instrument index has no record.
    if (instrument == nullptr || !(instrument->volumeType & kEnvelopeOn)) channel.silencedByRelease = 1;
    channel.updateFlags |= kUpdateVolume;
}

void restartInstrument(ChannelState& channel) {
    // Restores the fadeout to full, so a note released earlier sounds at full fadeout again.
    channel.fadeoutVolume = kFullFadeout;
    // The envelope values stay: the first step sets them from the first point.
    for (EnvelopeState* envelope : {&channel.volumeEnvelope, &channel.panningEnvelope}) {
        envelope->tick = 0;
        envelope->pointIndex = 0;
        envelope->slope = 0;
        envelope->done = 0;
    }
    channel.autoVibratoSweepCounter = 0;
    channel.autoVibratoPosition = 0;
    channel.keyOff = 0;
    channel.tremorCounter = 0;
    channel.tremorSilent = 0;
    channel.silencedByRelease = 0;
    restartModulation(channel);
}

void restartModulation(ChannelState& channel) {
    // The byte is read as signed, so a byte of 0x80 or more is negative and also resets the
    // tremolo position.
    if (static_cast<std::int8_t>(channel.waveformControl) < 79) channel.tremoloPosition = 0;
    // The vibrato position is kept only when one of the bits in 0x0C is set.
    if ((channel.waveformControl & 0x0C) == 0) channel.vibratoPosition = 0;
}

}  // namespace miravel::music
