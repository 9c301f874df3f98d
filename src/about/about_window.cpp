/*
 * Builds and runs the frameless about dialog from the kControls design table. Shapes and grilles
 * are painted in paintEvent; every other row becomes a widget made by makeControl, styled by
 * applyDesign and picked out later by its row name. The constructor builds the controls, then sets
 * the titles, counts sound devices and starts the theme music only when a device exists. Two
 * timers run on the window: one copies the torch frames into both torches, the other refreshes the
 * memory panel each second. Showing the window fills the system report, while done and the
 * destructor stop the timers and music once, guarded by stopped_. Presses on the panels or the
 * drag handles move the window, and the link images open pages, mail or the system about box.
 */
#include "about/about_window.h"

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
#include "platform/announcement.h"
#include "platform/clickable_label.h"
#include "platform/clipboard.h"
#include "platform/control_design.h"
#include "platform/focus_ring.h"
#include "platform/locale_info.h"
#include "platform/maker_site.h"
#include "platform/memory_status.h"
#include "platform/picture_box.h"
#include "platform/pictures.h"
#include "platform/shell_open.h"
#include "platform/system_about_box.h"
#include "platform/system_facts_reader.h"
#include "platform/window_modality.h"
#include "platform/window_services.h"
#include "resources/texts.h"

// The pictures live in a static library: naming the initialiser keeps the
// linker from dropping them. Must be called from the global namespace.
static void registerAboutPictures() { Q_INIT_RESOURCE(about_pictures); }

