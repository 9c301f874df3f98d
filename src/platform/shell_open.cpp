#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace miravel::platform {
namespace {

QUrl urlOf(const std::string& target) { return QUrl(QString::fromStdString(target), QUrl::TolerantMode); }

class DesktopShellOpener final : public ShellOpener {
public:
    void open(const std::string& target) override { QDesktopServices::openUrl(urlOf(target)); }
};

DesktopShellOpener realOpener;
ShellOpener* current = nullptr;

}  // namespace

ShellOpener& shellOpener() { return current ? *current : realOpener; }

ShellOpener* replaceShellOpener(ShellOpener* replacement) {
    ShellOpener* previous = current;
    current = replacement;
    return previous;
}

bool isOpenableTarget(const std::string& target) {
    const QUrl url = urlOf(target);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

void shellOpen(const std::string& target) {
    if (isOpenableTarget(target)) shellOpener().open(target);
}

}  // namespace miravel::platform
