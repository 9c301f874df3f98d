/*
 * Asks Qt's system locale for its native names and its number separators, each converted to UTF-8
 * text.
 */
#include "platform/locale_info.h"

#include <QLocale>

namespace miravel::platform {

std::string nativeCountryName() {
    const QLocale locale = QLocale::system();
    return locale.language() == QLocale::C ? std::string() : locale.nativeTerritoryName().toStdString();
}

std::string nativeLanguageName() {
    const QLocale locale = QLocale::system();
    return locale.language() == QLocale::C ? std::string() : locale.nativeLanguageName().toStdString();
}

// Both separators come back as text and are passed on whole, whatever their length.
std::string userDecimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }
std::string userThousandsSeparator() { return QLocale::system().groupSeparator().toStdString(); }

}  // namespace miravel::platform
