/*
 * The target is parsed as a URL in tolerant mode, the same way for the check and for the opening.
 * Only http, https and mailto URLs reach the desktop.
 */
#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace miravel::platform {
namespace {

QUrl urlOf(const std::string& target) { return {QString::fromStdString(target), QUrl::TolerantMode}; }

}  // namespace

void DesktopShellOpener::open(const std::string& target) { QDesktopServices::openUrl(urlOf(target)); }

bool isOpenableTarget(const std::string& target) {
    const QUrl url = urlOf(target);
    // A target that does not parse is refused before its scheme is read.
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

void shellOpen(ShellOpener& opener, const std::string& target) {
    if (isOpenableTarget(target)) opener.open(target);
}

}  // namespace miravel::platform
