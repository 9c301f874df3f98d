#pragma once

#include <initializer_list>

class QString;
class QWidget;

// Tells assistive technology a short message about something that happened
// away from the focus (results written, a copy made), without showing
// anything on the screen: the window's status object, a notification to
// assistive technology that is one see-through pixel on the screen, takes the
// message as its name and appears, as a notification does.
namespace miravel::platform {

inline constexpr const char* kAnnouncerName = "statusAnnouncer";

void announce(QWidget* window, const QString& message);

// Announces what the controls now hold, each by its accessible name (a
// field's is its caption): "IP DEC: 3232235777. IP HEX: C0A80101".
void announceValues(QWidget* window, std::initializer_list<QWidget*> controls);

}  // namespace miravel::platform
