#pragma once

#include <QColor>
#include <QWidget>

#include "platform/pictures.h"

// A box that shows a picture at its natural size from its top left corner,
// drawn at the device pixel ratio of whatever it is drawn on, so a high-dpi
// screen gets the 2x picture and the colour key's own drawing the 1x one.
// A see-through box shows the colour key's colour around and through its
// picture (see paintSeeThrough).
namespace miravel::platform {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent);

    void setPicture(const Picture& picture);
    const Picture& picture() const { return picture_; }
    // `hidden`: what the see-through parts show where the key does not cut
    // them exactly (drawn at other ratios than 1).
    void setSeeThrough(const QColor& hidden);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
    QColor seeThroughHidden_;
};

}  // namespace miravel::platform
