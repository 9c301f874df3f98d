#include "music/effects.h"
#include "music/modulation.h"
#include "music/slides.h"

// The volume column: the cell's volume byte v, its low four bits y.
namespace miravel::music {

namespace {

constexpr std::uint8_t kFirstSetVolume = 0x10;
constexpr std::uint8_t kLastSetVolume = 0x50;

std::int32_t lowNibble(std::uint8_t volume) { return volume & 0x0F; }

}  // namespace

void volumeColumnRowStart(Song& song, ChannelState& channel, const Cell& cell, SampleRecord&) {
    const std::uint8_t v = cell.volume;
    const std::int32_t y = lowNibble(v);
    if (v >= kFirstSetVolume && v <= kLastSetVolume) {
        channel.volume = v - kFirstSetVolume;
        return;
    }
    switch (v >> 4) {
    case 0x6:
    case 0x8:
        channel.volume -= y;
        break;
    case 0x7:
    case 0x9:
        channel.volume += y;
        break;
    case 0xA:
        channel.vibratoSpeed = static_cast<std::uint8_t>(y);
        break;
    case 0xB:
        channel.vibratoDepth = static_cast<std::uint8_t>(y);
        vibratoHold(channel, song.linearFrequencies);
        break;
    case 0xC:
        channel.panning = 16 * y;
        channel.updateFlags |= kUpdatePanning;
        break;
    case 0xD:
        addToPanning(channel, -y);
        break;
    case 0xE:
        addToPanning(channel, y);
        break;
    case 0xF:
        // As effect 3: the row's note becomes the target and does not restart.
        if (y != 0) channel.tonePortamentoSpeed = static_cast<std::uint8_t>(16 * y);
        channel.updateFlags &= static_cast<std::uint8_t>(~(kUpdateStartNote | kUpdateFrequency));
        channel.tonePortamentoTarget = channel.notePeriod;
        break;
    default:
        break;
    }
}

void volumeColumnLaterTick(Song& song, ChannelState& channel, const Cell& cell, SampleRecord&) {
    const std::uint8_t v = cell.volume;
    const std::int32_t y = lowNibble(v);
    switch (v >> 4) {
    case 0x6:
        channel.volume -= y;
        channel.updateFlags |= kUpdateVolume;
        break;
    case 0x7:
        channel.volume += y;
        channel.updateFlags |= kUpdateVolume;
        break;
    case 0xB:
        channel.vibratoDepth = static_cast<std::uint8_t>(y);
        vibratoStep(channel, song.linearFrequencies);
        break;
    case 0xD:
        addToPanning(channel, -y);
        break;
    case 0xE:
        addToPanning(channel, y);
        break;
    case 0xF:
        tonePortamentoStep(channel);
        break;
    default:
        break;
    }
}

}  // namespace miravel::music
