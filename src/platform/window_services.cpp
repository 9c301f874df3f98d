#include "platform/window_services.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/twips.h"

namespace miravel::platform {
namespace {

constexpr QRgb kColourKey = qRgb(255, 0, 255);

QWidget* topLevel(QWidget* widget) { return widget ? widget->window() : nullptr; }

QRect primaryScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

// Keeps a window's shape mask in step with what the window shows.
class ColourKey final : public QObject {
public:
    explicit ColourKey(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("miravelColourKey"));
        window->installEventFilter(this);
    }

    void rebuild() {
        rebuildPending_ = false;
        QRegion region = colourKeyRegion(colourKeyRendering(window_));
        // An empty region would remove the mask and show the whole window.
        if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
        if (region != window_->mask()) window_->setMask(region);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            switch (event->type()) {
            case QEvent::UpdateRequest:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::LayoutRequest: scheduleRebuild(); break;
            default: break;
            }
        }
        return false;
    }

private:
    // After the repaint that is about to happen, not during it.
    void scheduleRebuild() {
        if (rebuildPending_) return;
        rebuildPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    }

    QWidget* window_;
    bool rebuildPending_ = false;
};

ColourKey* colourKeyOf(QWidget* window) {
    return window->findChild<ColourKey*>(QStringLiteral("miravelColourKey"), Qt::FindDirectChildrenOnly);
}

// Moves a window with the mouse until the button is released, for window
// managers (or platforms) that do not move windows on request.
class ManualDragMove final : public QObject {
public:
    explicit ManualDragMove(QWidget* window) : QObject(window), window_(window) {
        grabOffset_ = QCursor::pos() - window->frameGeometry().topLeft();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (window_) window_->move(mouse->globalPosition().toPoint() - grabOffset_);
            return false;
        }
        if (event->type() == QEvent::MouseButtonRelease) deleteLater();
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPoint grabOffset_;
};

// Waits for the first move or resize that shows a frame around the window.
class CentreWhenFramed final : public QObject {
public:
    CentreWhenFramed(QWidget* window, void (*centre)(QWidget*)) : QObject(window), window_(window), centre_(centre) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || (event->type() != QEvent::Move && event->type() != QEvent::Resize)) return false;
        if (window_->frameGeometry() == window_->geometry()) return false;
        window_->removeEventFilter(this);
        deleteLater();
        centre_(window_);
        return false;
    }

private:
    QWidget* window_;
    void (*centre_)(QWidget*);
};

}  // namespace

QRect twipsRect(double left, double top, double width, double height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void centreWithWholeHalves(QWidget* widget) {
    QWidget* window = topLevel(widget);
    const QRect screen = primaryScreenGeometry();
    if (!window || screen.isEmpty()) return;
    const QSize outer = window->frameGeometry().size();
    const long left = centredEdgeWholeHalves(pixelsToTwips(screen.width()), pixelsToTwips(outer.width()));
    const long top = centredEdgeWholeHalves(pixelsToTwips(screen.height()), pixelsToTwips(outer.height()));
    window->move(screen.topLeft() + QPoint(twipsToPixels(left), twipsToPixels(top)));
}

void centreWithFractionalHalves(QWidget* widget) {
    QWidget* window = topLevel(widget);
    const QRect screen = primaryScreenGeometry();
    if (!window || screen.isEmpty()) return;
    const QSize outer = window->frameGeometry().size();
    const float left = centredEdgeFractionalHalves(static_cast<float>(pixelsToTwips(screen.width())),
                                                   static_cast<float>(pixelsToTwips(outer.width())));
    const float top = centredEdgeFractionalHalves(static_cast<float>(pixelsToTwips(screen.height())),
                                                  static_cast<float>(pixelsToTwips(outer.height())));
    window->move(screen.topLeft() + QPoint(twipsToPixels(left), twipsToPixels(top)));
}

QRegion colourKeyRegion(const QImage& unscaled) {
    // Through QBitmap's colour convention, a mask "in" the key colour turns
    // into a region of every pixel that does not match it (see the tests).
    const QImage opaque = unscaled.convertToFormat(QImage::Format_RGB32);
    return QRegion(QBitmap::fromImage(opaque.createMaskFromColor(kColourKey, Qt::MaskInColor)));
}

QImage colourKeyRendering(QWidget* widget) {
    QWidget* window = topLevel(widget);
    QImage image(window->size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    image.fill(kColourKey);
    window->render(&image, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return image;
}

qreal drawingRatio(const QPainter& painter) {
    // The painter's device is the widget even while the widget is drawn into
    // an image of another ratio; the engine's device is what is drawn on.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* target = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return target->devicePixelRatioF();
}

QColor seeThroughColour(const QPainter& painter, const QColor& hidden) {
    return drawingRatio(painter) == 1.0 ? QColor(kColourKey) : hidden;
}

void paintSeeThrough(QPainter& painter, const QRect& area, const QColor& hidden) {
    painter.fillRect(area, seeThroughColour(painter, hidden));
}

void centreAgainWhenFramed(QWidget* widget, void (*centre)(QWidget*)) {
    if (QWidget* window = topLevel(widget)) new CentreWhenFramed(window, centre);
}

void applyColourKey(QWidget* widget) {
    QWidget* window = topLevel(widget);
    if (!window) return;
    ColourKey* key = colourKeyOf(window);
    if (!key) key = new ColourKey(window);
    key->rebuild();
}

void refreshColourKey(QWidget* widget) {
    QWidget* window = topLevel(widget);
    if (!window) return;
    if (ColourKey* key = colourKeyOf(window)) key->rebuild();
}

void setTopMost(QWidget* widget, bool on) {
    QWidget* window = topLevel(widget);
    if (!window) return;
    const bool visible = window->isVisible();
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
    if (visible) {
        window->show();  // changing the flags may have hidden it
        window->raise();
        window->activateWindow();
    }
}

void startDragMove(QWidget* widget) {
    QWidget* window = topLevel(widget);
    if (!window) return;
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove()) return;
    new ManualDragMove(window);
}

void setBusyPointer(QWidget* widget, bool busy) {
    QWidget* window = topLevel(widget);
    if (!window) return;
    if (busy) {
        window->setCursor(Qt::WaitCursor);
    } else {
        window->unsetCursor();
    }
}

}  // namespace miravel::platform