namespace miravel::about {
namespace {

using platform::as;
using platform::ColourDesign;
using platform::Face;
using platform::FontDesign;
using platform::rgb;
using platform::twipsRect;
namespace shown = texts::about_window;

// How a table row is realised: Shape and Grille rows get no widget and are painted by paintEvent,
// and every other kind becomes one widget in makeControl.
enum class Kind {
    Shape,
    Grille,
    Label,
    IconBox,
    SymbolButton,
    Separator,
    LinkImage,
    TextBox,
    ScrollingTextBox,
    TorchBox,
};

// The window's fixed size in twips; buildControls turns it into a pixel size through twipsRect.
constexpr double kWindowWidthTwips = 9015;
constexpr double kWindowHeightTwips = 5415;
// The torch moves on a frame every 135 ms, so six frames take 810 ms to cycle; the memory panel
// refreshes once a second.
constexpr int kTorchIntervalMs = 135;
constexpr int kPanelIntervalMs = 1000;
// Side, in pixels, of the square icon pixmaps shown in the icon box.
constexpr int kIconPixels = 32;

// The rim shape is painted first and the blue panel inside it, inset by 45 twips at the sides and
// 60 at the top and bottom, which leaves that yellow border around the panel.
constexpr ColourDesign kRimYellow = rgb(255, 255, 0);
constexpr ColourDesign kPanelBlue = rgb(0, 182, 222);
constexpr ColourDesign kIconAmber = rgb(255, 204, 0);
constexpr ColourDesign kBoxBackground = rgb(255, 255, 225);
constexpr ColourDesign kBoxText = rgb(0, 64, 0);
constexpr FontDesign kBoxFont{Face::CourierNew, 8.25};
constexpr FontDesign kWebdings{Face::Webdings, 20.25};

// Where the see-through parts are not cut exactly (along the edges of the
// mask on a scaled screen) they show the colour next to them: the rim's
// yellow around the panels, black in the grilles and around the flames,
// whose pictures are drawn against black.
const QColor kBesideTheRim(255, 255, 0);
const QColor kInTheDark(0, 0, 0);

// The sound button's caption is its state: kPlaying while the music plays and kPaused while it is
// paused. toggleMusic and the checked state both read it.
const QString kPlaying = QStringLiteral("U");
const QString kPaused = QStringLiteral("V");

// The window as designed, back to front; the shapes are painted on the
// window itself, every other row is a control of that name.
// clang-format off
constexpr platform::ControlDesign<Kind> kControls[] = {
    {.name = "Shape6", .kind = Kind::Shape, .box = {1125, 60, 6705, 5295}, .back = kRimYellow},
    {.name = "Shape1", .kind = Kind::Shape, .box = {1170, 120, 6615, 5175}, .back = kPanelBlue},
    {.name = "Shape5", .kind = Kind::Grille, .box = {1275, 1440, 495, 3015}},
    {.name = "Shape4", .kind = Kind::Grille, .box = {7200, 1440, 495, 3015}},
    {.name = "Shape2", .kind = Kind::Grille, .box = {1875, 4560, 1935, 495}},
    {.name = "Shape3", .kind = Kind::Grille, .box = {5115, 4560, 1935, 495}},
    {.name = "lblTitle", .kind = Kind::Label, .box = {1875, 240, 5205, 360}, .font = {Face::MsSansSerif, 13.5, true},
     .alignment = Qt::AlignHCenter | Qt::AlignTop},
    {.name = "picIcon", .kind = Kind::IconBox, .box = {1995, 720, 540, 540}, .back = kIconAmber, .tooltip = shown::kIconTip},
    {.name = "lblAutor", .kind = Kind::Label, .box = {2715, 840, 3765, 225}, .font = {Face::MsSansSerif, 8.25, true},
     .alignment = Qt::AlignLeft | Qt::AlignVCenter},
    {.name = "cmdSound", .kind = Kind::SymbolButton, .box = {6360, 720, 540, 540}, .font = kWebdings,
     .back = kPanelBlue, .caption = "U", .picture = "sound-on.png", .tooltip = shown::kMusicTip},
    {.name = "fraAbout", .kind = Kind::Separator, .box = {1875, 1320, 5175, 87}, .back = kPanelBlue},
    {.name = "imgCorreo", .kind = Kind::LinkImage, .box = {1920, 1560, 480, 480}, .picture = "mail.png",
     .tooltip = shown::kMailTip},
    {.name = "imgDonar", .kind = Kind::LinkImage, .box = {2797, 1560, 690, 420}, .picture = "donate.png",
     .tooltip = shown::kDonateTip},
    {.name = "imgCC", .kind = Kind::LinkImage, .box = {3884, 1560, 1320, 465}, .picture = "licence-badge.png",
     .tooltip = shown::kLicenceTip},
    {.name = "imgWin", .kind = Kind::LinkImage, .box = {5601, 1560, 480, 480}, .picture = "system.png",
     .tooltip = shown::kSystemTip},
    {.name = "imgWeb", .kind = Kind::LinkImage, .box = {6480, 1560, 480, 480}, .picture = "web.png", .tooltip = shown::kWebTip},
    {.name = "txtDatoVari", .kind = Kind::TextBox, .box = {1875, 2160, 5175, 975}, .font = kBoxFont,
     .text = kBoxText, .back = kBoxBackground},
    {.name = "cmdCopy", .kind = Kind::SymbolButton, .box = {6634, 2160, 420, 570}, .font = {Face::Wingdings, 24},
     .caption = "4", .picture = "copy.png", .tooltip = shown::kCopyTip},
    {.name = "txtDatos", .kind = Kind::ScrollingTextBox, .box = {1875, 3120, 5175, 1335}, .font = kBoxFont,
     .text = kBoxText, .back = kBoxBackground},
    {.name = "cmdOK", .kind = Kind::SymbolButton, .box = {4020, 4590, 900, 450}, .font = kWebdings, .caption = "a",
     .picture = "ok.png", .tooltip = shown::kAcceptTip},
    {.name = "AntoIz", .kind = Kind::TorchBox, .box = {0, 480, 975, 1920}},
    {.name = "AntoDe", .kind = Kind::TorchBox, .box = {7920, 480, 975, 1920}},
    // The torch frames, below the window's bottom edge: they only hold the pictures.
    {.name = "Anto(0)", .kind = Kind::TorchBox, .box = {720, 6720, 855, 615}, .picture = "torch-0.gif"},
    {.name = "Anto(1)", .kind = Kind::TorchBox, .box = {1680, 6720, 855, 615}, .picture = "torch-1.gif"},
    {.name = "Anto(2)", .kind = Kind::TorchBox, .box = {2640, 6720, 855, 615}, .picture = "torch-2.gif"},
    {.name = "Anto(3)", .kind = Kind::TorchBox, .box = {3600, 6720, 855, 615}, .picture = "torch-3.gif"},
    {.name = "Anto(4)", .kind = Kind::TorchBox, .box = {4560, 6720, 855, 615}, .picture = "torch-4.gif"},
    {.name = "Anto(5)", .kind = Kind::TorchBox, .box = {5520, 6720, 855, 615}, .picture = "torch-5.gif"},
};
// clang-format on

// A row of the table, by name; a name missing from it fails to compile.
consteval std::size_t rowOf(std::string_view name) { return platform::rowNamed(kControls, name); }

// The torch frames' rows follow each other.
constexpr std::size_t kFirstTorchFrameRow = rowOf("Anto(0)");
// Because the frame rows are contiguous, torchFrames_ can be filled from kFirstTorchFrameRow
// onwards; a row inserted between them fails this check at compile time.
static_assert(kControls[kFirstTorchFrameRow + kTorchFrames - 1].name == "Anto(5)");

// What assistive technology reads for the controls whose look alone says
// what they are.
constexpr std::pair<std::size_t, const char*> kAccessibleNames[] = {
    {rowOf("cmdSound"), shown::kMusicName},           {rowOf("imgCorreo"), shown::kMailName},
    {rowOf("imgDonar"), shown::kDonateName},          {rowOf("imgCC"), shown::kLicenceName},
    {rowOf("imgWin"), shown::kSystemInformationName}, {rowOf("imgWeb"), shown::kWebSiteName},
    {rowOf("txtDatoVari"), shown::kMemoryPanelName},  {rowOf("cmdCopy"), shown::kCopyName},
    {rowOf("txtDatos"), shown::kSystemReportName},    {rowOf("cmdOK"), shown::kAcceptName},
};

// A press on these moves the window, as one on the panels does.
constexpr std::size_t kDragHandles[] = {rowOf("AntoIz"),   rowOf("AntoDe"),   rowOf("fraAbout"),
                                        rowOf("lblAutor"), rowOf("lblTitle"), rowOf("picIcon")};

platform::Picture aboutPicture(std::string_view name) {
    // The static initialiser registers the resources once, on the first call, so every picture
    // load comes after the registration.
    static const bool registered = (registerAboutPictures(), true);
    (void)registered;
    // Names resolve under the resource prefix, so mail.png becomes :/pictures/about/mail.png.
    return platform::Picture(QStringLiteral(":/pictures/about/") + QString::fromUtf8(name));
}

// A rounded rectangle's corners: a quarter of an ellipse an eighth of the
// shorter side across.
qreal cornerRadius(const QRect& shape) { return std::min(shape.width(), shape.height()) / 8.0; }

// A link image takes its own presses, so they never move the window.
class LinkImage final : public platform::ClickableLabel {
public:
    // The pixmap is requested at the label's device pixel ratio, so it matches a scaled screen.
    LinkImage(const platform::Picture& picture, QWidget* parent) : platform::ClickableLabel(parent) {
        setPixmap(picture.pixmap(devicePixelRatioF()));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press after the base class has handled it keeps it from reaching the window,
    // whose mousePressEvent would start a drag move.
    void mousePressEvent(QMouseEvent* event) override {
        platform::ClickableLabel::mousePressEvent(event);
        event->accept();
    }
};

// Builds the widget for one row, parented to the window so that Qt owns it and deletes it with the
// window. It returns null for shapes and grilles, which stay null entries in buildControls, and
// only widgets are then given their row's design.
QWidget* makeControl(const platform::ControlDesign<Kind>& row, QWidget* parent) {
    switch (row.kind) {
    case Kind::Shape:
    case Kind::Grille: return nullptr;
    case Kind::Label: {
        auto* label = new QLabel(parent);
        label->setAlignment(row.alignment);
        return label;
    }
    case Kind::IconBox: {
        auto* box = new QLabel(parent);
        // A sunken two-pixel panel frames the centred icon.
        box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        box->setLineWidth(2);
        box->setAlignment(Qt::AlignCenter);
        return box;
    }
    case Kind::SymbolButton: {
        const QString family = QString::fromLatin1(platform::faceFamily(row.font.face));
        auto* button = new SymbolButton(QString::fromUtf8(row.caption), family, row.font.points, parent);
        // The caption is drawn in the row's symbol face, and setSymbolIcon pairs that caption with
        // the row's picture as an icon.
        button->setSymbolIcon(QString::fromUtf8(row.caption), aboutPicture(row.picture).icon());
        return button;
    }
    case Kind::Separator: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return frame;
    }
    case Kind::LinkImage: return new LinkImage(aboutPicture(row.picture), parent);
    case Kind::TextBox:
    case Kind::ScrollingTextBox: {
        auto* box = new TextBox(parent);
        // Only the report box scrolls vertically; the memory panel never shows a scroll bar.
        box->setVerticalScrollBarPolicy(row.kind == Kind::ScrollingTextBox ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return box;
    }
    case Kind::TorchBox: {
        auto* box = new platform::PictureBox(parent);
        box->setSeeThrough(kInTheDark);
        // Only the hidden frame rows carry a picture; the two visible torches start empty and get
        // their pictures from showNextTorchFrame.
        if (!row.picture.empty()) box->setPicture(aboutPicture(row.picture));
        return box;
    }
    }
    // Every enumerator returns inside the switch; this return only covers a value outside the
    // enum.
    return nullptr;
}

std::int16_t asSoundDeviceCount(int count) {
    // The count is clamped to 0..32767 so it fits in 16 bits: -1 becomes 0 and 40000 becomes
    // 32767.
    return static_cast<std::int16_t>(std::clamp<int>(count, 0, std::numeric_limits<std::int16_t>::max()));
}

// The separators are read again on each call, so a change in the user's settings shows at the next
// panel refresh.
NumberSeparators userSeparators() { return {platform::userDecimalSeparator(), platform::userThousandsSeparator()}; }

// completeBaseName removes only the last suffix, so /opt/tool.v2.exe gives tool.v2.
std::string programFileBaseName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

}  // namespace

// The window is shown through showOverOwner, and deleteLater on finished frees it. The returned
// pointer must not be kept after the window closes.
AboutWindow* showAboutWindow(QWidget* owner, const AboutServices& services) {
    auto* about = new AboutWindow(owner, services);
    QObject::connect(about, &QDialog::finished, about, &QObject::deleteLater);
    platform::showOverOwner(about);
    return about;
}

// A frameless tool dialog, outlined by its painted shapes and the colour key. The controls must
// exist before setUpTitlesAndMusic, which fills their text and starts the music.
AboutWindow::AboutWindow(QWidget* owner, const AboutServices& services)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), owner_(owner), services_(services) {
    buildControls();
    setUpTitlesAndMusic();
}

// Stops only if done has not already done so, so the music is never stopped twice.
AboutWindow::~AboutWindow() {
    if (!stopped_) stopTimersAndMusic();
}

void AboutWindow::buildControls() {
    setObjectName(QStringLiteral("frmAbout"));
    // The 9015 by 5415 twips become a fixed pixel size; the window cannot be resized.
    setFixedSize(twipsRect(0, 0, kWindowWidthTwips, kWindowHeightTwips).size());
    // The magenta background is painted, not set in the palette, so the
    // buttons and boxes keep colours of their own (styles shade them from
    // the window colour).
    setWindowIcon(aboutPicture("system.png").icon());

    // One entry per row, none for the shapes painted on the window itself.
    std::vector<QWidget*> controls(std::size(kControls));
    // Children created later stack above earlier ones, so building the widgets in table order
    // keeps the table's back-to-front order.
    for (std::size_t index = 0; index < controls.size(); ++index) {
        controls[index] = makeControl(kControls[index], this);
        if (controls[index]) platform::applyDesign(controls[index], kControls[index]);
    }
    // Tab order follows table order.
    platform::chainTabOrder(controls);

    // as<> casts each row's widget to the type makeControl built for that row's kind, so these
    // named rows must keep their kinds in the table.
    titleLabel_ = as<QLabel>(controls[rowOf("lblTitle")]);
    iconBox_ = as<QLabel>(controls[rowOf("picIcon")]);
    creditLabel_ = as<QLabel>(controls[rowOf("lblAutor")]);
    soundButton_ = as<SymbolButton>(controls[rowOf("cmdSound")]);
    memoryPanelBox_ = as<TextBox>(controls[rowOf("txtDatoVari")]);
    copyButton_ = as<SymbolButton>(controls[rowOf("cmdCopy")]);
    reportBox_ = as<TextBox>(controls[rowOf("txtDatos")]);
    okButton_ = as<SymbolButton>(controls[rowOf("cmdOK")]);
    leftTorch_ = as<platform::PictureBox>(controls[rowOf("AntoIz")]);
    rightTorch_ = as<platform::PictureBox>(controls[rowOf("AntoDe")]);
    // Fills the six hidden frame boxes that showNextTorchFrame copies from.
    for (std::size_t frame = 0; frame < torchFrames_.size(); ++frame) {
        torchFrames_[frame] = as<platform::PictureBox>(controls[kFirstTorchFrameRow + frame]);
    }

    // The window's own icon, until activation shows the main window's.
    iconBox_->setPixmap(windowIcon().pixmap(kIconPixels, kIconPixels));
    // Pairs the paused caption with the sound-off icon, just as makeControl paired the design's
    // playing caption with the sound-on icon.
    soundButton_->setSymbolIcon(kPaused, aboutPicture("sound-off.png").icon());
    for (SymbolButton* button : {soundButton_, copyButton_, okButton_}) {
        // The icons keep a margin of the button around them.
        const int side = std::min({24, button->height() - 10, button->width() - 8});
        button->setIconSize(QSize(side, side));
    }
    // Enter activates OK.
    okButton_->setDefault(true);
    for (const auto& [control, accessibleName] : kAccessibleNames) {
        controls[control]->setAccessibleName(QString::fromUtf8(accessibleName));
    }
    // Music on or off, for assistive technology: checked while it plays.
    soundButton_->setCheckable(true);
    // The check starts from the caption. After this, each click flips the check (the button is
    // checkable) and, through toggleMusic, the caption.
    soundButton_->setChecked(soundButton_->text() == kPlaying);
    platform::showFocusRing(this);
    // The design text stays until the memory timer's first tick, a second later.
    memoryPanelBox_->setText(QString::fromUtf8(kMemoryPanelDesignText));

    // Presses on these handles are caught by eventFilter, which starts a drag move and consumes
    // them.
    for (const std::size_t handle : kDragHandles) controls[handle]->installEventFilter(this);

    // Pairs each link image row with the member function its clicked signal runs.
    const std::pair<std::size_t, void (AboutWindow::*)()> links[] = {
        {rowOf("imgCC"), &AboutWindow::openLicence},         {rowOf("imgCorreo"), &AboutWindow::writeMail},
        {rowOf("imgDonar"), &AboutWindow::openDonatePage},   {rowOf("imgWeb"), &AboutWindow::openWebSite},
        {rowOf("imgWin"), &AboutWindow::showSystemAboutBox},
    };
    for (const auto& [link, click] : links) {
        connect(as<platform::ClickableLabel>(controls[link]), &platform::ClickableLabel::clicked, this, click);
    }
    // accept ends in the overridden done, which stops the timers and the music before the dialog
    // closes.
    connect(okButton_, &QPushButton::clicked, this, &AboutWindow::accept);
    connect(soundButton_, &QPushButton::clicked, this, &AboutWindow::toggleMusic);
    connect(copyButton_, &QPushButton::clicked, this, &AboutWindow::copyReport);

    // Both timers are children of the window, so they are deleted with it.
    torchTimer_ = new QTimer(this);
    torchTimer_->setObjectName(QStringLiteral("tmrImg"));
    torchTimer_->setInterval(kTorchIntervalMs);
    connect(torchTimer_, &QTimer::timeout, this, &AboutWindow::showNextTorchFrame);
    memoryTimer_ = new QTimer(this);
    memoryTimer_->setObjectName(QStringLiteral("tmrAbout"));
    memoryTimer_->setInterval(kPanelIntervalMs);
    connect(memoryTimer_, &QTimer::timeout, this, &AboutWindow::refreshMemoryPanel);
    // The timers run from load; their first ticks come after it.
    torchTimer_->start();
    memoryTimer_->start();
}

void AboutWindow::setUpTitlesAndMusic() {
    platform::centreWithWholeHalves(this);
    setWindowTitle(QString::fromUtf8(shown::kTitlePrefix) + QString::fromUtf8(build::kProductName));
    // The title reads as the product name followed by its version, for example Name v.1.2.3.
    titleLabel_->setText(QStringLiteral("%1 v.%2.%3.%4")
                             .arg(QString::fromUtf8(build::kProductName))
                             .arg(build::kVersionMajor)
                             .arg(build::kVersionMinor)
                             .arg(build::kVersionRevision));
    // Sized to its text with its left edge kept, as the design's labels do.
    titleLabel_->adjustSize();
    // The credit ends in the current year, read when the window is built.
    creditLabel_->setText(QString::fromUtf8(shown::kCredit) + QString::number(QDate::currentDate().year()));
    platform::applyColourKey(this);
    // The first torch tick shows frame 0.
    torchFrame_ = 0;
    // Music is only started, and later only stopped, when at least one sound device was counted;
    // with no device the theme stays silent.
    soundDeviceCount_ = asSoundDeviceCount(services_.music.deviceCount());
    if (soundDeviceCount_ > 0) services_.music.play(kThemeModuleResource);
}

// Runs on each show the program asks for (see showEvent). The icon box switches to the owner's
// icon, or to an empty icon when there is no owner, and the report is read again with the device
// count taken at construction.
void AboutWindow::showSystemReport() {
    const QIcon mainIcon = owner_ ? owner_->windowIcon() : QIcon();
    iconBox_->setPixmap(mainIcon.pixmap(kIconPixels, kIconPixels));

    reportBox_->setText(
        QString::fromStdString(systemReport(platform::readSystemFacts(soundDeviceCount_), userSeparators())));
}

// stopped_ is set first, so neither the destructor nor a later done repeats the stop. The music is
// stopped only where it was started.
void AboutWindow::stopTimersAndMusic() {
    stopped_ = true;
    torchTimer_->stop();
    memoryTimer_->stop();
    if (soundDeviceCount_ > 0) services_.music.stop();
}

// Every close through done, whether accept or reject, stops the window's activity before the base
// class closes it.
void AboutWindow::done(int result) {
    if (!stopped_) stopTimersAndMusic();
    QDialog::done(result);
}

// Switches the caption between kPaused and kPlaying and resumes or pauses the music to match; any
// other caption leaves both alone.
void AboutWindow::toggleMusic() {
    if (soundButton_->text() == kPaused) {
        soundButton_->setText(kPlaying);
        services_.music.resume();
    } else if (soundButton_->text() == kPlaying) {
        soundButton_->setText(kPaused);
        services_.music.pause();
    }
}

// Copies the memory panel, a CRLF line break, then the report, announces the copy to assistive
// technology and moves focus to the memory panel.
void AboutWindow::copyReport() {
    platform::replaceClipboardText(
        (memoryPanelBox_->text() + QStringLiteral("\r\n") + reportBox_->text()).toStdString());
    platform::announce(this, QString::fromUtf8(shown::kCopied));
    memoryPanelBox_->setFocus();
}

// Each link opens through shellOpen with the services' shell; the donate and program pages are
// relative names joined to the maker's web base.
void AboutWindow::openLicence() { platform::shellOpen(services_.shell, std::string(kLicenceDeedPage)); }

void AboutWindow::writeMail() { platform::shellOpen(services_.shell, mailLink(programFileBaseName())); }

void AboutWindow::openDonatePage() {
    platform::shellOpen(services_.shell, platform::kMakerWebBase + std::string(kDonatePage));
}

void AboutWindow::openWebSite() {
    platform::shellOpen(services_.shell, platform::kMakerWebBase + std::string(kProgramPage));
}

void AboutWindow::showSystemAboutBox() {
    // The system about box credit is the maker name, the registered mark and the current year,
    // with the designer line under it.
    const std::string credit =
        std::string(kMakerName) + shown::kRegisteredMark + std::to_string(QDate::currentDate().year());
    services_.systemAboutBox.show(this, build::kProductName, credit + "\r\n" + shown::kDesignerLine,
                                  owner_ ? owner_->windowIcon() : QIcon());
}

// The index wraps before it is used, so ticks show frames 0 to 5 in turn on both torches: after
// frame 5 the index is 6 and resets to 0 on the next tick.
void AboutWindow::showNextTorchFrame() {
    if (torchFrame_ == kTorchFrames) torchFrame_ = 0;
    leftTorch_->setPicture(torchFrames_[torchFrame_]->picture());
    rightTorch_->setPicture(torchFrames_[torchFrame_]->picture());
    // The flames' see-through parts change with every frame.
    platform::refreshColourKey(this);
    ++torchFrame_;
}

// Each tick builds a reading from the tick count and the total and available physical memory, then
// formats it with the user's separators.
void AboutWindow::refreshMemoryPanel() {
    const platform::MemoryStatus memory = platform::readMemoryStatus();
    const MemoryReading reading{platform::tickCount(), memory.totalPhysical, memory.availablePhysical};
    memoryPanelBox_->setText(QString::fromStdString(memoryPanelText(reading, userSeparators())));
}

// Fills the whole window with the see-through colour, then draws the shapes and grilles in table
// order, so later rows cover earlier ones.
void AboutWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Hard edges only: a blended edge pixel would be neither magenta (cut
    // out) nor panel colour, and would show as a fringe.
    painter.setRenderHint(QPainter::Antialiasing, false);
    platform::paintSeeThrough(painter, rect(), kBesideTheRim);
    for (const auto& row : kControls) {
        if (row.kind != Kind::Shape && row.kind != Kind::Grille) continue;
        const QRect area = twipsRect(row.box.left, row.box.top, row.box.width, row.box.height);
        // For example, a grille of 33 by 201 pixels gets corners of radius 33 / 8 = 4.125.
        const qreal radius = cornerRadius(area);
        if (row.kind == Kind::Shape) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(row.back.red, row.back.green, row.back.blue));
            painter.drawRoundedRect(area, radius, radius);
            continue;
        }
        painter.setPen(Qt::NoPen);
        // The grille's body is made see-through first, with black as the colour along its edge; a
        // black diagonal hatch and a one-pixel outline in the window text colour are then drawn
        // over it.
        painter.setBrush(platform::seeThroughColour(painter, kInTheDark));
        painter.drawRoundedRect(area, radius, radius);
        painter.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        // The outline is shrunk by one pixel on the right and bottom so the one-pixel pen stays
        // inside the area.
        painter.drawRoundedRect(area.adjusted(0, 0, -1, -1), radius, radius);
    }
}

// Spontaneous shows come from the window system, as when the window is restored after being
// minimised, so only the shows the program asks for refresh the report.
void AboutWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) showSystemReport();
}

// A press on the window's own surface, that is the painted panels, starts moving the window.
void AboutWindow::mousePressEvent(QMouseEvent*) { platform::startDragMove(this); }

// Presses on the drag handles start a drag and are consumed; every other event, and any event on
// the window itself, goes on to QDialog.
bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched != this) {
        platform::startDragMove(this);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace miravel::about
