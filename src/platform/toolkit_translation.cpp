/*
 * Installs Qt's own Spanish translation from Qt's translations folder. The application owns the
 * translator, and a translator that fails to load is deleted at once.
 */
#include "platform/toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace miravel::platform {

bool loadSpanishToolkitTexts() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace miravel::platform
