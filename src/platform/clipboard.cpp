/*
 * Reads and writes the application clipboard as UTF-8 std::string text; writing clears the
 * previous contents first.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace miravel::platform {

void replaceClipboardText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

std::string clipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

}  // namespace miravel::platform
