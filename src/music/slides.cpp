/*
 * Implements the per-tick slides of channel volume, global volume, panning and period, plus the
 * tone portamento. Each function reads a memory byte or speed that its effect stored, and each
 * slide other than the global volume sets the channel's update flags, so the sequencer applies the
 * change to the voice.
 */
#include "music/slides.h"

#include <algorithm>
#include <limits>

#include "music/xm_format.h"

namespace miravel::music {

namespace {

std::int32_t highNibble(std::uint8_t memory) { return memory >> 4; }
std::int32_t lowNibble(std::uint8_t memory) { return memory & 0x0F; }

// Clamps a 64-bit period sum into the int32 range, so a large change stops at the limit instead of
// wrapping.
std::int32_t saturatedPeriod(std::int64_t period) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(period, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void volumeSlide(ChannelState& channel) {
    const std::uint8_t memory = channel.volumeSlideMemory;
    // The high nibble wins when it is set: 0x30 gives +3, 0x05 gives −5, and 0x35 gives +3.
    channel.volume += highNibble(memory) != 0 ? highNibble(memory) : -lowNibble(memory);
    channel.updateFlags |= kUpdateVolume;
}

void globalVolumeSlide(Song& song) {
    const std::uint8_t memory = song.globalVolumeSlideMemory;
    if (highNibble(memory) != 0) {
        song.globalVolume = std::min(song.globalVolume + highNibble(memory), kMaxGlobalVolume);
    } else {
        song.globalVolume = std::max(song.globalVolume - lowNibble(memory), 0);
    }
}

void panningSlide(ChannelState& channel) {
    const std::uint8_t memory = channel.panningSlideMemory;
    addToPanning(channel, highNibble(memory) != 0 ? highNibble(memory) : -lowNibble(memory));
}

void addToPanning(ChannelState& channel, std::int32_t change) {
    channel.panning = std::clamp(channel.panning + change, 0, kMaxPanning);
    channel.updateFlags |= kUpdatePanning;
}

void addToPeriod(ChannelState& channel, std::int64_t change) {
    channel.period = saturatedPeriod(std::int64_t{channel.period} + change);
}

void portamentoStep(ChannelState& channel, bool up) {
    const std::int64_t change = 4 * std::int64_t{channel.portamentoMemory};
    // The period never drops below 1. With a memory of 16 the change is 64, so a period of 100
    // going up becomes 36, and a period of 50 becomes 1 instead of −14.
    channel.period = std::max(saturatedPeriod(std::int64_t{channel.period} + (up ? -change : change)), 1);
    channel.periodDelta = 0;
    channel.updateFlags |= kUpdateFrequency;
}

bool glidesToNote(const Cell& cell) {
    // Any volume-column byte at or above kVolumeColumnFirstTonePortamento counts, whatever the
    // effect column holds.
    return cell.effect == kTonePortamento || cell.effect == kTonePortamentoVolumeSlide ||
           cell.volume >= kVolumeColumnFirstTonePortamento;
}

void tonePortamentoStep(ChannelState& channel) {
    channel.updateFlags |= kUpdateFrequency;
    const std::int64_t step = 4 * std::int64_t{channel.tonePortamentoSpeed};
    const std::int64_t period = channel.period;
    const std::int64_t target = channel.tonePortamentoTarget;
    // The step stops exactly at the target. With period 400, target 300 and speed 8, the step is
    // 32, so the period goes 368, 336, 304, then 300.
    channel.period =
        static_cast<std::int32_t>(period < target ? std::min(period + step, target) : std::max(period - step, target));
}

}  // namespace miravel::music
