#include "platform/pictures.h"

// The resource file lives in a static library: naming its initialiser keeps
// the linker from dropping it. Must be called from the global namespace.
static void registerPictureResource() { Q_INIT_RESOURCE(pictures); }

namespace miravel::platform {

void registerPictures() {
    static const bool registered = (registerPictureResource(), true);
    (void)registered;
}

QPixmap picture(const QString& name) {
    registerPictures();
    return QPixmap(QStringLiteral(":/pictures/") + name);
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
