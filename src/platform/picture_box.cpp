/*
 * Each setter stores its value and asks for a repaint. Painting fills the key colour first when
 * one is set, then draws the picture at its logical size.
 */
#include "platform/picture_box.h"

#include <QPainter>

#include "platform/window_services.h"

namespace miravel::platform {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setPicture(const Picture& picture) {
    picture_ = picture;
    update();
}

void PictureBox::setSeeThrough(const QColor& hidden) {
    seeThroughHidden_ = hidden;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (seeThroughHidden_.isValid()) paintSeeThrough(painter, rect(), seeThroughHidden_);
    if (picture_.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is the 1x size, while the pixmap is asked for at the device's ratio, so ratio 2
    // fills that same area with the @2x picture.
    painter.drawPixmap(QRect(QPoint(0, 0), picture_.size()), picture_.pixmap(painter.device()->devicePixelRatioF()));
}

}  // namespace miravel::platform
