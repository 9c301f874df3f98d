#include "music/sample_conversion.h"

#include <cstddef>
#include <cstdlib>

#include "music/render_path.h"

// The rounding |a| / 8,160 half up is one division of |a| + 4,080; every step
// is a plain lane-wise operation, so the compiler turns the loops into vector
// code, once for the baseline processor and once for AVX2, chosen at run time.
namespace miravel::music {

namespace {

constexpr std::uint32_t kAccumulatorsPerSample = 8160;
constexpr std::uint32_t kLargestSample = 32767;
// Every magnitude from here up converts to the largest sample; limiting the
// magnitude first keeps magnitude + 4,080 within 32 bits.
constexpr std::uint32_t kLargestMagnitude = kLargestSample * kAccumulatorsPerSample;
constexpr std::size_t kSamplesPerBlock = 2 * kFramesPerBlock;

std::uint32_t levelsWord(std::uint32_t leftSum, std::uint32_t rightSum) {
    return ((leftSum / kFramesPerBlock) << 16) | ((rightSum / kFramesPerBlock) & 0xFFFF);
}

// At unity the master level's multiply and shift give back the magnitude
// itself, so that loop (the one the player and miravel-xm render at) leaves
// them out.
static_assert(kUnityMasterLevel == 1u << 15);
template <bool atUnity>
[[gnu::always_inline]] inline std::uint32_t convertLanes(const std::int32_t* __restrict accumulators,
                                                         std::uint32_t masterLevel, std::int16_t* __restrict out) {
    for (std::size_t index = 0; index < kSamplesPerBlock; ++index) {
        const std::int32_t a = accumulators[index];
        const auto sign = static_cast<std::uint32_t>(a >> 31);  // all ones when negative
        std::uint32_t magnitude = (static_cast<std::uint32_t>(a) ^ sign) - sign;
        magnitude = magnitude < kLargestMagnitude ? magnitude : kLargestMagnitude;
        std::uint32_t m = (magnitude + kAccumulatorsPerSample / 2) / kAccumulatorsPerSample;
        if constexpr (!atUnity) m = (m * masterLevel) >> 15;
        out[index] = static_cast<std::int16_t>((m ^ sign) - sign);
    }
    // Up to unity the scaled magnitudes stay within 32,767, so each is the absolute output value.
    std::uint32_t leftSum = 0;
    std::uint32_t rightSum = 0;
    for (std::size_t frame = 0; frame < kFramesPerBlock; ++frame) {
        leftSum += static_cast<std::uint32_t>(std::abs(out[2 * frame]));
        rightSum += static_cast<std::uint32_t>(std::abs(out[2 * frame + 1]));
    }
    return levelsWord(leftSum, rightSum);
}

std::uint32_t convertPortable(const std::int32_t* accumulators, std::uint32_t masterLevel, std::int16_t* out) {
    if (masterLevel == kUnityMasterLevel) return convertLanes<true>(accumulators, masterLevel, out);
    return convertLanes<false>(accumulators, masterLevel, out);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] std::uint32_t convertAvx2(const std::int32_t* accumulators, std::uint32_t masterLevel,
                                                  std::int16_t* out) {
    if (masterLevel == kUnityMasterLevel) return convertLanes<true>(accumulators, masterLevel, out);
    return convertLanes<false>(accumulators, masterLevel, out);
}
#endif

// Master levels above unity, which the player never uses: the scaled sample
// needs 64 bits and may leave the 16-bit range, where it is cut to its low 16 bits.
std::uint32_t convertAnyLevel(const std::int32_t* accumulators, std::uint32_t masterLevel, std::int16_t* out) {
    std::uint32_t sums[2] = {0, 0};
    for (std::size_t index = 0; index < kSamplesPerBlock; ++index) {
        const std::int32_t a = accumulators[index];
        const std::uint32_t magnitude = a < 0 ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
        std::uint32_t m = magnitude < kLargestMagnitude
                              ? (magnitude + kAccumulatorsPerSample / 2) / kAccumulatorsPerSample
                              : kLargestSample;
        m = static_cast<std::uint32_t>((std::uint64_t{m} * masterLevel) >> 15);
        out[index] = static_cast<std::int16_t>(a < 0 ? -static_cast<std::int32_t>(m) : static_cast<std::int32_t>(m));
        sums[index & 1] += m;
    }
    return levelsWord(sums[0], sums[1]);
}

}  // namespace

std::uint32_t convertBlock(const std::int32_t* accumulators, std::uint32_t masterLevel, std::int16_t* out) {
    if (masterLevel > kUnityMasterLevel) return convertAnyLevel(accumulators, masterLevel, out);
#if defined(__x86_64__) || defined(__i386__)
    if (renderPath() == RenderPath::avx2) return convertAvx2(accumulators, masterLevel, out);
#endif
    return convertPortable(accumulators, masterLevel, out);
}

}  // namespace miravel::music
