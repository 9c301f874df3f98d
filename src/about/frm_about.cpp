#include "about/frm_about.h"

#include <algorithm>
#include <limits>

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "about/about_links.h"
#include "about/memory_panel.h"
#include "about/music_control.h"
#include "about/symbol_button.h"
#include "about/system_report.h"
#include "about/text_box.h"
#include "app_version.h"
#include "platform/clickable_label.h"
#include "platform/clipboard.h"
#include "platform/display_facts.h"
#include "platform/fonts.h"
#include "platform/linux_system_facts.h"
#include "platform/locale_info.h"
#include "platform/maker_site.h"
#include "platform/memory_status.h"
#include "platform/shell_open.h"
#include "platform/system_about_box.h"
#include "platform/window_services.h"

// The pictures live in a static library: naming the initialiser keeps the
// linker from dropping them. Must be called from the global namespace.
static void registerAboutPictures() { Q_INIT_RESOURCE(about_pictures); }

namespace miravel::about {
namespace {

using platform::twipsRect;

constexpr double kWindowWidthTwips = 9015;
constexpr double kWindowHeightTwips = 5415;
constexpr int kTorchIntervalMs = 135;
constexpr int kPanelIntervalMs = 1000;
constexpr int kIconPixels = 32;

const QColor kSeeThrough(255, 0, 255);
const QColor kRimYellow(255, 255, 0);
const QColor kPanelBlue(0, 182, 222);
const QColor kIconAmber(255, 204, 0);
const QColor kBoxBackground(255, 255, 225);
const QColor kBoxText(0, 64, 0);

const QString kPlaying = QStringLiteral("U");
const QString kPaused = QStringLiteral("V");
const QString kWebdings = QStringLiteral("Webdings");
const QString kWingdings = QStringLiteral("Wingdings");

const char* const kCreditText = "Hecho por Dorvane © ";
const char* const kDesignerLine = "Diseño y programación: Dorvane";

struct ShapeDesign {
    double left, top, width, height;
};
constexpr ShapeDesign kShape6{1125, 60, 6705, 5295};  // yellow, back-most
constexpr ShapeDesign kShape1{1170, 120, 6615, 5175};  // blue, on the yellow
// The hatched grilles: left and right of the texts, left and right of the close button.
constexpr std::array<ShapeDesign, 4> kGrilles{{
    {1275, 1440, 495, 3015},  // Shape5
    {7200, 1440, 495, 3015},  // Shape4
    {1875, 4560, 1935, 495},  // Shape2
    {5115, 4560, 1935, 495},  // Shape3
}};

QPixmap aboutPicture(const QString& name) {
    static const bool registered = (registerAboutPictures(), true);
    (void)registered;
    return QPixmap(QStringLiteral(":/pictures/about/") + name);
}

// A rounded rectangle's corners: a quarter of an ellipse an eighth of the
// shorter side across.
qreal cornerRadius(const QRect& shape) { return std::min(shape.width(), shape.height()) / 8.0; }

// A link image takes its own presses, so they never move the window.
class LinkImage final : public platform::ClickableLabel {
public:
    LinkImage(const QRect& geometry, const QPixmap& picture, const QString& tip, QWidget* parent)
        : platform::ClickableLabel(parent) {
        setGeometry(geometry);
        setPixmap(picture);
        setToolTip(tip);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        platform::ClickableLabel::mousePressEvent(event);
        event->accept();
    }
};

void fillBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

void paintButton(QWidget* button, const QColor& colour) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
}

TextBox* makeTextBox(QWidget* parent, const QRect& geometry, Qt::ScrollBarPolicy verticalBar) {
    auto* box = new TextBox(parent);
    box->setGeometry(geometry);
    box->setFont(platform::courierNewFont(8.25));
    box->setVerticalScrollBarPolicy(verticalBar);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kBoxBackground);
    palette.setColor(QPalette::Text, kBoxText);
    box->setPalette(palette);
    return box;
}

SymbolButton* makeSymbolButton(QWidget* parent, const QString& caption, const QString& family, double points,
                               const QRect& geometry, const QString& tip, int iconPixels) {
    auto* button = new SymbolButton(caption, family, points, parent);
    button->setGeometry(geometry);
    button->setToolTip(tip);
    button->setIconSize(QSize(iconPixels, iconPixels));
    return button;
}

