// Feeds any bytes to the address core as address text, as pasting or the find
// command might, and checks the outcome's shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <variant>

#include "calculator/address_input_rules.h"
#include "calculator/address_model.h"
#include "calculator/calc_command_line.h"

using namespace miravel::calculator;

// Each input is taken as address text and run through every entry point: calculate, changeCheck,
// filterAddressKey and the command runner.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CalculateOutcome outcome = calculate(text);
    // Only an outcome that holds a Conversion is checked; an empty outcome or another alternative
    // skips these checks.
    if (const auto* conversion = outcome ? std::get_if<Conversion>(&*outcome) : nullptr) {
        const std::size_t parts = splitAddress(text).size();
        // The address needs at least four parts, and the hexadecimal text has two characters per
        // part, so four parts give eight.
        if (parts < 4 || conversion->hexadecimal.size() != 2 * parts) std::abort();
        if (conversion->link.rfind("http://0x", 0) != 0) std::abort();
        for (const char digit : conversion->decimal) {
            if (digit < '0' || digit > '9') std::abort();
        }
    }
    (void)changeCheck(text);
    (void)filterAddressKey(size > 0 ? data[0] : 0, text);
    // The streams catch the command's output, so nothing reaches the console.
    std::ostringstream out, err;
    const int exitCode = runCalcCommand(text, out, err);
    // Exit codes 0, 2 and 3 are the only accepted ones; any other code aborts, so the fuzzer
    // reports the input.
    if (exitCode != 0 && exitCode != 2 && exitCode != 3) std::abort();
    return 0;
}
