#include "platform/window_services.h"

#include <ranges>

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

#include "platform/display_compositor.h"
#include "platform/twips.h"

namespace miravel::platform {
namespace {

constexpr QRgb kColourKey = qRgb(255, 0, 255);

QWidget* topLevel(QWidget* widget) { return widget ? widget->window() : nullptr; }

QRect primaryScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

std::optional<SeeThroughMeans> fixedSeeThroughMeans;

// With alpha: clears the see-through pixels to alpha 0 over everything the
// window and its controls draw, so it stays above them all and takes no input.
class SeeThroughCut final : public QWidget {
public:
    explicit SeeThroughCut(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("miravelSeeThroughCut"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
        raise();
    }

    void setCut(const QRegion& cut) {
        if (cut == cut_) return;
        update(cut.xored(cut_));
        cut_ = cut;
    }
    // The colour key's own drawing must see the key colour, not holes.
    void setSuspended(bool suspended) { suspended_ = suspended; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (suspended_ || cut_.isEmpty()) return;
        QPainter painter(this);
        painter.setClipRegion(cut_);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(rect(), Qt::transparent);
    }

private:
    QRegion cut_;
    bool suspended_ = false;
};

// Keeps a window's see-through shape in step with what the window shows.
class ColourKey final : public QObject {
public:
    ColourKey(QWidget* window, SeeThroughMeans means) : QObject(window), window_(window), means_(means) {
        setObjectName(QStringLiteral("miravelColourKey"));
        if (means_ == SeeThroughMeans::Alpha) {
            window->setAttribute(Qt::WA_TranslucentBackground);
            cut_ = new SeeThroughCut(window);
        }
        window->installEventFilter(this);
    }

    SeeThroughMeans means() const { return means_; }
    void setClickArea(QWidget* area) { clickArea_ = area; }

    void rebuild() {
        rebuildPending_ = false;
        if (cut_) {
            // Drawing the window delivers its pending resize, which would
            // ask for this again.
            if (rendering_) return;
            rendering_ = true;
            const QRegion opaque = colourKeyRegion(colourKeyRendering(window_));
            rendering_ = false;
            cut_->setGeometry(window_->rect());
            keepCutOnTop();
            cut_->setCut(QRegion(window_->rect()).subtracted(opaque));
            if (onX11()) {
                // The X server takes a shape per frame; the exact one keeps
                // window managers from drawing a shadow beneath the holes.
                setShape(opaque);
                return;
            }
            // Only where clicks land: the click area, or the union of every
            // shape seen, so an animation stops re-sending it after its first
            // cycle.
            const QRegion input = clickArea_ ? QRegion(QRect(clickArea_->mapTo(window_, QPoint()), clickArea_->size()))
                                             : inputRegion_.united(coarseInputRegion(opaque));
            if (input != inputRegion_ && !input.isEmpty()) {
                inputRegion_ = input;
                window_->setMask(inputRegion_);
            }
            return;
        }
        setShape(colourKeyRegion(colourKeyRendering(window_)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            // Before the window is mapped.
            if (window_->windowFlags().testFlag(Qt::FramelessWindowHint)) {
                askForNoDecorations(window_->windowHandle());
            }
            [[fallthrough]];
        case QEvent::UpdateRequest:
        case QEvent::Resize:
            if (cut_) {
                // Before the repaint that is about to happen, so no frame
                // shows the key colour where the shape has changed.
                rebuild();
            } else {
                scheduleRebuild();
            }
            break;
        case QEvent::LayoutRequest: scheduleRebuild(); break;
        default: break;
        }
        return false;
    }

private:
    void setShape(QRegion region) {
        // An empty region would remove the mask and show the whole window.
        if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
        if (region != window_->mask()) window_->setMask(region);
    }

    // After the repaint that is about to happen, not during it.
    void scheduleRebuild() {
        if (rebuildPending_) return;
        rebuildPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    }

    void keepCutOnTop() {
        const QObjectList& children = window_->children();
        for (const QObject* child : children | std::views::reverse) {
            if (child == cut_) return;
            if (child->isWidgetType()) {
                cut_->raise();
                return;
            }
        }
    }

    QWidget* window_;
    SeeThroughMeans means_;
    SeeThroughCut* cut_ = nullptr;
    QPointer<QWidget> clickArea_;
    QRegion inputRegion_;
    bool rebuildPending_ = false;
    bool rendering_ = false;
};

// The window's own helper of type T, found by its type, not by a name a typo
// could break.
template <typename T>
T* directChildOf(const QWidget* window) {
    for (QObject* child : window->children()) {
        if (auto* found = dynamic_cast<T*>(child)) return found;
    }
    return nullptr;
}

ColourKey* colourKeyOf(QWidget* window) { return directChildOf<ColourKey>(window); }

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

// Takes a maximised state back as soon as the native window is asked for it.
class MaximisingRefusal final : public QObject {
public:
    explicit MaximisingRefusal(QWidget* window) : QObject(window), window_(window) {
        if (!watchNativeWindow()) window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show && watchNativeWindow()) {
            window_->removeEventFilter(this);
        }
        return false;
    }

private:
    bool watchNativeWindow() {
        QWindow* handle = window_->windowHandle();
        if (!handle) return false;
        connect(handle, &QWindow::windowStateChanged, this, [handle](Qt::WindowState state) {
            if (state != Qt::WindowMaximized) return;
            withdrawMaximiseRequest(handle);
            handle->setWindowStates(handle->windowStates() & ~Qt::WindowMaximized);
        });
        return true;
    }

