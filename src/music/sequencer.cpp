#include "music/sequencer.h"

#include <algorithm>
#include <cstdlib>

#include "music/effects.h"
#include "music/envelope.h"
#include "music/periods.h"
#include "music/retrig.h"
#include "music/slides.h"
#include "music/song_state.h"
#include "music/voice_mixer.h"
#include "music/volume_column.h"
#include "music/xm_format.h"

namespace miravel::music {

namespace {

constexpr std::uint32_t kFramesPerMillisecond = kOutputRate / 1000;

bool isNote(std::uint8_t note) { return note >= kFirstNote && note <= kLastNote; }

const PatternEntry& currentPattern(const Song& song) { return song.patterns[song.orderTable[song.currentOrder]]; }

void stepInstrumentEnvelopes(ChannelState& channel, const InstrumentRecord* instrument) {
    if (instrument == nullptr) return;
    if (instrument->volumeType & kEnvelopeOn) {
        channel.updateFlags |= kUpdateVolume;
        stepEnvelope(channel.volumeEnvelope, volumeEnvelopeOf(*instrument), channel.keyOff != 0,
                     channel.envelopeVolume);
    }
    if (instrument->panningType & kEnvelopeOn) {
        channel.updateFlags |= kUpdatePanning;
        stepEnvelope(channel.panningEnvelope, panningEnvelopeOf(*instrument), channel.keyOff != 0,
                     channel.envelopePanning);
    }
}

void fadeOut(ChannelState& channel, const InstrumentRecord* instrument) {
    const std::int32_t fadeout = instrument == nullptr ? 0 : instrument->fadeout;
    channel.fadeoutVolume = std::max(channel.fadeoutVolume - fadeout, 0);
}

void startRow(Song& song, std::uint32_t channelIndex) {
    ChannelState& channel = song.channels[channelIndex];
    const Cell& cell = cellAt(song, channelIndex);
    const bool tonePortamentoRow = glidesToNote(cell);
    if (!tonePortamentoRow) {
        if (cell.instrument >= 1 && cell.instrument <= kLastCellInstrument) channel.instrument = cell.instrument - 1;
        if (isNote(cell.note)) channel.note = cell.note - kFirstNote;
    }
    SampleRecord& sample = channelSample(song, channel);
    channel.periodBeforeRow = channel.period;
    channel.volumeBeforeRow = channel.volume;
    channel.panningBeforeRow = channel.panning;
    // Every row starts from the plain volume: after a tremolo the note plays at
    // its own volume again, as trackers play it.
    channel.volumeDelta = 0;
    channel.periodDelta = 0;
    channel.updateFlags = kUpdateFrequency | kUpdateVolume;
    if (isNote(cell.note)) {
        channel.realNote = static_cast<std::uint8_t>(cell.note - kFirstNote + sample.relativeNote);
        channel.notePeriod = notePeriod(channel.realNote, sample.finetune, song.linearFrequencies);
        if (!tonePortamentoRow) {
            channel.period = channel.notePeriod;
            // Every note started, with or without an instrument, starts the
            // vibrato and tremolo again, as trackers play it.
            restartModulation(channel);
        }
        channel.updateFlags |= kUpdateStartNote;
    }
    if (cell.instrument != 0) {
        const std::uint8_t vibratoPosition = channel.vibratoPosition;
        const std::uint8_t tremoloPosition = channel.tremoloPosition;
        resetChannelForInstrument(channel, sample);
        // A glide starts no note, so the vibrato and tremolo run on from where
        // they were, as trackers play them.
        if (tonePortamentoRow) {
            channel.vibratoPosition = vibratoPosition;
            channel.tremoloPosition = tremoloPosition;
        }
    }
    const bool release = cell.note >= kKeyOffNote || keyOffAtRowStart(cell);
    // Released before the row's volume column: a volume set there or later
    // sounds the note again, as trackers play it.
    if (release) releaseNote(song, channel);
    const InstrumentRecord* instrument = channelInstrument(song, channel);
    volumeColumnRowStart(song, channel, cell, sample);
    stepInstrumentEnvelopes(channel, instrument);
    if (channel.keyOff) fadeOut(channel, instrument);
    stopRetrigCountUnlessR(channel, cell);
    if (cell.effect >= 1 && cell.effect <= kLastRowStartEffect) effectRowStart(song, channel, cell, sample);
    updateVoice(song, channelIndex, sample);
}

void continueRow(Song& song, std::uint32_t channelIndex) {
    ChannelState& channel = song.channels[channelIndex];
    const Cell& cell = cellAt(song, channelIndex);
    SampleRecord& sample = channelSample(song, channel);
    channel.volumeDelta = 0;
    channel.periodDelta = 0;
    channel.updateFlags = 0;
    const InstrumentRecord* instrument = channelInstrument(song, channel);
    stepInstrumentEnvelopes(channel, instrument);
    if (channel.keyOff) {
        fadeOut(channel, instrument);
        channel.updateFlags |= kUpdateVolume;
    }
    volumeColumnLaterTick(song, channel, cell, sample);
    if (cell.effect <= kLastLaterTickEffect) effectLaterTick(song, channel, cell, sample);
    updateVoice(song, channelIndex, sample);
}

// Where the row after the current one is, unless a jump already said so.
void advanceNaturally(Song& song) {
    if (song.next.row() != NextPosition::kNone) return;
    if (song.currentRow + 1 < currentPattern(song).rowCount) {
        song.next.setRow(static_cast<std::int32_t>(song.currentRow + 1));
        return;
    }
    if (song.currentOrder + 1 < song.songLength) {
        song.next.set(static_cast<std::int32_t>(song.currentOrder + 1), 0);
    } else if (song.noLoop) {
        song.endAfterThisRow = true;
    } else {
        song.next.set(song.restartPosition < song.songLength ? song.restartPosition : 0, 0);
    }
}

// Returns false when the song has ended.
bool startRowOfAllChannels(Song& song) {
    std::int32_t order;
    std::int32_t row;
    song.next.take(order, row);
    if (song.endAfterThisRow && order == NextPosition::kNone && row == NextPosition::kNone) {
        song.ended = true;
        return false;
    }
    song.endAfterThisRow = false;
    if (order != NextPosition::kNone) song.currentOrder = static_cast<std::uint32_t>(order);
    if (row != NextPosition::kNone) song.currentRow = static_cast<std::uint32_t>(row);
    // Positions written from outside (seeks, jumps) are made safe here: an
    // order beyond the song plays order 0, and a row the pattern lacks plays
    // as row 0 of the pattern.
    if (song.currentOrder >= song.songLength) song.currentOrder = 0;
    if (song.currentRow >= currentPattern(song).rowCount) song.currentRow = 0;
    song.positionJumpThisRow = false;
    for (std::uint32_t channel = 0; channel < song.channelCount; ++channel) startRow(song, channel);
    advanceNaturally(song);
    if (song.rowObserver != nullptr) song.rowObserver(song.rowObserverContext, song);
    return true;
}

}  // namespace

void resetSongPosition(Song& song) {
    song.framesLeftInTick = 0;
    song.tick = 0;
    song.patternDelay = 0;
    song.next.set(0, 0);
    song.endAfterThisRow = false;
    song.ended = false;
}

namespace {

// Volume x envelope x global volume x 255 x fadeout: 2^35 is full scale 1.
std::int64_t loudness(const Song& song, const ChannelState& channel) {
    // Tremolo moves the volume within its range, as trackers play it: never
    // above full scale, never below silence.
    const std::int32_t volume = channel.tremorSilent || channel.silencedByRelease
                                    ? 0
                                    : std::clamp(channel.volume + channel.volumeDelta, 0, kMaxVolume);
    return std::int64_t{volume} * channel.envelopeVolume * song.globalVolume * 255 * channel.fadeoutVolume;
}

constexpr int kLoudnessShift = 35;

// Each side's gain (0..kFullSideGain, 256 steps to a whole unit of the final
// volume) from the whole loudness, rounded: a quiet note keeps its level, as
// trackers play it (volume 1 sounds at -36 dB, not silent as a gain from the
// already shortened final volume would), and a fade falls in steps far finer
// than a whole unit of volume.
std::int32_t sideGain(std::int64_t loudness, std::int32_t panning) {
    constexpr std::int64_t kFullSide = std::int64_t{kMaxPanning} << (kLoudnessShift - 8);
    const auto gain = static_cast<std::int32_t>((loudness * panning + kFullSide / 2) / kFullSide);
    return std::min(gain, kFullSideGain);
}

void setGains(Voice& voice, std::int64_t loudness) {
    // Shares of 256: the centre, 128, gives both sides the same gain, and 255,
    // the hardest right, is all right as 0 is all left.
    const std::int32_t rightShare = voice.finalPanning == kMaxPanning ? kMaxPanning + 1 : voice.finalPanning;
    voice.rightTarget = sideGain(loudness, rightShare);
    voice.leftTarget = sideGain(loudness, kMaxPanning + 1 - rightShare);
}

}  // namespace

void updateFinalVolume(const Song& song, const ChannelState& channel) {
    const std::int64_t product = loudness(song, channel);
    Voice& voice = *channel.activeVoice;
    voice.finalVolume = static_cast<std::int32_t>(product >> kLoudnessShift);
    setGains(voice, product);
}

void updateVoice(Song& song, std::uint32_t channelIndex, const SampleRecord& sample) {
    ChannelState& channel = song.channels[channelIndex];
    static const InstrumentRecord kNoInstrument{};
    const InstrumentRecord* instrument = channelInstrument(song, channel);
    stepAutoVibrato(channel, instrument != nullptr ? *instrument : kNoInstrument, song.linearFrequencies);
    if (channel.updateFlags & kUpdateStartNote) {
        startNote(channel.activeVoice, &song.voices[2 * channelIndex], &sample);
    }
    Voice& voice = *channel.activeVoice;
    channel.volume = std::clamp(channel.volume, 0, kMaxVolume);
    if (channel.updateFlags & kUpdateVolume) updateFinalVolume(song, channel);
    if (channel.updateFlags & kUpdatePanning) {
        const std::int32_t spread = (128 - std::abs(channel.panning - 128)) >> 5;
        const std::int32_t panning = std::max(channel.panning + (channel.envelopePanning - 32) * spread, 0);
        voice.finalPanning = std::min(panning, kMaxPanning);
        setGains(voice, loudness(song, channel));
    }
    if (channel.updateFlags & kUpdateFrequency) {
        const VoiceStep step =
            stepForFrequency(periodFrequency(channel.period, channel.periodDelta, song.linearFrequencies));
        voice.stepInteger = step.integer;
        voice.stepFraction = step.fraction;
    }
}

void render(Song& song, std::int32_t* mixBuffer, std::uint32_t frameCount) {
    std::int32_t* out = mixBuffer;
    while (frameCount > 0 && !song.ended) {
        if (song.framesLeftInTick == 0) {
            const std::int32_t globalVolume = song.globalVolume;
            if (song.tick == 0) {
                if (!startRowOfAllChannels(song)) return;
            } else {
                for (std::uint32_t channel = 0; channel < song.channelCount; ++channel) continueRow(song, channel);
            }
            // A change of the global volume reaches every channel in the tick
            // it happens, the channels before the one that made it included.
            if (song.globalVolume != globalVolume) {
                for (std::uint32_t channel = 0; channel < song.channelCount; ++channel) {
                    updateFinalVolume(song, song.channels[channel]);
                }
            }
            song.framesLeftInTick = song.framesPerTick;
            song.tick += 1;
            if (song.tick >= song.speed + song.patternDelay) {
                song.tick = 0;
                song.patternDelay = 0;
            }
        }
        const std::uint32_t run = std::min(frameCount, song.framesLeftInTick);
        const RenderPath path = renderPath();
        for (std::uint32_t voice = 0; voice < 2 * song.channelCount; ++voice) {
            mixVoice(song.voices[voice], out, run, path);
        }
        song.framesRendered += run;
        song.elapsedMs = static_cast<std::uint32_t>(song.framesRendered / kFramesPerMillisecond);
        out += 2 * run;
        frameCount -= run;
        song.framesLeftInTick -= run;
    }
}

}  // namespace miravel::music
