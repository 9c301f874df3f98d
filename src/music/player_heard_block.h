#pragma once

#include "platform/wave_output.h"

#include <chrono>
#include <cstdint>

// Which block of the ring is being heard. The device takes a whole buffer of
// blocks at once and plays them one after the other from then on, so the
// block heard is the first block of the buffer taken last plus one block for
// each block's time since that take, but never a block beyond what the device
// has taken: a device that is late to take its next buffer holds the last
// block of the one before.
namespace miravel::music {

// Bytes from the start up to the end of the block being heard, wrapping at
// 2^32 like the device's position; the end of the block the device starts
// with before it has taken anything.
std::uint32_t heardBytes(const platform::WavePlayPosition& position, std::chrono::steady_clock::time_point now);

}  // namespace miravel::music
