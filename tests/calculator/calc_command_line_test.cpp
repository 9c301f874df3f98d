/*
 * Checks runCalcCommand, which prints the outcome of one address to the given streams and returns
 * an exit code: 0 with the three conversion lines on standard output, 2 for a rejection or for
 * empty text, and 3 for an error, which takes two lines on standard error.
 */
#include "calculator/calc_command_line.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace miravel::calculator {
namespace {

struct CalcRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Captures both streams in memory so that each test can compare them as whole strings.
CalcRun run(std::string_view address) {
    std::ostringstream out, err;
    const int exitCode = runCalcCommand(address, out, err);
    return {exitCode, out.str(), err.str()};
}

TEST(CalcCommandLine, PrintsTheThreeConversionLines) {
    const CalcRun result = run("192.168.1.1");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "3232235777\nC0A80101\nhttp://0xC0.0xA8.0x01.0x01\n");
    EXPECT_EQ(result.err, "");
}

TEST(CalcCommandLine, RejectionsAndErrorsGoToStandardError) {
    const CalcRun rejected = run("1.2");
    EXPECT_EQ(rejected.exitCode, 2);
    EXPECT_EQ(rejected.err, "La IP está mal digitada.\n");
    EXPECT_EQ(rejected.out, "");

    const CalcRun error = run("1.2.3.4a");
    EXPECT_EQ(error.exitCode, 3);
    EXPECT_EQ(error.err, "Error # 13\nDescripción: No coinciden los tipos\n");

    EXPECT_EQ(run("").exitCode, 2);
}

TEST(CalcCommandLine, AnyBytesEndInAnAnswer) {
    const std::string binary("\x00\xff.\x01\x80.\n.\x7f", 10);
    EXPECT_EQ(run(binary).exitCode, 3);
    // A megabyte of dots splits into empty parts and ends as a rejection.
    EXPECT_EQ(run(std::string(1 << 20, '.')).exitCode, 2);
    std::string manyParts;
    for (int index = 0; index < 100000; ++index) manyParts += "255.";
    manyParts += "255";
    const CalcRun huge = run(manyParts);
    EXPECT_EQ(huge.exitCode, 0);
    // 255 at the three weighted parts, then 99998 parts of weight 1.
    EXPECT_EQ(huge.out.substr(0, huge.out.find('\n')), "4320466530");
}

}  // namespace
}  // namespace miravel::calculator