QLabel* makeTorchBox(QWidget* parent, const QRect& geometry) {
    auto* box = new QLabel(parent);
    box->setGeometry(geometry);
    fillBackground(box, kSeeThrough);
    return box;
}

std::int16_t asSoundDeviceCount(int count) {
    return static_cast<std::int16_t>(std::clamp<int>(count, 0, std::numeric_limits<std::int16_t>::max()));
}

NumberSeparators userSeparators() {
    return {platform::userDecimalSeparator(), platform::userThousandsSeparator()};
}

std::string programFileBaseName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

}  // namespace

void showAboutWindow(QWidget* owner) {
    frmAbout about(owner);
    about.exec();
}

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), owner_(owner) {
    buildControls();
    Form_Load();
}

frmAbout::~frmAbout() {
    if (!unloaded_) Form_Unload();
}

void frmAbout::buildControls() {
    setFixedSize(twipsRect(0, 0, kWindowWidthTwips, kWindowHeightTwips).size());
    // The magenta background is painted, not set in the palette, so the
    // buttons and boxes keep colours of their own (styles shade them from
    // the window colour).
    setWindowIcon(aboutPicture(QStringLiteral("system.png")));

    lblTitle_ = new QLabel(this);
    lblTitle_->setGeometry(twipsRect(1875, 240, 5205, 360));
    lblTitle_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblTitle_->setFont(platform::msSansSerifFont(13.5, true));

    picIcon_ = new QLabel(this);
    picIcon_->setGeometry(twipsRect(1995, 720, 540, 540));
    picIcon_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picIcon_->setLineWidth(2);
    picIcon_->setAlignment(Qt::AlignCenter);
    picIcon_->setToolTip(QStringLiteral("Icono"));
    // The window's own icon, until activation shows the main window's.
    picIcon_->setPixmap(windowIcon().pixmap(kIconPixels, kIconPixels));
    fillBackground(picIcon_, kIconAmber);

    lblAutor_ = new QLabel(this);
    lblAutor_->setGeometry(twipsRect(2715, 840, 3765, 225));
    lblAutor_->setFont(platform::msSansSerifFont(8.25, true));

    cmdSound_ = makeSymbolButton(this, kPlaying, kWebdings, 20.25, twipsRect(6360, 720, 540, 540),
                                 QStringLiteral("Música"), 24);
    cmdSound_->setSymbolIcon(kPlaying, aboutPicture(QStringLiteral("sound-on.png")));
    cmdSound_->setSymbolIcon(kPaused, aboutPicture(QStringLiteral("sound-off.png")));
    paintButton(cmdSound_, kPanelBlue);

    fraAbout_ = new QFrame(this);
    fraAbout_->setGeometry(twipsRect(1875, 1320, 5175, 87));
    fraAbout_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fillBackground(fraAbout_, kPanelBlue);

    imgCorreo_ = new LinkImage(twipsRect(1920, 1560, 480, 480), aboutPicture(QStringLiteral("mail.png")),
                               QStringLiteral("Email"), this);
    imgDonar_ = new LinkImage(twipsRect(2797, 1560, 690, 420), aboutPicture(QStringLiteral("donate.png")),
                              QStringLiteral("Donar"), this);
    imgCC_ = new LinkImage(twipsRect(3884, 1560, 1320, 465), aboutPicture(QStringLiteral("licence-badge.png")),
                           QStringLiteral("Creative Commons"), this);
    imgWin_ = new LinkImage(twipsRect(5601, 1560, 480, 480), aboutPicture(QStringLiteral("system.png")),
                            QStringLiteral("Windows"), this);
    imgWeb_ = new LinkImage(twipsRect(6480, 1560, 480, 480), aboutPicture(QStringLiteral("web.png")),
                            QStringLiteral("Web"), this);

    txtDatoVari_ = makeTextBox(this, twipsRect(1875, 2160, 5175, 975), Qt::ScrollBarAlwaysOff);
    txtDatoVari_->setText(QString::fromUtf8(kMemoryPanelDesignText.data(),
                                            static_cast<qsizetype>(kMemoryPanelDesignText.size())));
    cmdCopy_ = makeSymbolButton(this, QStringLiteral("4"), kWingdings, 24, twipsRect(6634, 2160, 420, 570),
                                QStringLiteral("Copiar"), 20);
    cmdCopy_->setSymbolIcon(QStringLiteral("4"), aboutPicture(QStringLiteral("copy.png")));
    txtDatos_ = makeTextBox(this, twipsRect(1875, 3120, 5175, 1335), Qt::ScrollBarAlwaysOn);

    cmdOK_ = makeSymbolButton(this, QStringLiteral("a"), kWebdings, 20.25, twipsRect(4020, 4590, 900, 450),
                              QStringLiteral("Aceptar"), 20);
    cmdOK_->setSymbolIcon(QStringLiteral("a"), aboutPicture(QStringLiteral("ok.png")));
    cmdOK_->setDefault(true);

    AntoIz_ = makeTorchBox(this, twipsRect(0, 480, 975, 1920));
    AntoDe_ = makeTorchBox(this, twipsRect(7920, 480, 975, 1920));
    for (int index = 0; index < kTorchFrames; ++index) {
        // Below the window's bottom edge: they only hold the frames.
        QLabel* holder = makeTorchBox(this, twipsRect(720 + 960 * index, 6720, 855, 615));
        holder->setPixmap(aboutPicture(QStringLiteral("torch-%1.gif").arg(index)));
        Anto_[static_cast<std::size_t>(index)] = holder;
    }

    // Tab order as designed: the buttons and the text boxes take the focus.
    setTabOrder(cmdSound_, txtDatoVari_);
    setTabOrder(txtDatoVari_, cmdCopy_);
    setTabOrder(cmdCopy_, txtDatos_);
    setTabOrder(txtDatos_, cmdOK_);

    for (QWidget* handle : std::initializer_list<QWidget*>{AntoIz_, AntoDe_, fraAbout_, lblAutor_, lblTitle_, picIcon_}) {
        handle->installEventFilter(this);
    }

    connect(cmdOK_, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSound_, &QPushButton::clicked, this, &frmAbout::cmdSound_Click);
    connect(cmdCopy_, &QPushButton::clicked, this, &frmAbout::cmdCopy_Click);
    connect(imgCC_, &platform::ClickableLabel::clicked, this, &frmAbout::imgCC_Click);
    connect(imgCorreo_, &platform::ClickableLabel::clicked, this, &frmAbout::imgCorreo_Click);
    connect(imgDonar_, &platform::ClickableLabel::clicked, this, &frmAbout::imgDonar_Click);
    connect(imgWeb_, &platform::ClickableLabel::clicked, this, &frmAbout::imgWeb_Click);
    connect(imgWin_, &platform::ClickableLabel::clicked, this, &frmAbout::imgWin_Click);

    tmrImg_ = new QTimer(this);
    tmrImg_->setInterval(kTorchIntervalMs);
    connect(tmrImg_, &QTimer::timeout, this, &frmAbout::tmrImg_Timer);
    tmrAbout_ = new QTimer(this);
    tmrAbout_->setInterval(kPanelIntervalMs);
    connect(tmrAbout_, &QTimer::timeout, this, &frmAbout::tmrAbout_Timer);
    // The timers run from load; their first ticks come after it.
    tmrImg_->start();
    tmrAbout_->start();
}

