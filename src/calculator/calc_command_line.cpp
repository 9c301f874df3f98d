#include "calculator/calc_command_line.h"

#include <ostream>
#include <variant>

#include "calculator/address_model.h"

namespace miravel::calculator {

int runCalcCommand(std::string_view address, std::ostream& out, std::ostream& err) {
    const CalculateOutcome outcome = calculate(address);
    if (std::holds_alternative<RunFindCommand>(outcome)) {
        err << "No se indicó ninguna IP; la búsqueda de la IP pública solo está en la ventana.\n";
        return kCalcExitRejected;
    }
    if (const auto* rejection = std::get_if<Rejection>(&outcome)) {
        err << rejection->message << '\n';
        return kCalcExitRejected;
    }
    if (const auto* error = std::get_if<TrappedError>(&outcome)) {
        err << "Error # " << error->number << '\n' << "Descripción: " << error->description << '\n';
        return kCalcExitError;
    }
    const auto& conversion = std::get<Conversion>(outcome);
    out << conversion.decimal << '\n' << conversion.hexadecimal << '\n' << conversion.link << '\n';
    return kCalcExitConverted;
}

}  // namespace miravel::calculator
