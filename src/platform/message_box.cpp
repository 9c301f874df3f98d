#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/window_modality.h"

namespace miravel::platform {
namespace {

QMessageBox::Icon iconOf(unsigned flags) {
    switch (flags & kMessageIconMask) {
    case kMessageCritical: return QMessageBox::Critical;
    case kMessageQuestion: return QMessageBox::Question;
    case kMessageExclamation: return QMessageBox::Warning;
    case kMessageInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

class QtMessageBoxes final : public MessageBoxes {
public:
    void show(const std::string& text, unsigned flags, const std::string& title, AfterBox closed) override {
        auto* box = new QMessageBox(QApplication::activeWindow());
        box->setObjectName(QStringLiteral("messageBox"));
        box->setWindowFlag(Qt::Dialog);
        box->setTextFormat(Qt::PlainText);
        box->setText(QString::fromStdString(text));
        box->setWindowTitle(QString::fromStdString(title));
        box->setStandardButtons(QMessageBox::Ok);
        box->setIcon(iconOf(flags));
        if (flags & kMessageRightToLeft) box->setLayoutDirection(Qt::RightToLeft);
        QObject::connect(box, &QDialog::finished, box, [box, closed = std::move(closed)] {
            box->deleteLater();
            if (closed) closed();
        });
        showOverOwner(box);
    }
};

QtMessageBoxes realBoxes;
MessageBoxes* current = nullptr;

}  // namespace

MessageBoxes& messageBoxes() { return current ? *current : realBoxes; }

MessageBoxes* replaceMessageBoxes(MessageBoxes* replacement) {
    MessageBoxes* previous = current;
    current = replacement;
    return previous;
}

void showErrorPair(int number, const std::string& description, AfterBox closed) {
    messageBoxes().show("Descripción: " + description, kMessageCritical, "Error # " + std::to_string(number),
                        std::move(closed));
}

}  // namespace miravel::platform
