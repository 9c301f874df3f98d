/*
 * Tells assistive technology a message through a hidden one-pixel child widget that each window
 * gets once and that reports itself as a notification. announce finds or creates that child,
 * renames it with the message and shows it again, so the appearance is what gets reported. On
 * first use, announce installs an accessibility factory that gives the child its Notification
 * role. On Qt 6.8 and later, an announcement event carries the same message as well.
 * announceValues builds the message from the controls' accessible names and values.
 */
#include "platform/announcement.h"

#include <QAccessibleWidget>
#include <QStringList>
#include <QWidget>

#include "resources/texts.h"

namespace miravel::platform {
namespace {

// announce reuses the first direct child of this class, so repeated calls on one window share one
// announcer.
class Announcer final : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* window) : QWidget(window) {
        setObjectName(QString::fromLatin1(kAnnouncerName));
        // It takes no clicks and no focus, so it never gets in the user's way while shown.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        hide();
    }

    void say(const QString& message) {
        // Hiding before renaming makes each show a fresh appearance, even when the same message
        // comes twice.
        hide();
        setAccessibleName(message);
        show();
    }
};

// Returning null for every other class lets Qt build their accessible objects as usual.
QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String(Announcer::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    }
    return nullptr;
}

}  // namespace

void announce(QWidget* window, const QString& message) {
    // The static's initialiser runs once, so the factory is installed only on the first
    // announcement.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleFor), true);
    (void)factoryInstalled;
    auto* announcer = window->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly);
    if (!announcer) announcer = new Announcer(window);
    announcer->say(message);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(window, message);
    QAccessible::updateAccessibility(&event);
#endif
}

void announceValues(QWidget* window, std::initializer_list<QWidget*> controls) {
    QStringList values;
    for (QWidget* control : controls) {
        const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        // Controls without an accessible object add nothing to the message.
        if (!accessible) continue;
        const QString name = accessible->text(QAccessible::Name);
        const QString value = accessible->text(QAccessible::Value);
        // A control named "IP DEC" holding "3232235777" gives "IP DEC: 3232235777"; one with an
        // empty name gives just its value.
        values.append(name.isEmpty() ? value : name + QString::fromUtf8(texts::announcement::kResultSeparator) + value);
    }
    announce(window, values.join(QString::fromUtf8(texts::announcement::kResultsSeparator)));
}

}  // namespace miravel::platform

#include "announcement.moc"
