/*
 * Gives each calculation error the number and description its box shows. A value outside the enum
 * gives 0 and empty text.
 */
#include "calculator/calculation_error_box.h"

#include "resources/texts.h"

namespace miravel::calculator {

ErrorPair errorPairOf(CalculationError error) {
    switch (error) {
    case CalculationError::Overflow: return {6, texts::main_window::kOverflow};
    case CalculationError::TypeMismatch: return {13, texts::main_window::kTypeMismatch};
    }
    return {};
}

}  // namespace miravel::calculator