void frmAbout::Form_Load() {
    platform::centreWithWholeHalves(this);
    setWindowTitle(QStringLiteral("Acerca de ") + QString::fromUtf8(build::kProductName));
    lblTitle_->setText(QStringLiteral("%1 v.%2.%3.%4")
                           .arg(QString::fromUtf8(build::kProductName))
                           .arg(build::kVersionMajor)
                           .arg(build::kVersionMinor)
                           .arg(build::kVersionRevision));
    // Sized to its text with its left edge kept, as the design's labels do.
    lblTitle_->adjustSize();
    lblAutor_->setText(QString::fromUtf8(kCreditText) + QString::number(QDate::currentDate().year()));
    platform::applyColourKey(this);
    bFrame_ = 0;
    iSoundDevices_ = asSoundDeviceCount(musicControl().deviceCount());
    if (iSoundDevices_ > 0) musicControl().play(kThemeModuleResource);
}

void frmAbout::Form_Activate() {
    const QIcon mainIcon = owner_ ? owner_->windowIcon() : QIcon();
    picIcon_->setPixmap(mainIcon.pixmap(kIconPixels, kIconPixels));

    platform::LinuxFactSources sources;
    sources.environment = platform::currentEnvironment();
    sources.host = platform::currentHostIdentity();
    platform::SystemFacts facts = platform::linuxSystemFacts(sources);
    facts.countryName = GetInfo(platform::kLocaleNativeCountryName);
    facts.languageName = GetInfo(platform::kLocaleNativeLanguageName);
    const platform::DisplayFacts display = platform::displayFacts();
    facts.mouseButtons = platform::mouseButtonCount("/").value_or(display.mouseButtons);
    facts.screenWidth = display.screenWidth;
    facts.screenHeight = display.screenHeight;
    facts.bitsPerPixel = display.bitsPerPixel;
    facts.colourPlanes = display.colourPlanes;
    facts.soundDevices = iSoundDevices_;
    facts.processorName = ReadKey(platform::kProcessorNameKey);
    txtDatos_->setText(QString::fromStdString(systemReport(facts, userSeparators())));
}

