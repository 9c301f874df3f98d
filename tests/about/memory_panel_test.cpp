/*
 * Tests the text of a memory panel and the helpers that build it. byteCountText scales a byte
 * count to bytes, KB, MB, GB or TB. joinHalves rebuilds a 64-bit count from two signed 32-bit
 * halves. freeShareText gives the free share as a whole percent, and minutesText gives the uptime
 * in minutes. memoryPanelText joins four labelled lines from a MemoryReading. Each number helper
 * runs under two separator sets, so both decimal marks and both grouping marks are checked.
 */
#include "about/memory_panel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace miravel::about {
namespace {

// The first string is the decimal mark and the second the thousands mark: kPoint gives "35,791.39"
// and kComma gives "35.791,39".
const NumberSeparators kPoint{".", ","};
const NumberSeparators kComma{",", "."};

// One expected text per separator set, so a single row checks both the decimal mark and its
// absence.
struct SizeRow {
    std::uint64_t bytes;
    std::string withPoint;
    std::string withComma;
};

TEST(byteCountText, EveryRowWithPointAndCommaSeparators) {
    // Units step by 1024 and values show one decimal, with ".0" dropped. For example, 1536 / 1024
    // = 1.5 gives "1.5 KB", and 1024 gives "1 KB". The unit is picked before rounding, so
    // 1'048'575 bytes is 1023.999 KB, rounds to 1024 and stays in KB. UINT64_MAX / 2^40 = 16777216
    // TB, so TB is the largest unit.
    const SizeRow rows[] = {
        {0, "0 bytes", "0 bytes"},
        {1023, "1023 bytes", "1023 bytes"},
        {1024, "1 KB", "1 KB"},
        {1536, "1.5 KB", "1,5 KB"},
        {1'048'575, "1024 KB", "1024 KB"},  // 1023.999 to one decimal
        {1'048'576, "1 MB", "1 MB"},
        {2'097'152, "2 MB", "2 MB"},
        {3'221'225'472, "3 GB", "3 GB"},  // low half above 2^31
        {8'482'152'448, "7.9 GB", "7,9 GB"},
        {17'179'869'184, "16 GB", "16 GB"},
        {1'099'511'627'775, "1024 GB", "1024 GB"},  // just below 1 TiB
        // Ties to the even digit: 1.25 KB is 1280 bytes, 1.75 KB is 1792 bytes.
        {1280, "1.2 KB", "1,2 KB"},
        {1792, "1.8 KB", "1,8 KB"},
        // The TB row beyond the four rows of bytes, KB, MB and GB.
        {1'099'511'627'776, "1 TB", "1 TB"},
        {1'649'267'441'664, "1.5 TB", "1,5 TB"},
        {UINT64_MAX, "16777216 TB", "16777216 TB"},
    };
    for (const SizeRow& row : rows) {
        EXPECT_EQ(byteCountText(row.bytes, kPoint), row.withPoint) << row.bytes;
        EXPECT_EQ(byteCountText(row.bytes, kComma), row.withComma) << row.bytes;
    }
}

// The first argument is the low half and the second the high half, each read as unsigned 32 bits.
// So (5, 1) is 1 × 2^32 + 5 = 4294967301, and -1073741824 as unsigned is 3221225472.
TEST(joinHalves, NegativeHalvesReadAsUnsigned) {
    EXPECT_EQ(joinHalves(0, 0), 0.0);
    EXPECT_EQ(joinHalves(-1073741824, 0), 3221225472.0);
    EXPECT_EQ(joinHalves(-1, -1), 18446744073709551615.0);
    EXPECT_EQ(joinHalves(5, 1), 4294967301.0);
}

// The share is free / total × 100, rounded half to even, followed by one space. For example,
// 8'482'152'448 / 17'179'869'184 is 49.37%, giving "49% ". A zero total gives an empty string
// instead of a division.
TEST(FreeShare, TiesGoToTheEvenPercentAndZeroTotalShowsNone) {
    EXPECT_EQ(freeShareText(89, 200), "44% ");  // 44.5
    EXPECT_EQ(freeShareText(91, 200), "46% ");  // 45.5
    EXPECT_EQ(freeShareText(1, 3), "33% ");
    EXPECT_EQ(freeShareText(2, 3), "67% ");
    EXPECT_EQ(freeShareText(0, 1000), "0% ");
    EXPECT_EQ(freeShareText(1000, 1000), "100% ");
    EXPECT_EQ(freeShareText(8'482'152'448, 17'179'869'184), "49% ");
    EXPECT_EQ(freeShareText(0, 0), "");
    EXPECT_EQ(freeShareText(12345, 0), "");
}

// Milliseconds are divided by 60'000 and shown to two decimals, with a zero whole part left out
// (".50") and thousands grouped. For example, 2'147'483'648 ms is 35791.394 minutes, giving
// "35,791.39".
TEST(Minutes, EdgesWithPointAndCommaSeparators) {
    struct Row {
        std::uint64_t ms;
        std::string withPoint;
        std::string withComma;
    };
    const Row rows[] = {
        {0, ".00", ",00"},
        {30'000, ".50", ",50"},
        {90'000, "1.50", "1,50"},
        {2'147'483'648u, "35,791.39", "35.791,39"},
        {UINT32_MAX, "71,582.79", "71.582,79"},
        // The boot clock goes on past 2^32 ms (49.7 days) without starting again.
        {4'294'967'296u, "71,582.79", "71.582,79"},
        {50ull * 86'400'000, "72,000.00", "72.000,00"},
        {400ull * 86'400'000 + 30'000, "576,000.50", "576.000,50"},
        {59'999'999, "1,000.00", "1.000,00"},  // 999.99998 rounds up into a new group
        {3'000, ".05", ",05"},
        {300, ".00", ",00"},  // 0.005 minutes: a tie, to the even hundredth
        {900, ".02", ",02"},  // 0.015 minutes: a tie, to the even hundredth
    };
    for (const Row& row : rows) {
        EXPECT_EQ(minutesText(row.ms, kPoint), row.withPoint) << row.ms;
        EXPECT_EQ(minutesText(row.ms, kComma), row.withComma) << row.ms;
    }
}

// A MemoryReading holds uptime in milliseconds, total bytes and available bytes, in that order.
// Lines are joined by CRLF, and each label is padded to a colon at the 21st character.
TEST(MemoryPanel, FourLinesWithLabelsAndNoBreakAfterTheLast) {
    const MemoryReading reading{90'000, 17'179'869'184, 8'482'152'448};
    EXPECT_EQ(memoryPanelText(reading, kPoint),
              "Memoria Fis. Total  : 16 GB\r\n"
              "Porc. Memoria Libre : 49% \r\n"
              "Memoria Fis. Disp.  : 7.9 GB\r\n"
              "Tiempo PC Encendida : 1.50 Minutos");
}

// 50 days is 4'320'000'000 ms, above 2^32, so a 32-bit uptime could not give 72,000.00 minutes.
TEST(MemoryPanel, UptimeOfFiftyDaysIsNotCutTo32Bits) {
    const MemoryReading reading{50ull * 86'400'000, 17'179'869'184, 8'482'152'448};
    EXPECT_TRUE(memoryPanelText(reading, kPoint).ends_with("Tiempo PC Encendida : 72,000.00 Minutos"));
}

// With a zero total, the share line keeps its label and trailing space but shows no percent. The
// zero byte counts read "0 bytes".
TEST(MemoryPanel, ZeroTotalKeepsTheShareLabelAlone) {
    const MemoryReading reading{30'000, 0, 0};
    EXPECT_EQ(memoryPanelText(reading, kComma),
              "Memoria Fis. Total  : 0 bytes\r\n"
              "Porc. Memoria Libre : \r\n"
              "Memoria Fis. Disp.  : 0 bytes\r\n"
              "Tiempo PC Encendida : ,50 Minutos");
}

// The bare labels have no blank after the colon. Unlike the panel text, the last line here also
// ends in CRLF.
TEST(MemoryPanel, DesignTextIsTheFourBareLabelsEachEndingALine) {
    EXPECT_EQ(kMemoryPanelDesignText,
              "Memoria Fis. Total  :\r\nPorc. Memoria Libre :\r\nMemoria Fis. Disp.  :\r\nTiempo PC Encendida :\r\n");
}

}  // namespace
}  // namespace miravel::about
