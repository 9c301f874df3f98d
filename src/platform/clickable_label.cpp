/*
 * Makes the label clickable by mouse and keyboard, and shows it to assistive technology as a link
 * that can be pressed. Each constructor gives the label Tab focus and, on first use, installs a
 * factory that wraps every ClickableLabel in ClickableLabelAccessible, whose press action calls
 * click(). A left-button press sets pressed_, and the release raises clicked only if it follows
 * that press and lands inside the label. Return, Enter or Space with no modifier also click, once
 * per key press.
 */
#include "platform/clickable_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

namespace miravel::platform {
namespace {

class ClickableLabelAccessible final : public QAccessibleWidget {
public:
    explicit ClickableLabelAccessible(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        // With no accessible name set, the link is named by the label's visible text.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return label()->text();
        return QAccessibleWidget::text(kind);
    }
    // The press action comes first, ahead of the widget's own actions.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction()) label()->click();
        else QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        // These match the keys isActivationKey accepts.
        if (action == pressAction()) return {QStringLiteral("Return"), QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    // The cast holds because accessibleFor builds this object only for ClickableLabel.
    ClickableLabel* label() const { return static_cast<ClickableLabel*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String(ClickableLabel::staticMetaObject.className())) {
        return new ClickableLabelAccessible(static_cast<ClickableLabel*>(object));
    }
    return nullptr;
}

void takeTabFocus(ClickableLabel* label) {
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleFor), true);
    (void)factoryInstalled;
    // TabFocus, not StrongFocus, so a mouse click never moves the focus to the label.
    label->setFocusPolicy(Qt::TabFocus);
}

bool isActivationKey(const QKeyEvent& event) {
    // The keypad flag is dropped so keypad Enter counts; any other modifier, such as Shift+Space,
    // is refused.
    const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) return false;
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Space;
}

}  // namespace

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) { takeTabFocus(this); }

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { takeTabFocus(this); }

void ClickableLabel::click() { emit clicked(); }

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    // A press with any other button clears pressed_, so its release cannot click.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Pressing, then dragging off the label and releasing, is no click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    if (!isActivationKey(*event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    // Held-down keys are accepted too, so their repeats do not reach the parent, but only the
    // first press clicks.
    event->accept();
    if (!event->isAutoRepeat()) click();
}

}  // namespace miravel::platform
