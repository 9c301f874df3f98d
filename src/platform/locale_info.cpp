#include "platform/locale_info.h"

#include <QLocale>

namespace miravel::platform {

std::string localeInfo(std::int32_t type) {
    const QLocale locale = QLocale::system();
    // The C locale names no country and no language of its own.
    if (locale.language() == QLocale::C) return {};
    switch (type) {
    case kLocaleNativeCountryName: return locale.nativeTerritoryName().toStdString();
    case kLocaleNativeLanguageName: return locale.nativeLanguageName().toStdString();
    default: return {};
    }
}

std::string userDecimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }
std::string userThousandsSeparator() { return QLocale::system().groupSeparator().toStdString(); }

}  // namespace miravel::platform
