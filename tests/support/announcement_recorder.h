#pragma once

#include <string>

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

#include "platform/announcement.h"

namespace miravel::testing {

// Records what assistive technology is told through announcements, for as
// long as it lives: the message each time a window's status object appears
// (Qt turns that appearance into the accessibility event; the offscreen
// platform has no accessibility bus to carry it).
class AnnouncementRecorder final : public QObject {
public:
    AnnouncementRecorder() { qApp->installEventFilter(this); }
    ~AnnouncementRecorder() override { qApp->removeEventFilter(this); }

    const QStringList& heard() const { return heard_; }
    // What was heard, one message to a line, for readable failures.
    std::string heardLines() const { return heard_.join(QLatin1Char('\n')).toStdString(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* announcer = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && announcer &&
            announcer->objectName() == QLatin1String(platform::kAnnouncerName)) {
            heard_.append(announcer->accessibleName());
        }
        return false;
    }

private:
    QStringList heard_;
};

}  // namespace miravel::testing
