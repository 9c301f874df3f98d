/*
 * Posts a Backspace press and then its release to the focused widget's event queue, each carrying
 * the backspace character as its text, so they arrive after the current handler returns.
 */
#include "platform/keystroke_sender.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace miravel::platform {

void sendBackspaceKeystroke() {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    const QString backspace(QChar(0x08));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, backspace));
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier, backspace));
}

}  // namespace miravel::platform
