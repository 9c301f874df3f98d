#include "platform/window_modality.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace miravel::platform {
namespace {

constexpr const char* kBlockedProperty = "miravelWindowsOver";

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
    }
}

// Holds the owner's input back for as long as the window over it lives.
class OwnerInputBlock final : public QObject {
public:
    OwnerInputBlock(QWidget* window, QWidget* owner) : QObject(window), window_(window), owner_(owner) {
        owner_->setProperty(kBlockedProperty, owner_->property(kBlockedProperty).toInt() + 1);
        qApp->installEventFilter(this);
    }
    ~OwnerInputBlock() override {
        if (owner_) owner_->setProperty(kBlockedProperty, owner_->property(kBlockedProperty).toInt() - 1);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // As a modal window's owner does, the owner takes the focus back when
        // the window closes.
        if (watched == window_ && event->type() == QEvent::Hide && owner_) owner_->activateWindow();
        if (!owner_ || !isInput(event->type()) || !watched->isWidgetType()) return false;
        if (static_cast<QWidget*>(watched)->window() != owner_) return false;
        if (event->type() == QEvent::MouseButtonPress && window_) {
            window_->raise();
            window_->activateWindow();
        }
        return true;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
};

}  // namespace

void showOverOwner(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own modality (a message box asks for it) would refuse the owner's close.
    window->setWindowModality(Qt::NonModal);
    if (QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        new OwnerInputBlock(window, owner);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

bool hasWindowOver(const QWidget* owner) { return owner && owner->property(kBlockedProperty).toInt() > 0; }

}  // namespace miravel::platform
