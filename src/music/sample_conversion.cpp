#include "music/sample_conversion.h"

#include <cstddef>
#include <cstdlib>

#include "music/render_path.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// The rounding |a| / 8,160 half up is one division of |a| + 4,080; every step
// is a plain lane-wise operation, so the compiler turns the portable loops into
// vector code for the baseline processor. Processors with AVX2 take their own
// loop, chosen at run time.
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
// The same rounding in eight lanes without a division: 8,160 is 32 × 255, so
// the quotient is ((magnitude + 4,080) ÷ 32 rounded down) ÷ 255 rounded down.
// That dividend stays below 2^23, which a float holds exactly, and its
// product with the float nearest 1/255, cut to a whole number, is the
// quotient for every dividend up to the largest magnitude's (checked for
// each one when this was written; the tests keep every rounding edge).
constexpr float kOneIn255 = 1.0F / 255.0F;

template <bool atUnity>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i magnitudesOf(__m256i accumulators, __m256i level) {
    const __m256i magnitude =
        _mm256_min_epu32(_mm256_abs_epi32(accumulators), _mm256_set1_epi32(static_cast<int>(kLargestMagnitude)));
    const __m256i thirtySeconds = _mm256_srli_epi32(
        _mm256_add_epi32(magnitude, _mm256_set1_epi32(static_cast<int>(kAccumulatorsPerSample / 2))), 5);
    __m256i m = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(thirtySeconds), _mm256_set1_ps(kOneIn255)));
    if constexpr (!atUnity) m = _mm256_srli_epi32(_mm256_mullo_epi32(m, level), 15);
    return m;
}

template <bool atUnity>
[[gnu::target("avx2")]] std::uint32_t convertAvx2Lanes(const std::int32_t* accumulators, std::uint32_t masterLevel,
                                                       std::int16_t* out) {
    const __m256i level = _mm256_set1_epi32(static_cast<int>(masterLevel));
    // Left magnitudes gather in the even lanes, right in the odd.
    __m256i sums = _mm256_setzero_si256();
    for (std::size_t index = 0; index < kSamplesPerBlock; index += 16) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(accumulators + index));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(accumulators + index + 8));
        const __m256i m0 = magnitudesOf<atUnity>(a0, level);
        const __m256i m1 = magnitudesOf<atUnity>(a1, level);
        sums = _mm256_add_epi32(sums, _mm256_add_epi32(m0, m1));
        // Up to unity the magnitudes stay within 32,767, so packing never saturates.
        const __m256i packed = _mm256_packs_epi32(_mm256_sign_epi32(m0, a0), _mm256_sign_epi32(m1, a1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + index), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
    return levelsWord(lanes[0] + lanes[2] + lanes[4] + lanes[6], lanes[1] + lanes[3] + lanes[5] + lanes[7]);
}

std::uint32_t convertAvx2(const std::int32_t* accumulators, std::uint32_t masterLevel, std::int16_t* out) {
    if (masterLevel == kUnityMasterLevel) return convertAvx2Lanes<true>(accumulators, masterLevel, out);
    return convertAvx2Lanes<false>(accumulators, masterLevel, out);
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
