/*
 * Turns a Qt key press into the character code a KeyPress handler expects, or into nothing for
 * keys that type no character.
 */
#include "platform/key_codes.h"

#include <QKeyEvent>

namespace miravel::platform {

std::optional<int> characterCode(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: break;
    }
    if (event->modifiers() & Qt::AltModifier) return std::nullopt;
    // Ctrl with a letter gives the control codes. Ctrl+C gives Key_C − Key_A + 1 = 3.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        return event->key() - Qt::Key_A + 1;
    }
    // Qt numbers the keys that type nothing from Key_Escape upwards.
    if (event->key() >= Qt::Key_Escape || event->text().isEmpty()) return std::nullopt;
    return event->text().at(0).unicode();
}

}  // namespace miravel::platform
