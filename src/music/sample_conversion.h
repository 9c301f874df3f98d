#pragma once

#include <cstdint>

// The last step of a block: the mix buffer's accumulators to 16-bit samples.
namespace miravel::music {

inline constexpr std::uint32_t kFramesPerBlock = 1024;
inline constexpr std::uint32_t kUnityMasterLevel = 32768;

// Mix-buffer accumulators (2 x kFramesPerBlock, left first) to 16-bit samples:
// |a| / 8,160 rounded half up, limited to 32,767, scaled by the master level
// (32,768 = unity) and given back the sign. Returns the levels word of the
// block: the mean absolute left level in the upper 16 bits, right in the lower.
std::uint32_t convertBlock(const std::int32_t* accumulators, std::uint32_t masterLevel, std::int16_t* out);

}  // namespace miravel::music
