#include "music/volume_column.h"

#include "music/modulation.h"
#include "music/slides.h"
#include "music/xm_format.h"

// The volume column: the cell's volume byte v, its low four bits y.
namespace miravel::music {

namespace {

std::int32_t lowNibble(std::uint8_t volume) { return volume & 0x0F; }

}  // namespace

void volumeColumnRowStart(Song& song, ChannelState& channel, const Cell& cell, SampleRecord&) {
    const std::uint8_t v = cell.volume;
    const std::int32_t y = lowNibble(v);
    if (v >= kVolumeColumnFirstSetVolume && v <= kVolumeColumnLastSetVolume) {
        channel.volume = v - kVolumeColumnFirstSetVolume;
        channel.silencedByRelease = 0;
        return;
    }
    // The slides (0x60..0x7F, 0xD0..0xEF) move on later ticks only, as
    // trackers play them; the fine slides once, here.
    switch (v >> 4) {
    case kColumnFineVolumeDown: channel.volume -= y; break;
    case kColumnFineVolumeUp: channel.volume += y; break;
    case kColumnVibratoSpeed: channel.vibratoSpeed = static_cast<std::uint8_t>(y); break;
    case kColumnVibratoDepth:
        // B0 goes on at the last depth, as trackers play it.
        if (y != 0) channel.vibratoDepth = static_cast<std::uint8_t>(y);
        vibratoHold(channel, song.linearFrequencies);
        break;
    case kColumnSetPanning:
        channel.panning = 16 * y;
        channel.updateFlags |= kUpdatePanning;
        break;
    case kColumnTonePortamento:
        // As effect 3: the row's note becomes the target and does not restart.
        if (y != 0) channel.tonePortamentoSpeed = static_cast<std::uint8_t>(16 * y);
        channel.updateFlags &= static_cast<std::uint8_t>(~(kUpdateStartNote | kUpdateFrequency));
        channel.tonePortamentoTarget = channel.notePeriod;
        break;
    default: break;
    }
}

void volumeColumnLaterTick(Song& song, ChannelState& channel, const Cell& cell, SampleRecord&) {
    const std::uint8_t v = cell.volume;
    const std::int32_t y = lowNibble(v);
    switch (v >> 4) {
    case kColumnVolumeSlideDown:
        channel.volume -= y;
        channel.updateFlags |= kUpdateVolume;
        break;
    case kColumnVolumeSlideUp:
        channel.volume += y;
        channel.updateFlags |= kUpdateVolume;
        break;
    case kColumnVibratoDepth:
        if (y != 0) channel.vibratoDepth = static_cast<std::uint8_t>(y);
        vibratoStep(channel, song.linearFrequencies);
        break;
    case kColumnPanningSlideLeft: addToPanning(channel, -y); break;
    case kColumnPanningSlideRight: addToPanning(channel, y); break;
    case kColumnTonePortamento: tonePortamentoStep(channel); break;
    default: break;
    }
}

}  // namespace miravel::music
