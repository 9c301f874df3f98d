/*
 * Checks the address model from the whole text down to its pieces. calculate turns an address into
 * one of four outcomes: the find command for empty text, a Rejection carrying a message, a
 * CalculationError, or a Conversion holding decimal, hexadecimal and link texts. The lower tests
 * cover what calculate builds on: splitting at dots, judging one part, hex pairs, the leading and
 * strict number readings, character counting and plain number text. Expected values are written
 * out in full, so any change in wording or format shows up as a failure.
 */
#include "calculator/address_model.h"

#include <cmath>
#include <expected>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace miravel::calculator {
namespace {

// Built from the error alone, so it compares equal to any std::expected whose error is
// TypeMismatch, whatever its value type.
const std::unexpected kTypeError(CalculationError::TypeMismatch);

struct OutcomeRow {
    std::string address;
    CalculateOutcome outcome;
};

// Renders an outcome for failure messages, testing error, find command and rejection in turn;
// anything else must be a Conversion.
std::string describe(const CalculateOutcome& outcome) {
    if (!outcome) return "error " + std::to_string(static_cast<int>(outcome.error()));
    if (std::holds_alternative<RunFindCommand>(*outcome)) return "find command";
    if (const auto* rejection = std::get_if<Rejection>(&*outcome)) return "rejection: " + rejection->message;
    const auto& conversion = std::get<Conversion>(*outcome);
    return conversion.decimal + " " + conversion.hexadecimal + " " + conversion.link;
}

TEST(Calculate, EveryOutcomeOfTheAddressText) {
    const std::vector<OutcomeRow> rows = {
        {"", RunFindCommand{}},
        {"1.2", Rejection{kTooFewParts}},
        {"1.2.3", Rejection{kTooFewParts}},
        {"1", Rejection{kTooFewParts}},
        {"1..2.3", Rejection{kEmptyPart}},
        {"1.2.3.", Rejection{kEmptyPart}},
        {".1.2.3", Rejection{kEmptyPart}},
        {"...", Rejection{kEmptyPart}},
        {"256.1.1.1", Rejection{kBadValue}},
        {"300..1.1", Rejection{kBadValue}},
        {"1..300.1", Rejection{kEmptyPart}},
        {"1.2.3.0001", Rejection{kBadValue}},
        {"1.2.3.4a", kTypeError},
        {"1.2.3.-1", Rejection{kBadValue}},
        {"999x.1.1.1", kTypeError},  // the strict reading runs even past 255
        {"255.1.1.1", Conversion{"4278255873", "FF010101", "http://0xFF.0x01.0x01.0x01"}},
        {"192.168.1.1", Conversion{"3232235777", "C0A80101", "http://0xC0.0xA8.0x01.0x01"}},
        {"10.0.0.255", Conversion{"167772415", "0A0000FF", "http://0x0A.0x00.0x00.0xFF"}},
        {"0.0.0.0", Conversion{"0", "00000000", "http://0x00.0x00.0x00.0x00"}},
        {"255.255.255.255", Conversion{"4294967295", "FFFFFFFF", "http://0xFF.0xFF.0xFF.0xFF"}},
        {"010.001.000.007", Conversion{"167837703", "0A010007", "http://0x0A.0x01.0x00.0x07"}},
        {"1.2.3.4.5", Conversion{"16909065", "0102030405", "http://0x01.0x02.0x03.0x04.0x05"}},
        {" 1.+2.3.4 ", Conversion{"16909060", "01020304", "http://0x01.0x02.0x03.0x04"}},
    };
    for (const OutcomeRow& row : rows) {
        EXPECT_EQ(calculate(row.address), row.outcome)
            << "address \"" << row.address << "\" gave " << describe(calculate(row.address));
    }
}

TEST(SplitAddress, EveryDotSplitsAndTheEmptyTextHasNoPart) {
    // Empty text gives no parts, yet any text with n dots gives n + 1 parts, empty ones included.
    EXPECT_TRUE(splitAddress("").empty());
    EXPECT_EQ(splitAddress("."), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(splitAddress("1..2"), (std::vector<std::string>{"1", "", "2"}));
    EXPECT_EQ(splitAddress("192.168.1.1"), (std::vector<std::string>{"192", "168", "1", "1"}));
    EXPECT_EQ(splitAddress("1.2.3.4.5.6").size(), 6u);
}

TEST(PartCheck, BoundsOfValueSignAndLength) {
    struct Row {
        std::string part;
        std::expected<bool, CalculationError> check;
    };
    // A part passes when its strict value lies in 0..255 and it has at most three characters:
    // "0000" and "  5 " fail on length alone, while "-0" passes with the value zero.
    const std::vector<Row> rows = {
        {"0", true},         {"255", true},     {"256", false},     {"000", true},        {"0000", false},
        {"007", true},       {"-1", false},     {"-0", true},       {"+5", true},         {" 5", true},
        {"  5 ", false},     {"x", kTypeError}, {"1a", kTypeError}, {"999x", kTypeError}, {"1e2", kTypeError},
        {"0x1", kTypeError}, {"", kTypeError},  {"ñ", kTypeError},
    };
    for (const Row& row : rows) EXPECT_EQ(partCheck(row.part), row.check) << "part \"" << row.part << "\"";
}

TEST(HexPair, TwoUpperCaseDigitsForEveryPartValue) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"0", "00"}, {"1", "01"}, {"10", "0A"}, {"168", "A8"}, {"255", "FF"}, {"007", "07"}, {"4096", "1000"},
    };
    for (const auto& [part, pair] : rows) EXPECT_EQ(hexPair(part), pair);
    EXPECT_EQ(hexPair("a"), kTypeError);
    // A negative value prints as its 32-bit two's complement, and values wider than two digits are
    // not cut, as "4096" giving "1000" shows.
    EXPECT_EQ(hexPair("-1"), "FFFFFFFF");
    EXPECT_EQ(hexPair("99999999999"), std::unexpected(CalculationError::Overflow));
}

