/*
 * Builds a message box parented to the owner, with CR LF turned into plain line breaks, a 32-pixel
 * icon and one OK button, then shows it without waiting.
 */
#include "platform/system_about_box.h"

#include <QMessageBox>

#include "platform/window_modality.h"

namespace miravel::platform {
namespace {

constexpr int kIconPixels = 32;

}  // namespace

void QtSystemAboutBox::show(QWidget* owner, const std::string& title, const std::string& text, const QIcon& icon) {
    auto* box = new QMessageBox(owner);
    box->setWindowFlag(Qt::Dialog);
    box->setWindowTitle(QString::fromStdString(title));
    box->setText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box->setIconPixmap(icon.pixmap(kIconPixels, kIconPixels));
    box->setStandardButtons(QMessageBox::Ok);
    // The box deletes itself once it is finished.
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    showOverOwner(box);
}

}  // namespace miravel::platform
