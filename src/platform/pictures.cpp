#include "platform/pictures.h"

#include <QFileInfo>
#include <QImageReader>

// The resource file lives in a static library: naming its initialiser keeps
// the linker from dropping it. Must be called from the global namespace.
static void registerPictureResource() { Q_INIT_RESOURCE(pictures); }

namespace miravel::platform {

void registerPictures() {
    static const bool registered = (registerPictureResource(), true);
    (void)registered;
}

Picture::Picture(const QString& path) {
    const QSize size = QImageReader(path).size();
    if (!size.isValid()) return;
    size_ = size;
    icon_.addFile(path, size_);
    const QFileInfo file(path);
    const QString doubled =
        file.path() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral("@2x.") + file.suffix();
    if (QFileInfo::exists(doubled)) icon_.addFile(doubled, size_ * 2);
}

QPixmap Picture::pixmap(qreal devicePixelRatio) const { return icon_.pixmap(size_, devicePixelRatio); }

Picture picture(const QString& name) {
    registerPictures();
    return Picture(QStringLiteral(":/pictures/") + name);
}

QIcon programIcon() {
    registerPictures();
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/pictures/miravel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace miravel::platform
