#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The windows' pictures, held in the Qt resource file src/resources/pictures.qrc
// under ":/pictures/".
namespace miravel::platform {

// Makes the pictures available; safe to call any number of times. The
// functions below call it themselves.
void registerPictures();

// A picture drawn at one device pixel to a logical pixel and, beside it as
// "NAME@2x.EXT", at two. Qt picks the one that fits a device pixel ratio;
// at ratio 1 it is always the unscaled 1x picture.
class Picture {
public:
    Picture() = default;
    explicit Picture(const QString& path);

    bool isNull() const { return size_.isEmpty(); }
    // In logical pixels: the size of the 1x picture.
    QSize size() const { return size_; }
    QPixmap pixmap(qreal devicePixelRatio) const;
    const QIcon& icon() const { return icon_; }

    bool operator==(const Picture& other) const { return icon_.cacheKey() == other.icon_.cacheKey(); }

private:
    QIcon icon_;
    QSize size_;
};

// The picture of that name under ":/pictures/" (for example "splash.gif"),
// null when missing.
Picture picture(const QString& name);

// The program's icon in every size it is drawn in ("miravel-N.png").
QIcon programIcon();

}  // namespace miravel::platform