// The readings of text beyond plain digits; see address_readings.h for the rule.
TEST(Readings, LeadingNumberAndStrictValueShareOneGrammar) {
    struct Row {
        std::string text;
        double leading;
        std::optional<double> strict;
    };
    // leadingNumberValue reads the digits after leading whitespace and an optional sign and stops
    // at the first other character, giving 0 when none are found; strictValue also allows trailing
    // whitespace but fails on anything else, so "1e2" reads 1 and nullopt.
    const std::vector<Row> rows = {
        {"123", 123, 123},
        {"007", 7, 7},
        {"  42", 42, 42},
        {"42 \t", 42, 42},
        {"\t-3", -3, -3},
        {"+8", 8, 8},
        {"12abc", 12, std::nullopt},
        {"1 2", 1, std::nullopt},
        {"1e2", 1, std::nullopt},
        {"1,5", 1, std::nullopt},
        {"0x1F", 0, std::nullopt},
        {"- 1", 0, std::nullopt},
        {"abc", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"   ", 0, std::nullopt},
        {"+", 0, std::nullopt},
        {"\xd9\xa3", 0, std::nullopt},  // a non-ASCII digit
    };
    for (const Row& row : rows) {
        EXPECT_EQ(leadingNumberValue(row.text), row.leading) << "\"" << row.text << "\"";
        EXPECT_EQ(strictValue(row.text), row.strict) << "\"" << row.text << "\"";
    }
}

TEST(Readings, HugeDigitStringsReadAsInfinityOrTheirValue) {
    // Four hundred nines lie beyond the range of a double, so they read as infinity, and partCheck
    // then fails them on their value.
    const std::string digits(400, '9');
    EXPECT_EQ(leadingNumberValue(digits), std::numeric_limits<double>::infinity());
    EXPECT_EQ(strictValue("-" + digits), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(leadingNumberValue("4294967295"), 4294967295.0);
    EXPECT_EQ(strictValue(std::string(300, '0') + "17"), 17.0);
    EXPECT_EQ(partCheck(digits), false);
}

TEST(Readings, LengthCountsCharactersNotBytes) {
    EXPECT_EQ(characterCount("255"), 3u);
    EXPECT_EQ(characterCount("ñ1"), 2u);
    EXPECT_EQ(characterCount(""), 0u);
}

TEST(NumberText, PlainDigitsWithoutGroupingOrExponent) {
    EXPECT_EQ(numberText(0), "0");
    // Negative zero prints without its sign, and 1e20 prints as every one of its digits.
    EXPECT_EQ(numberText(-0.0), "0");
    EXPECT_EQ(numberText(4294967295.0), "4294967295");
    EXPECT_EQ(numberText(1e20), "100000000000000000000");
}

}  // namespace
}  // namespace miravel::calculator
