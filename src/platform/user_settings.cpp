/*
 * Reads one text setting from the user's native settings store, under the program's organization
 * and application names.
 */
#include <QSettings>

#include "platform/settings.h"

namespace miravel::platform {

std::optional<std::string> UserSettings::text(const std::string& key) const {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kSettingsOrganization),
                             QString::fromLatin1(kSettingsApplication));
    const QVariant value = settings.value(QString::fromStdString(key));
    // A missing key, or a value stored with any other type such as a number, gives nullopt instead
    // of a converted text.
    if (!value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString().toStdString();
}

}  // namespace miravel::platform
