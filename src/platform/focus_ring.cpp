#include "platform/focus_ring.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QPointer>

namespace miravel::platform {
namespace {

// Black stands out against the palest window colour by about 18:1 and
// against the about window's blue panel by about 8.7:1.
const QColor kRingColour(0, 0, 0);

// QFocusFrame follows its control's moves, size and visibility and keeps out
// of the accessible tree; only its painting is ours.
class FocusRing final : public QFocusFrame {
public:
    explicit FocusRing(QWidget* window) : QFocusFrame(window), window_(window) {
        setObjectName(QStringLiteral("focusRing"));
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        follow(QApplication::focusWidget());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QWidget* control = widget();
        if (!control || !control->hasFocus()) return;
        const QRect inner(control->pos() - pos(), control->size());
        QPainter painter(this);
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(inner)));
        painter.fillRect(rect(), kRingColour);
    }

private:
    void follow(QWidget* now) {
        if (window_ && now && now != window_ && window_->isAncestorOf(now) && now != widget()) setWidget(now);
        update();
    }

    QPointer<QWidget> window_;
};

}  // namespace

void showFocusRing(QWidget* window) { new FocusRing(window); }

}  // namespace miravel::platform