void frmAbout::Form_Unload() {
    unloaded_ = true;
    tmrImg_->stop();
    tmrAbout_->stop();
    if (iSoundDevices_ > 0) musicControl().stop();
}

std::string frmAbout::GetInfo(std::int32_t lInfo) const { return platform::localeInfo(lInfo); }

std::string frmAbout::ReadKey(std::string_view value) const { return platform::registryStyleValue("/", value); }

void frmAbout::done(int result) {
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

void frmAbout::cmdOK_Click() { done(QDialog::Accepted); }

void frmAbout::cmdSound_Click() {
    if (cmdSound_->text() == kPaused) {
        cmdSound_->setText(kPlaying);
        musicControl().resume();
    } else if (cmdSound_->text() == kPlaying) {
        cmdSound_->setText(kPaused);
        musicControl().pause();
    }
}

void frmAbout::cmdCopy_Click() {
    platform::replaceClipboardText((txtDatoVari_->text() + QStringLiteral("\r\n") + txtDatos_->text()).toStdString());
    txtDatoVari_->setFocus();
}

void frmAbout::imgCC_Click() { platform::shellOpen(std::string(kLicenceDeedPage)); }

void frmAbout::imgCorreo_Click() { platform::shellOpen(mailLink(programFileBaseName())); }

void frmAbout::imgDonar_Click() { platform::shellOpen(platform::kMakerWebBase + std::string(kDonatePage)); }

void frmAbout::imgWeb_Click() { platform::shellOpen(platform::kMakerWebBase + std::string(kProgramPage)); }

void frmAbout::imgWin_Click() {
    const std::string credit = std::string(kMakerName) + "® " + std::to_string(QDate::currentDate().year());
    platform::systemAboutBox().show(this, build::kProductName, credit + "\r\n" + kDesignerLine,
                                    owner_ ? owner_->windowIcon() : QIcon());
}

void frmAbout::tmrImg_Timer() {
    if (bFrame_ == kTorchFrames) bFrame_ = 0;
    AntoIz_->setPixmap(Anto_[bFrame_]->pixmap());
    AntoDe_->setPixmap(Anto_[bFrame_]->pixmap());
    // The flames' see-through parts change with every frame.
    platform::refreshColourKey(this);
    ++bFrame_;
}

void frmAbout::tmrAbout_Timer() {
    const platform::MemoryStatus memory = platform::readMemoryStatus();
    const MemoryReading reading{platform::tickCount(), memory.totalPhysical, memory.availablePhysical};
    txtDatoVari_->setText(QString::fromStdString(memoryPanelText(reading, userSeparators())));
}

void frmAbout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Hard edges only: a blended edge pixel would be neither magenta (cut
    // out) nor panel colour, and would show as a fringe.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), kSeeThrough);
    painter.setPen(Qt::NoPen);
    for (const auto& [shape, colour] : {std::pair{kShape6, kRimYellow}, std::pair{kShape1, kPanelBlue}}) {
        const QRect area = twipsRect(shape.left, shape.top, shape.width, shape.height);
        painter.setBrush(colour);
        painter.drawRoundedRect(area, cornerRadius(area), cornerRadius(area));
    }
    for (const ShapeDesign& grille : kGrilles) {
        const QRect area = twipsRect(grille.left, grille.top, grille.width, grille.height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSeeThrough);
        painter.drawRoundedRect(area, cornerRadius(area), cornerRadius(area));
        painter.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        painter.drawRoundedRect(area.adjusted(0, 0, -1, -1), cornerRadius(area), cornerRadius(area));
    }
}

void frmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) Form_Activate();
}

void frmAbout::mousePressEvent(QMouseEvent*) { platform::startDragMove(this); }

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched != this) {
        platform::startDragMove(this);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace miravel::about
