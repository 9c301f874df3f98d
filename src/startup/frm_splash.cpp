#include "startup/frm_splash.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "about/frm_about.h"
#include "calculator/frm_main.h"
#include "lookup/main_window_lookup.h"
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
    setFixedSize(platform::twipsRect(0, 0, 7200, 5700).size());
    setFocusPolicy(Qt::StrongFocus);

    // Placed two rows above the window: its top rows are cut off, and bare
    // strips remain along the bottom and right edges.
    Image1_ = new platform::PictureBox(this);
    Image1_->setObjectName(QStringLiteral("Image1"));
    Image1_->setGeometry(platform::twipsRect(0, -30, 7125, 5700));
    Image1_->setPicture(platform::picture(QStringLiteral("splash.gif")));

    trmIntro_ = new QTimer(this);
    trmIntro_->setObjectName(QStringLiteral("trmIntro"));
    trmIntro_->setInterval(kSplashMilliseconds);
    connect(trmIntro_, &QTimer::timeout, this, &frmSplash::trmIntro_Timer);

    Form_Load();
}

void frmSplash::Form_Load() {
    platform::centreWithWholeHalves(this);
    platform::applyColourKey(this);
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
