#include "startup/splash_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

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
    setFixedSize(platform::twipsRect(0, 0, 7200, 5700).size());
    setFocusPolicy(Qt::StrongFocus);

    // Placed two rows above the window: its top rows are cut off, and bare
    // strips remain along the bottom and right edges.
    picture_ = new platform::PictureBox(this);
    picture_->setObjectName(QStringLiteral("Image1"));
    picture_->setGeometry(platform::twipsRect(0, -30, 7125, 5700));
    picture_->setPicture(platform::picture(QStringLiteral("splash.gif")));

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("trmIntro"));
    timer_->setInterval(kSplashMilliseconds);
    connect(timer_, &QTimer::timeout, this, &SplashWindow::endShowing);

    platform::centreWithWholeHalves(this);
    platform::applyColourKey(this);
    platform::setTopMost(this, true);
    timer_->start();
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