    QWidget* window_;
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
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

void centreWithWholeHalves(QWidget* widget) {
    QWidget* window = topLevel(widget);
    const QRect screen = primaryScreenGeometry();
    if (!window || screen.isEmpty() || !windowsPlaceThemselves()) return;
    const QSize outer = window->frameGeometry().size();
    const long left = centredEdgeWholeHalves(pixelsToTwips(screen.width()), pixelsToTwips(outer.width()));
    const long top = centredEdgeWholeHalves(pixelsToTwips(screen.height()), pixelsToTwips(outer.height()));
    window->move(screen.topLeft() +
                 QPoint(twipsToPixels(static_cast<double>(left)), twipsToPixels(static_cast<double>(top))));
}

void centreWithFractionalHalves(QWidget* widget) {
    QWidget* window = topLevel(widget);
    const QRect screen = primaryScreenGeometry();
    if (!window || screen.isEmpty() || !windowsPlaceThemselves()) return;
    const QSize outer = window->frameGeometry().size();
    const float left = centredEdgeFractionalHalves(static_cast<float>(pixelsToTwips(screen.width())),
                                                   static_cast<float>(pixelsToTwips(outer.width())));
    const float top = centredEdgeFractionalHalves(static_cast<float>(pixelsToTwips(screen.height())),
                                                  static_cast<float>(pixelsToTwips(outer.height())));
    window->move(screen.topLeft() + QPoint(twipsToPixels(left), twipsToPixels(top)));
}

SeeThroughMeans chooseSeeThroughMeans(std::string_view platformName, bool compositorDraws) {
    if (platformName.starts_with("wayland")) return SeeThroughMeans::Alpha;
    return compositorDraws ? SeeThroughMeans::Alpha : SeeThroughMeans::ShapeMask;
}

SeeThroughMeans seeThroughMeans() {
    if (fixedSeeThroughMeans) return *fixedSeeThroughMeans;
    return chooseSeeThroughMeans(QGuiApplication::platformName().toStdString(), compositorDrawsTheScreen());
}

void fixSeeThroughMeans(std::optional<SeeThroughMeans> fixed) { fixedSeeThroughMeans = fixed; }

QRegion coarseInputRegion(const QRegion& opaque) {
    constexpr int cell = kInputCellPixels;
    const auto down = [](int value) { return value >= 0 ? value / cell * cell : -((-value + cell - 1) / cell * cell); };
    QRegion coarse;
    for (const QRect& rect : opaque) {
        const int left = down(rect.left());
        const int top = down(rect.top());
        const int right = down(rect.right()) + cell;
        const int bottom = down(rect.bottom()) + cell;
        coarse += QRect(left, top, right - left, bottom - top);
    }
    return coarse;
}

QRegion colourKeyRegion(const QImage& unscaled) {
    // Through QBitmap's colour convention, a mask "in" the key colour turns
    // into a region of every pixel that does not match it (see the tests).
    const QImage opaque = unscaled.convertToFormat(QImage::Format_RGB32);
    return {QBitmap::fromImage(opaque.createMaskFromColor(kColourKey, Qt::MaskInColor))};
}

QImage colourKeyRendering(QWidget* widget) {
    QWidget* window = topLevel(widget);
    QImage image(window->size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    image.fill(kColourKey);
    // The key's own drawing sees the key colour, not the cut.
    auto* cut = directChildOf<SeeThroughCut>(window);
    if (cut) cut->setSuspended(true);
    window->render(&image, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    if (cut) cut->setSuspended(false);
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
    QWidget* window = topLevel(widget);
    if (window && windowsPlaceThemselves()) new CentreWhenFramed(window, centre);
}

void applyColourKey(QWidget* widget, QWidget* clickArea) {
    QWidget* window = topLevel(widget);
    if (!window) return;
    ColourKey* key = colourKeyOf(window);
    if (!key) key = new ColourKey(window, seeThroughMeans());
    if (clickArea) key->setClickArea(clickArea);
    key->rebuild();
}

std::optional<SeeThroughMeans> colourKeyMeans(QWidget* widget) {
    QWidget* window = topLevel(widget);
    const ColourKey* key = window ? colourKeyOf(window) : nullptr;
    return key ? std::optional(key->means()) : std::nullopt;
}

void refreshColourKey(QWidget* widget) {
    QWidget* window = topLevel(widget);
    if (!window) return;
    if (ColourKey* key = colourKeyOf(window)) key->rebuild();
}

void setTopMost(QWidget* widget, bool on) {
    QWidget* window = topLevel(widget);
    if (!window) return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (QWindow* handle = window->windowHandle()) {
        // QWidget::setWindowFlags would destroy and remake the native window
        // (a second window on Wayland); the window system takes the change
        // on the window it has.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
        if (flags.testFlag(Qt::FramelessWindowHint)) askForNoDecorations(handle);
    } else {
        window->setWindowFlags(flags);
    }
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
}

void refuseMaximising(QWidget* widget) {
    if (QWidget* window = topLevel(widget)) new MaximisingRefusal(window);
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
