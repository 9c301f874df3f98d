#include "startup/splash_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "platform/display_compositor.h"
#include "platform/key_codes.h"
#include "platform/picture_box.h"
#include "platform/pictures.h"
#include "platform/twips.h"
#include "platform/window_services.h"

namespace miravel::startup {
namespace {

// The dark blue the splash picture's outline is drawn in.
const QColor kPictureEdge(6, 18, 44);

}  // namespace

SplashWindow::SplashWindow(ShowMainWindow showMain)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), showMain_(std::move(showMain)) {
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    const QSize pictureSize = platform::twipsRect(0, 0, 7200, 5700).size();
    // A Wayland compositor places every window where it likes and no program
    // can ask for the middle of the screen, but it lays a maximised window
    // over the whole work area: there the splash is that see-through canvas,
    // its picture in the middle, and clicks land on the picture alone.
    QWidget* stage = this;
    if (platform::windowsPlaceThemselves()) {
        setFixedSize(pictureSize);
    } else {
        stage = new QWidget(this);
        stage->setObjectName(QStringLiteral("splashPicture"));
        stage->setFixedSize(pictureSize);
        auto* layout = new QGridLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stage, 0, 0, Qt::AlignCenter);
        // The work area's size from the start, so the picture stays put when
        // the compositor's maximised size arrives.
        if (const QScreen* screen = this->screen()) resize(screen->availableGeometry().size());
        layout->activate();
    }

    // Placed two rows above the window: its top rows are cut off, and bare
    // strips remain along the bottom and right edges.
    picture_ = new platform::PictureBox(stage);
    picture_->setObjectName(QStringLiteral("Image1"));
    picture_->setGeometry(platform::twipsRect(0, -30, 7125, 5700));
    picture_->setPicture(platform::picture(QStringLiteral("splash.gif")));

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("trmIntro"));
    timer_->setInterval(kSplashMilliseconds);
    connect(timer_, &QTimer::timeout, this, &SplashWindow::endShowing);

    platform::centreWithWholeHalves(this);
    platform::applyColourKey(this, stage == this ? nullptr : stage);
    platform::setTopMost(this, true);
    timer_->start();
    // Only now that the colour key has made the window translucent: a state
    // asked for makes the native window, whose pixel format is then fixed.
    if (stage != this) setWindowState(Qt::WindowMaximized);
}

// The back colour is magenta, which the colour key makes see-through.
void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::paintSeeThrough(painter, rect(), kPictureEdge);
}

void SplashWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A key closes the splash while it has the focus; the keyboard is never
    // grabbed, so other programs keep theirs.
    activateWindow();
    setFocus();
}

// A key that types a character closes the splash.
void SplashWindow::keyPressEvent(QKeyEvent* event) {
    if (platform::characterCode(event)) {
        close();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void SplashWindow::endShowing() {
    platform::setTopMost(this, false);
    close();
}

void SplashWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closed_) return;
    closed_ = true;
    // The splash and its timer are gone once this returns, so neither the
    // timer nor a key can show the main window a second time.
    timer_->stop();
    if (showMain_) showMain_();
}

}  // namespace miravel::startup
