/*
 * Computes per-tick vibrato, tremolo, arpeggio and tremor offsets into the channel's period delta,
 * volume delta and tremor silence, and marks the frequency or volume update flag. Vibrato and
 * tremolo read an Oscillator view whose position refers to the channel's own field, so the step
 * variants move the channel's stored position and the hold variants leave it.
 */
#include "music/modulation.h"

#include "music/oscillator.h"
#include "music/periods.h"

namespace miravel::music {

namespace {
constexpr std::int32_t kVibratoDivisor = 16;
constexpr std::int32_t kTremoloDivisor = 32;
constexpr std::int32_t kLinearSemitone = 64;
constexpr std::uint8_t kTremorRestart = 255;  // the counter's next value is then 0
}  // namespace

void vibratoHold(ChannelState& channel, bool linearFrequencies) {
    const std::int32_t offset = vibratoOf(channel).value(kVibratoDivisor);
    // The linear table's frequency rises with the delta, the Amiga table's falls.
    channel.periodDelta = linearFrequencies ? -offset : offset;
    channel.updateFlags |= kUpdateFrequency;
}

void vibratoStep(ChannelState& channel, bool linearFrequencies) {
    vibratoHold(channel, linearFrequencies);
    vibratoOf(channel).advance();
}

void tremoloStep(ChannelState& channel) {
    // The copy still writes through to the channel's tremolo position, because the Oscillator
    // holds that field by reference.
    Oscillator tremolo = tremoloOf(channel);
    channel.volumeDelta = tremolo.value(kTremoloDivisor);
    tremolo.advance();
    channel.updateFlags |= kUpdateVolume;
}

void tremoloHold(ChannelState& channel) {
    channel.volumeDelta = tremoloOf(channel).value(kTremoloDivisor);
    channel.updateFlags |= kUpdateVolume;
}

void arpeggioStep(const Song& song, ChannelState& channel, std::uint8_t parameter, const SampleRecord& sample) {
    channel.updateFlags |= kUpdateFrequency;
    const std::uint32_t phase = song.tick % 3;
    if (phase == 0) return;
    // With parameter 0x37, tick 4 gives phase 1 and 3 semitones, and tick 5 gives phase 2 and 7.
    const std::int32_t semitones = phase == 1 ? parameter >> 4 : parameter & 0x0F;
    if (song.linearFrequencies) {
        // Under the linear table a positive delta raises the pitch.
        channel.periodDelta = kLinearSemitone * semitones;
    } else {
        const std::int32_t realNote = channel.realNote;
        // Amiga periods fall as notes rise, so this delta is negative for a positive semitone
        // count.
        channel.periodDelta = amigaFinetunedPeriod(realNote + semitones, sample.finetune) -
                              amigaFinetunedPeriod(realNote, sample.finetune);
    }
}

void tremorStep(ChannelState& channel) {
    channel.updateFlags |= kUpdateVolume;
    std::int32_t counter = channel.tremorCounter;
    channel.tremorSilent = counter > channel.tremorOnTime ? 1 : 0;
    // With on time 2 and off time 1, counters 0 to 2 sound and 3 and 4 are silent; then the
    // counter restarts at 0.
    if (counter > channel.tremorOnTime + channel.tremorOffTime) counter = kTremorRestart;
    channel.tremorCounter = static_cast<std::uint8_t>(counter + 1);
}

}  // namespace miravel::music
