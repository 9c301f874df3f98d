/*
 * Applies a cell's effect column to one channel in two passes. effectRowStart takes the row's
 * parameter into the channel's memories and makes the one-time changes, and effectLaterTick does
 * the per-tick work from those memories. Keeping memory apart from the parameter lets a later row
 * with parameter 0 continue an effect. The Exy commands are dispatched again on the high nibble.
 * Changes of song position go through the jump functions, and the channel's updateFlags record
 * what the tick must refresh.
 */
#include "music/effects.h"

#include <algorithm>

#include "music/jumps.h"
#include "music/modulation.h"
#include "music/note_effects.h"
#include "music/periods.h"
#include "music/retrig.h"
#include "music/slides.h"
#include "music/song_state.h"
#include "music/xm_format.h"

// The effects by number, at the row start and on later ticks. A memory takes
// the parameter only when the parameter is not 0, so 0 repeats the last one.
namespace miravel::music {

namespace {

void setMemory(std::uint8_t& memory, std::uint8_t parameter) {
    if (parameter != 0) memory = parameter;
}

void removeFlags(ChannelState& channel, std::uint8_t flags) {
    // Clears only the given bits of updateFlags and leaves the others set.
    channel.updateFlags &= static_cast<std::uint8_t>(~flags);
}

// Effects 3 and 5: the note of the row becomes the target instead of restarting.
void aimTonePortamento(ChannelState& channel) {
    channel.tonePortamentoTarget = channel.notePeriod;
    // Dropping the start and frequency flags keeps the old note sounding, and its period then
    // slides toward the new target instead of jumping.
    removeFlags(channel, kUpdateStartNote | kUpdateFrequency);
}

void extendedRowStart(Song& song, ChannelState& channel, const Cell& cell, std::uint8_t x, std::uint8_t y) {
    switch (x) {
    case kFinePortamentoUp:
        setMemory(channel.finePortamentoUpMemory, y);
        // Fine portamento moves the period once, at the row start, by 4 per step: E13 lowers the
        // period by 12.
        addToPeriod(channel, -4 * std::int64_t{channel.finePortamentoUpMemory});
        break;
    case kFinePortamentoDown:
        setMemory(channel.finePortamentoDownMemory, y);
        addToPeriod(channel, 4 * std::int64_t{channel.finePortamentoDownMemory});
        break;
    case kVibratoWaveform:
        // The low nibble holds the vibrato waveform and the high nibble the tremolo's, so each
        // command replaces only its own half.
        channel.waveformControl = static_cast<std::uint8_t>((channel.waveformControl & 0xF0) | y);
        break;
    case kSetFinetune:
        // Finetune (y - 8) x 16 for the note of this row only, as trackers
        // play it; the sample keeps its own for every later note.
        if (cell.note >= kFirstNote && cell.note <= kLastNote) {
            // Example: E57 gives finetune (7 - 8) x 16 = -16 for this note.
            channel.notePeriod =
                notePeriod(channel.realNote, static_cast<std::int8_t>((y - 8) * 16), song.linearFrequencies);
            // A tone portamento in the volume column keeps the retuned note as the slide target;
            // otherwise the period takes it at once.
            if (cell.volume >= kVolumeColumnFirstTonePortamento) {
                channel.tonePortamentoTarget = channel.notePeriod;
            } else {
                channel.period = channel.notePeriod;
            }
        }
        break;
    case kPatternLoop: patternLoop(song, channel, y); break;
    case kTremoloWaveform:
        channel.waveformControl = static_cast<std::uint8_t>((channel.waveformControl & 0x0F) | (y << 4));
        break;
    case kSetPanningCoarse:
        // Example: E8C sets panning 16 x 12 = 192.
        channel.panning = 16 * y;
        channel.updateFlags |= kUpdatePanning;
        break;
    case kFineVolumeSlideUp:
        // EA and EB share one signed memory: EA0 and EB0 repeat the last
        // fine slide in the direction it had.
        if (y != 0) channel.fineVolumeSlideMemory = static_cast<std::int8_t>(-y);
        // The memory is stored negated for slides up, so subtracting it raises the volume: EA3
        // stores -3 and adds 3 on each use.
        channel.volume -= channel.fineVolumeSlideMemory;
        break;
    case kFineVolumeSlideDown:
        if (y != 0) channel.fineVolumeSlideMemory = static_cast<std::int8_t>(y);
        channel.volume -= channel.fineVolumeSlideMemory;
        break;
    case kNoteCut:
        // EC0 cuts at the row start, as trackers play it; later ticks cut EC1 and up.
        if (y == 0) {
            channel.volume = 0;
            channel.updateFlags |= kUpdateVolume;
        }
        break;
    case kNoteDelay:
        // ED0 plays the row as it stands, as trackers play it.
        if (y == 0) break;
        // A delayed note undoes this row's note start. Period, volume and panning return to their
        // values from before the row, and no update is flagged until the delay tick starts the
        // note.
        channel.period = channel.periodBeforeRow;
        channel.volume = channel.volumeBeforeRow;
        channel.panning = channel.panningBeforeRow;
        channel.updateFlags = 0;
        break;
    // Pattern delay is counted in ticks: EE3 at speed 6 sets 18.
    case kPatternDelay: song.patternDelay = y * song.speed; break;
    default: break;
    }
}

void extendedLaterTick(Song& song, ChannelState& channel, const Cell& cell, std::uint8_t x, std::uint8_t y,
                       SampleRecord& sample) {
    switch (x) {
    case kRetrigNote:
        // E9y flags a restart every y ticks. E90 never does, and the y != 0 test also guards the
        // modulo. Example: E93 restarts on ticks 3, 6, 9 and so on.
        if (y != 0 && song.tick % y == 0) channel.updateFlags |= kUpdateStartNote | kUpdateFrequency | kUpdateVolume;
        break;
    case kNoteCut:
        // Only the tick equal to y cuts, so a cut is never repeated later in the row.
        if (song.tick == y) {
            channel.volume = 0;
            channel.updateFlags |= kUpdateVolume;
        }
        break;
    case kNoteDelay:
        // A delay not below the row's ticks never starts the note.
        if (y == 0) break;
        if (song.tick == y) {
            noteDelayStart(song, channel, cell, sample);
        } else {
            // Before the delay tick the channel flags nothing, so the held-back note changes
            // nothing.
            channel.updateFlags = 0;
        }
        break;
    default: break;
    }
}

}  // namespace

// Splits the parameter into xx, its high nibble x and its low nibble y. Here each effect sets its
// memories or acts once, and the per-tick work is left to effectLaterTick.
void effectRowStart(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample) {
    const std::uint8_t xx = cell.parameter;
    const std::uint8_t x = xx >> 4;
    const std::uint8_t y = xx & 0x0F;
    switch (cell.effect) {
    case kPortamentoUp:
    // Up and down share one memory, so 1xx and 2xx continue each other's speed.
    case kPortamentoDown: setMemory(channel.portamentoMemory, xx); break;
    case kTonePortamento:
        setMemory(channel.tonePortamentoSpeed, xx);
        aimTonePortamento(channel);
        break;
    case kVibrato:
        setMemory(channel.vibratoSpeed, x);
        setMemory(channel.vibratoDepth, y);
        vibratoHold(channel, song.linearFrequencies);
        break;
    case kTonePortamentoVolumeSlide:
        // 5xx and 6xx store only the volume-slide parameter. The tone portamento or vibrato
        // continues with the speed and depth that 3xx or 4xx stored earlier.
        setMemory(channel.volumeSlideMemory, xx);
        aimTonePortamento(channel);
        break;
    case kVibratoVolumeSlide:
        setMemory(channel.volumeSlideMemory, xx);
        vibratoHold(channel, song.linearFrequencies);
        break;
    case kTremolo:
        setMemory(channel.tremoloSpeed, x);
        setMemory(channel.tremoloDepth, y);
        tremoloHold(channel);
        break;
    case kSetPanning:
        channel.panning = xx;
        channel.updateFlags |= kUpdatePanning;
        break;
    case kSampleOffset: sampleOffset(channel, xx, sample); break;
    case kVolumeSlide: setMemory(channel.volumeSlideMemory, xx); break;
    case kPositionJump: positionJump(song, xx); break;
    case kSetVolume:
        channel.volume = xx;
        channel.silencedByRelease = 0;
        break;
    case kPatternBreak: patternBreak(song, xx); break;
    case kExtended: extendedRowStart(song, channel, cell, x, y); break;
    case kSetSpeedOrTempo:
        // Values below kFirstTempo set the ticks per row, and the rest go to setTempo.
        if (xx < kFirstTempo) {
            song.speed = xx;
        } else {
            setTempo(song, xx);
        }
        break;
    // Gxx above kMaxGlobalVolume plays at the maximum.
    case kSetGlobalVolume: song.globalVolume = std::min<std::int32_t>(xx, kMaxGlobalVolume); break;
    case kGlobalVolumeSlide: setMemory(song.globalVolumeSlideMemory, xx); break;
    case kSetEnvelopePosition: setVolumeEnvelopePosition(song, channel, xx); break;
    case kPanningSlide:
        // P00 leaves both the memory and the panning flag alone, so the later ticks repeat the
        // previous slide.
        if (xx != 0) {
            channel.panningSlideMemory = xx;
            channel.updateFlags |= kUpdatePanning;
        }
        break;
    case kMultiRetrig:
        // R00 keeps the previous change and interval. In a nonzero parameter either nibble may be
        // 0, and it is then stored as 0 rather than remembered; the same holds for tremor below.
        if (xx != 0) {
            channel.retrigVolumeChange = x;
            channel.retrigInterval = y;
        }
        multiRetrigRowStart(channel);
        break;
    case kTremor:
        if (xx != 0) {
            channel.tremorOnTime = x;
            channel.tremorOffTime = y;
        }
        break;
    case kExtraFinePortamento:
        // X1y and X2y move the period by y, without the factor 4 of E1y and E2y; any other x does
        // nothing.
        if (x == 1) {
            setMemory(channel.extraFinePortamentoUpMemory, y);
            addToPeriod(channel, -std::int64_t{channel.extraFinePortamentoUpMemory});
        } else if (x == 2) {
            setMemory(channel.extraFinePortamentoDownMemory, y);
            addToPeriod(channel, channel.extraFinePortamentoDownMemory);
        }
        break;
    default: break;
    }
}

bool keyOffAtRowStart(const Cell& cell) { return cell.effect == kKeyOffEffect && cell.parameter == 0; }

void effectLaterTick(Song& song, ChannelState& channel, const Cell& cell, SampleRecord& sample) {
    const std::uint8_t xx = cell.parameter;
    switch (cell.effect) {
    case kArpeggio:
        // 000 is the empty effect, so arpeggio runs only for a nonzero parameter.
        if (xx != 0) arpeggioStep(song, channel, xx, sample);
        break;
    case kPortamentoUp: portamentoStep(channel, true); break;
    case kPortamentoDown: portamentoStep(channel, false); break;
    case kTonePortamento: tonePortamentoStep(channel); break;
    case kVibrato: vibratoStep(channel, song.linearFrequencies); break;
    case kTonePortamentoVolumeSlide:
        tonePortamentoStep(channel);
        volumeSlide(channel);
        break;
    case kVibratoVolumeSlide:
        vibratoStep(channel, song.linearFrequencies);
        volumeSlide(channel);
        break;
    case kTremolo: tremoloStep(channel); break;
    case kVolumeSlide: volumeSlide(channel); break;
    case kExtended: extendedLaterTick(song, channel, cell, xx >> 4, xx & 0x0F, sample); break;
    case kGlobalVolumeSlide: globalVolumeSlide(song); break;
    case kPanningSlide: panningSlide(channel); break;
    case kKeyOffEffect:
        // Kxx releases the note on the tick equal to xx; K00 is left to keyOffAtRowStart.
        if (song.tick == xx) releaseNote(song, channel);
        break;
    case kMultiRetrig: multiRetrigStep(channel); break;
    case kTremor: tremorStep(channel); break;
    default: break;
    }
}

}  // namespace miravel::music
