/*
 * Shows Qt message boxes without waiting. Each box is built on the heap over the active window and
 * shown through showOverOwner. When it finishes, the box removes itself and then runs the caller's
 * continuation. showErrorPair builds the error texts and passes them through whichever
 * MessageBoxes it is handed.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/window_modality.h"
#include "resources/texts.h"

namespace miravel::platform {
namespace {

QMessageBox::Icon iconOf(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtMessageBoxes::show(const std::string& text, MessageStyle style, const std::string& title, AfterBox closed) {
    auto* box = new QMessageBox(QApplication::activeWindow());
    box->setObjectName(QStringLiteral("messageBox"));
    box->setWindowFlag(Qt::Dialog);
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(text));
    box->setWindowTitle(QString::fromStdString(title));
    box->setStandardButtons(QMessageBox::Ok);
    box->setIcon(iconOf(style.icon));
    if (style.layout == MessageLayout::RightToLeft) box->setLayoutDirection(Qt::RightToLeft);
    // The box is deleted later rather than at once, because it is still emitting finished. Moving
    // closed into the lambda keeps the continuation alive until that signal comes.
    QObject::connect(box, &QDialog::finished, box, [box, closed = std::move(closed)] {
        box->deleteLater();
        if (closed) closed();
    });
    showOverOwner(box);
}

void showErrorPair(MessageBoxes& boxes, int number, const std::string& description, AfterBox closed) {
    boxes.show(texts::message_box::kErrorDescription + description, {.icon = MessageIcon::Critical},
               texts::message_box::kErrorTitle + std::to_string(number), std::move(closed));
}

}  // namespace miravel::platform
