#include "music/retrig.h"

#include <array>

#include "music/xm_format.h"

namespace miravel::music {

namespace {

// A retrig volume change: volume x multiplier / divisor + addend. Only the
// ×1/2 and ×3/2 changes round down; ×2/3 truncates.
struct RetrigChange {
    std::int8_t addend;
    std::uint8_t multiplier;
    std::uint8_t divisor;
};

// By volume change x = 0..15 (0 is never applied).
constexpr std::array<RetrigChange, 16> kRetrigChanges = {{
    {0, 1, 1},
    {-1, 1, 1},
    {-2, 1, 1},
    {-4, 1, 1},
    {-8, 1, 1},
    {-16, 1, 1},
    {0, 2, 3},
    {0, 1, 2},
    {0, 1, 1},
    {1, 1, 1},
    {2, 1, 1},
    {4, 1, 1},
    {8, 1, 1},
    {16, 1, 1},
    {0, 3, 2},
    {0, 2, 1},
}};

}  // namespace

std::int32_t retrigVolume(std::int32_t volume, std::uint8_t change) {
    const RetrigChange& rule = kRetrigChanges[change & 0x0F];
    const std::int32_t scaled = volume * rule.multiplier;
    // Halves round down (an arithmetic shift); thirds truncate.
    const std::int32_t divided = rule.divisor == 2 ? scaled >> 1 : scaled / rule.divisor;
    return divided + rule.addend;
}

void stopRetrigCountUnlessR(ChannelState& channel, const Cell& cell) {
    if (cell.effect != kMultiRetrig) channel.retrigCounter = kRetrigIdle;
}

void multiRetrigRowStart(ChannelState& channel) {
    if ((channel.updateFlags & kUpdateStartNote) || channel.retrigCounter == kRetrigIdle) {
        channel.retrigCounter = 0;
        return;
    }
    multiRetrigStep(channel);
}

void multiRetrigStep(ChannelState& channel) {
    if (channel.retrigInterval == 0) return;
    if (++channel.retrigCounter < channel.retrigInterval) return;
    channel.retrigCounter = 0;
    channel.updateFlags |= kUpdateStartNote;
    if (channel.retrigVolumeChange != 0) {
        channel.volume = retrigVolume(channel.volume, channel.retrigVolumeChange);
        channel.updateFlags |= kUpdateVolume;
    }
}

}  // namespace miravel::music
