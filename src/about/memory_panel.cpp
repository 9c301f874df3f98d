/*
 * Turns one memory reading into the panel's four lines: total memory, free share, available memory
 * and uptime in minutes. Each byte count is split into 32-bit halves, rebuilt as a double by
 * joinHalves and clamped back to an integer by wholeBytes. It is then written with the first
 * kSizeUnits row whose bound it falls below. All rounding is exact integer rounding through
 * roundedQuotient on WideCount, half to even.
 */
#include "about/memory_panel.h"

#include <array>
#include <limits>

#include "resources/texts.h"

namespace miravel::about {
namespace {

// One unit row: a count under below is divided by divisor, rounded to decimals places and given
// suffix; rows are tried in order.
struct SizeUnit {
    std::uint64_t below;  // the row applies to counts under this bound
    std::uint64_t divisor;
    int decimals;
    std::string_view suffix;
};

constexpr std::uint64_t kKiB = 1024;
constexpr const char* kLineBreak = "\r\n";
// clang-format off
constexpr std::array<SizeUnit, 4> kSizeUnits{{
    {kKiB * kKiB, kKiB, 1, " KB"},
    {kKiB * kKiB * kKiB, kKiB * kKiB, 2, " MB"},
    {kKiB * kKiB * kKiB * kKiB, kKiB * kKiB * kKiB, 2, " GB"},
    {std::numeric_limits<std::uint64_t>::max(), kKiB * kKiB * kKiB * kKiB, 2, " TB"},
}};
// clang-format on

constexpr std::uint64_t kMillisecondsPerHundredthMinute = 600;

// The clamp comes first because converting a double at or above 2^64 to uint64_t is undefined;
// below that the value is truncated toward zero.
std::uint64_t wholeBytes(double count) {
    // joinHalves can give 2^64 itself, one past the largest count.
    if (count >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(count);
}

std::uint32_t lowHalf(std::uint64_t value) { return static_cast<std::uint32_t>(value); }
std::uint32_t highHalf(std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); }

// The halves go over as signed values and joinHalves adds 2^32 back to any negative one; counts
// above 2^53 come back rounded by the double, which is how 2^64 can appear.
double combined(std::uint64_t value) {
    return joinHalves(static_cast<std::int32_t>(lowHalf(value)), static_cast<std::int32_t>(highHalf(value)));
}

}  // namespace

double joinHalves(std::int32_t low, std::int32_t high) {
    constexpr double kTwoTo32 = 4294967296.0;
    double lowValue = low;
    double highValue = high;
    if (lowValue < 0) lowValue += kTwoTo32;
    if (highValue < 0) highValue += kTwoTo32;
    return highValue * kTwoTo32 + lowValue;
}

std::string byteCountText(std::uint64_t bytes, const NumberSeparators& separators) {
    if (bytes < kKiB) return std::to_string(bytes) + " bytes";
    // Example: 1536 bytes meet the KB row, scale 10, roundedQuotient(15360, 1024) = 15, and
    // shortestDecimal gives "1.5 KB".
    for (const SizeUnit& unit : kSizeUnits) {
        // The last row's bound is the largest count, which bytes < below alone would miss, so
        // reaching that bound also selects the row.
        if (bytes < unit.below || unit.below == std::numeric_limits<std::uint64_t>::max()) {
            WideCount scale = 1;
            for (int i = 0; i < unit.decimals; ++i) scale *= 10;
            const WideCount scaled = roundedQuotient(WideCount{bytes} * scale, unit.divisor);
            return shortestDecimal(scaled, unit.decimals, separators.decimal) + std::string(unit.suffix);
        }
    }
    return {};
}

std::string minutesText(std::uint64_t milliseconds, const NumberSeparators& separators) {
    // 90000 ms give 150 hundredths, so "1.50"; 30000 ms give 50, whole 0, and the text starts at
    // the separator: ".50".
    const WideCount hundredths = roundedQuotient(milliseconds, kMillisecondsPerHundredthMinute);
    const WideCount whole = hundredths / 100;
    const auto fraction = static_cast<int>(hundredths % 100);
    std::string text = whole == 0 ? std::string() : groupThousands(decimalDigits(whole), separators.thousands);
    text += separators.decimal;
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

std::string freeShareText(std::uint64_t freeBytes, std::uint64_t totalBytes) {
    if (totalBytes == 0) return {};
    // 3 GiB free of 8 GiB is 37.5, a tie, so the even rule gives 38.
    return decimalDigits(roundedQuotient(WideCount{freeBytes} * 100, totalBytes)) + "% ";
}

std::string memoryPanelText(const MemoryReading& reading, const NumberSeparators& separators) {
    // The memory record holds each count as two 32-bit halves, low half first.
    const std::uint64_t total = wholeBytes(combined(reading.totalPhysical));
    const std::uint64_t available = wholeBytes(combined(reading.availablePhysical));
    namespace shown = texts::memory_panel;
    std::string text = shown::kTotalMemory + byteCountText(total, separators);
    text += kLineBreak;
    text += shown::kFreeShare + freeShareText(available, total);
    text += kLineBreak;
    text += shown::kAvailableMemory + byteCountText(available, separators);
    text += kLineBreak;
    text += shown::kUptime + minutesText(reading.ticks, separators) + shown::kMinutes;
    return text;
}

}  // namespace miravel::about
