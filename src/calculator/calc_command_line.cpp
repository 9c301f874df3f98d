/*
 * Runs the calculate command on an address from the command line and turns its outcome into output
 * lines and an exit code. Only a conversion is written to out; the find request, rejections and
 * errors go to err.
 */
#include "calculator/calc_command_line.h"

#include <ostream>
#include <variant>

#include "calculator/address_model.h"
#include "calculator/calculation_error_box.h"
#include "resources/texts.h"

namespace miravel::calculator {

int runCalcCommand(std::string_view address, std::ostream& out, std::ostream& err) {
    const CalculateOutcome outcome = calculate(address);
    if (!outcome) {
        const ErrorPair error = errorPairOf(outcome.error());
        err << texts::message_box::kErrorTitle << error.number << '\n'
            << texts::message_box::kErrorDescription << error.description << '\n';
        return kCalcExitError;
    }
    if (std::holds_alternative<RunFindCommand>(*outcome)) {
        err << texts::command_line::kCalcWithoutAddress;
        return kCalcExitRejected;
    }
    if (const auto* rejection = std::get_if<Rejection>(&*outcome)) {
        err << rejection->message << '\n';
        return kCalcExitRejected;
    }
    const auto& conversion = std::get<Conversion>(*outcome);
    out << conversion.decimal << '\n' << conversion.hexadecimal << '\n' << conversion.link << '\n';
    return kCalcExitConverted;
}

}  // namespace miravel::calculator
