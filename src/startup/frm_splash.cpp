#include "startup/frm_splash.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "about/frm_about.h"
#include "calculator/frm_main.h"
#include "lookup/main_window_lookup.h"
#include "platform/display_compositor.h"
#include "platform/key_codes.h"
#include "platform/picture_box.h"
#include "platform/pictures.h"
#include "platform/twips.h"
#include "platform/window_services.h"
#include "startup/mod_intro.h"

namespace miravel::startup {
namespace {

// The dark blue the splash picture's outline is drawn in.
const QColor kPictureEdge(6, 18, 44);

}  // namespace

void showMainWindow() {
    auto* main = new calculator::frmMain;
    lookup::installFindCommand(*main);
    main->setAboutCommand([main] { about::showAboutWindow(main); });
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
}

frmSplash::frmSplash(ShowMainWindow showMain)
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
    Image1_ = new platform::PictureBox(stage);
    Image1_->setObjectName(QStringLiteral("Image1"));
    Image1_->setGeometry(platform::twipsRect(0, -30, 7125, 5700));
    Image1_->setPicture(platform::picture(QStringLiteral("splash.gif")));

    trmIntro_ = new QTimer(this);
    trmIntro_->setObjectName(QStringLiteral("trmIntro"));
    trmIntro_->setInterval(kSplashMilliseconds);
    connect(trmIntro_, &QTimer::timeout, this, &frmSplash::trmIntro_Timer);

    Form_Load();
    // Only now that the colour key has made the window translucent: a state
    // asked for makes the native window, whose pixel format is then fixed.
    if (stage != this) setWindowState(Qt::WindowMaximized);
}

void frmSplash::Form_Load() {
    platform::centreWithWholeHalves(this);
    platform::applyColourKey(this, findChild<QWidget*>(QStringLiteral("splashPicture")));
    SetTopMost(kTopMostEnabled, this);
    trmIntro_->start();
}

// The back colour is magenta, which the colour key makes see-through.
void frmSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::paintSeeThrough(painter, rect(), kPictureEdge);
}

void frmSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A key closes the splash while it has the focus; the keyboard is never
    // grabbed, so other programs keep theirs.
    activateWindow();
    setFocus();
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    if (const auto code = platform::characterCode(event)) {
        Form_KeyPress(*code);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void frmSplash::Form_KeyPress(int) { close(); }

void frmSplash::trmIntro_Timer() {
    SetTopMost(kTopMostDisabled, this);
    close();
}

void frmSplash::closeEvent(QCloseEvent* event) {
    int cancel = 0;
    Form_Unload(cancel);
    event->accept();
}

void frmSplash::Form_Unload(int&) {
    if (unloaded_) return;
    unloaded_ = true;
    // The splash and its timer are gone once this returns, so neither the
    // timer nor a key can show the main window a second time.
    trmIntro_->stop();
    if (showMain_) showMain_();
}

}  // namespace miravel::startup
