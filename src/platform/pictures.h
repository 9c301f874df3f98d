#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The windows' pictures, held in the Qt resource file src/resources/pictures.qrc
// under ":/pictures/".
namespace miravel::platform {

// Makes the pictures available; safe to call any number of times. The
// functions below call it themselves.
void registerPictures();

// The picture of that name (for example "splash.gif"), null when missing.
QPixmap picture(const QString& name);

// The program's icon in every size it is drawn in ("miravel-N.png").
QIcon programIcon();

}  // namespace miravel::platform
