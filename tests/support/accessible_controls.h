#pragma once

#include <initializer_list>

#include <QAccessible>
#include <QWidget>
#include <gtest/gtest.h>

namespace miravel::testing {

// A control as assistive technology should see it.
struct AccessibleControl {
    const char* objectName;
    QString name;
    QAccessible::Role role;
};

// Every control of the window, found by its object name, takes the focus and
// has the Spanish name and the role given.
inline void expectAccessibleControls(const QWidget& window, std::initializer_list<AccessibleControl> controls) {
    for (const AccessibleControl& control : controls) {
        auto* widget = window.findChild<QWidget*>(QString::fromLatin1(control.objectName));
        ASSERT_NE(widget, nullptr) << control.objectName;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << control.objectName;
        EXPECT_EQ(accessible->text(QAccessible::Name), control.name) << control.objectName;
        EXPECT_EQ(accessible->role(), control.role) << control.objectName;
        EXPECT_TRUE(accessible->state().focusable) << control.objectName;
    }
}

}  // namespace miravel::testing
