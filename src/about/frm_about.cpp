/*
 * Builds and runs the about window from a table of designed controls. buildControls creates a
 * widget for each row, finds the named ones again by object name, and wires up the links, the
 * buttons and two timers. Form_Load then fills in the title and the credit and starts the music
 * when a sound device is counted. Each non-spontaneous show runs Form_Activate, which swaps in the
 * owner's icon and writes the system report. The torch timer copies the six hidden frame pictures
 * into the two visible torches in turn, the panel timer rewrites the memory panel, and done or the
 * destructor reach Form_Unload, which unloaded_ lets run only once.
 */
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
#include "platform/accessible_texts.h"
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

// The pictures live in a static library: naming the initialiser keeps the
// linker from dropping them. Must be called from the global namespace.
static void registerAboutPictures() { Q_INIT_RESOURCE(about_pictures); }

namespace miravel::about {
namespace {

using platform::ColourDesign;
using platform::Face;
using platform::FontDesign;
using platform::rgb;
using platform::twipsRect;
namespace texts = platform::accessible_texts;

// Picks what makeControl builds for a table row; Shape and Grille rows get no widget and are drawn
// by paintEvent instead.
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

// The window's fixed size, in the same units as the table's boxes, which buildControls converts
// through twipsRect.
constexpr double kWindowWidthTwips = 9015;
constexpr double kWindowHeightTwips = 5415;
// The torch period: six frames at 135 ms make a full flame cycle of 810 ms. The panel refresh runs
// every 1000 ms.
constexpr int kTorchIntervalMs = 135;
constexpr int kPanelIntervalMs = 1000;
constexpr int kIconPixels = 32;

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

// The music button's two captions. cmdSound_Click compares the button's text with these, so the
// caption alone records whether the music is playing or paused.
const QString kPlaying = QStringLiteral("U");
const QString kPaused = QStringLiteral("V");

const char* const kCreditText = "Hecho por Dorvane © ";
const char* const kDesignerLine = "Diseño y programación: Dorvane";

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
    {.name = "picIcon", .kind = Kind::IconBox, .box = {1995, 720, 540, 540}, .back = kIconAmber, .tooltip = "Icono"},
    {.name = "lblAutor", .kind = Kind::Label, .box = {2715, 840, 3765, 225}, .font = {Face::MsSansSerif, 8.25, true},
     .alignment = Qt::AlignLeft | Qt::AlignVCenter},
    {.name = "cmdSound", .kind = Kind::SymbolButton, .box = {6360, 720, 540, 540}, .font = kWebdings,
     .back = kPanelBlue, .caption = "U", .picture = "sound-on.png", .tooltip = "Música"},
    {.name = "fraAbout", .kind = Kind::Separator, .box = {1875, 1320, 5175, 87}, .back = kPanelBlue},
    {.name = "imgCorreo", .kind = Kind::LinkImage, .box = {1920, 1560, 480, 480}, .picture = "mail.png",
     .tooltip = "Email"},
    {.name = "imgDonar", .kind = Kind::LinkImage, .box = {2797, 1560, 690, 420}, .picture = "donate.png",
     .tooltip = "Donar"},
    {.name = "imgCC", .kind = Kind::LinkImage, .box = {3884, 1560, 1320, 465}, .picture = "licence-badge.png",
     .tooltip = "Creative Commons"},
    {.name = "imgWin", .kind = Kind::LinkImage, .box = {5601, 1560, 480, 480}, .picture = "system.png",
     .tooltip = "Windows"},
    {.name = "imgWeb", .kind = Kind::LinkImage, .box = {6480, 1560, 480, 480}, .picture = "web.png", .tooltip = "Web"},
    {.name = "txtDatoVari", .kind = Kind::TextBox, .box = {1875, 2160, 5175, 975}, .font = kBoxFont,
     .text = kBoxText, .back = kBoxBackground},
    {.name = "cmdCopy", .kind = Kind::SymbolButton, .box = {6634, 2160, 420, 570}, .font = {Face::Wingdings, 24},
     .caption = "4", .picture = "copy.png", .tooltip = "Copiar"},
    {.name = "txtDatos", .kind = Kind::ScrollingTextBox, .box = {1875, 3120, 5175, 1335}, .font = kBoxFont,
     .text = kBoxText, .back = kBoxBackground},
    {.name = "cmdOK", .kind = Kind::SymbolButton, .box = {4020, 4590, 900, 450}, .font = kWebdings, .caption = "a",
     .picture = "ok.png", .tooltip = "Aceptar"},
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

// What assistive technology reads for the controls whose look alone says
// what they are.
constexpr std::pair<std::string_view, const char*> kAccessibleNames[] = {
    {"cmdSound", texts::kMusic},           {"imgCorreo", texts::kMail},
    {"imgDonar", texts::kDonate},          {"imgCC", texts::kLicence},
    {"imgWin", texts::kSystemInformation}, {"imgWeb", texts::kWebSite},
    {"txtDatoVari", texts::kMemoryPanel},  {"cmdCopy", texts::kCopy},
    {"txtDatos", texts::kSystemReport},    {"cmdOK", texts::kAccept},
};

// A press on these moves the window, as one on the panels does.
constexpr std::string_view kDragHandles[] = {"AntoIz", "AntoDe", "fraAbout", "lblAutor", "lblTitle", "picIcon"};

// Uses the view's explicit length, so views that aren't null-terminated still convert whole.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

platform::Picture aboutPicture(std::string_view name) {
    // The static's initialiser runs registerAboutPictures exactly once, on the first picture
    // lookup, before any resource path is read.
    static const bool registered = (registerAboutPictures(), true);
    (void)registered;
    // For example, "mail.png" becomes ":/pictures/about/mail.png".
    return platform::Picture(QStringLiteral(":/pictures/about/") + text(name));
}

// A rounded rectangle's corners: a quarter of an ellipse an eighth of the
// shorter side across.
qreal cornerRadius(const QRect& shape) { return std::min(shape.width(), shape.height()) / 8.0; }

// A link image takes its own presses, so they never move the window.
class LinkImage final : public platform::ClickableLabel {
public:
    LinkImage(const platform::Picture& picture, QWidget* parent) : platform::ClickableLabel(parent) {
        // Passes the widget's device pixel ratio when the pixmap is taken, so the image is
        // requested for the screen's scale.
        setPixmap(picture.pixmap(devicePixelRatioF()));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The label does its own press handling first. Accepting the event afterwards keeps it from
    // reaching the window, whose press handler would start a drag.
    void mousePressEvent(QMouseEvent* event) override {
        platform::ClickableLabel::mousePressEvent(event);
        event->accept();
    }
};

// Creates the bare widget for one row, parented to the window, or nullptr for painted rows.
// buildControls then gives it its geometry, font, colours and object name through applyDesign.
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
        box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        box->setLineWidth(2);
        box->setAlignment(Qt::AlignCenter);
        return box;
    }
    case Kind::SymbolButton: {
        // The caption is drawn in the row's symbol font, and setSymbolIcon pairs that caption with
        // the icon from the row's picture.
        const QString family = QString::fromLatin1(platform::faceFamily(row.font.face));
        auto* button = new SymbolButton(text(row.caption), family, row.font.points, parent);
        button->setSymbolIcon(text(row.caption), aboutPicture(row.picture).icon());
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
        // Only the ScrollingTextBox kind, txtDatos in the table, shows a vertical scroll bar;
        // neither kind ever scrolls horizontally.
        box->setVerticalScrollBarPolicy(row.kind == Kind::ScrollingTextBox ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return box;
    }
    case Kind::TorchBox: {
        auto* box = new platform::PictureBox(parent);
        // Black is the see-through colour, matching the flame pictures' background. AntoIz and
        // AntoDe have no picture until the first torch tick, while the Anto(n) frames load theirs
        // here.
        box->setSeeThrough(kInTheDark);
        if (!row.picture.empty()) box->setPicture(aboutPicture(row.picture));
        return box;
    }
    }
    // Reached only if row.kind holds a value outside the enumerators.
    return nullptr;
}

std::int16_t asSoundDeviceCount(int count) {
    // Clamps the count before narrowing it so it can't wrap. For example, -1 gives 0 and 40000
    // gives 32767.
    return static_cast<std::int16_t>(std::clamp<int>(count, 0, std::numeric_limits<std::int16_t>::max()));
}

// Read afresh on each call, so every memory refresh and the report use the separators current at
// that moment.
NumberSeparators userSeparators() { return {platform::userDecimalSeparator(), platform::userThousandsSeparator()}; }

std::string programFileBaseName() {
    // completeBaseName keeps everything before the last dot: "/opt/app/tool.bin.exe" yields
    // "tool.bin".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

}  // namespace

frmAbout* showAboutWindow(QWidget* owner) {
    auto* about = new frmAbout(owner);
    // deleteLater on finished frees the window once it has closed, whichever way it closes.
    // showOverOwner returns without waiting for that.
    QObject::connect(about, &QDialog::finished, about, &QObject::deleteLater);
    platform::showOverOwner(about);
    return about;
}

// A frameless tool window has no title bar, so it can only be moved through mousePressEvent and
// the drag handles.
frmAbout::frmAbout(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), owner_(owner) {
    buildControls();
    // Form_Load uses the controls and the member pointers that buildControls sets, so it has to
    // come second.
    Form_Load();
}

frmAbout::~frmAbout() {
    // If the window is destroyed before done has run, this still stops the timers and the music;
    // unloaded_ keeps them from being stopped twice.
    if (!unloaded_) Form_Unload();
}

void frmAbout::buildControls() {
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(twipsRect(0, 0, kWindowWidthTwips, kWindowHeightTwips).size());
    // The magenta background is painted, not set in the palette, so the
    // buttons and boxes keep colours of their own (styles shade them from
    // the window colour).
    setWindowIcon(aboutPicture("system.png").icon());

    // Rows are created in table order, so later rows stack above earlier ones and the tab order
    // follows the table. Painted rows are skipped and get no tab stop.
    std::vector<QWidget*> controls;
    for (const auto& row : kControls) {
        QWidget* control = makeControl(row, this);
        if (!control) continue;
        platform::applyDesign(control, row);
        controls.push_back(control);
    }
    platform::chainTabOrder(controls);

    // The members are found again by the object names applyDesign gave them. findChild returns
    // nullptr for a name that isn't in the table, and the lines below dereference these pointers.
    lblTitle_ = findChild<QLabel*>(QStringLiteral("lblTitle"));
    picIcon_ = findChild<QLabel*>(QStringLiteral("picIcon"));
    lblAutor_ = findChild<QLabel*>(QStringLiteral("lblAutor"));
    cmdSound_ = findChild<SymbolButton*>(QStringLiteral("cmdSound"));
    txtDatoVari_ = findChild<TextBox*>(QStringLiteral("txtDatoVari"));
    cmdCopy_ = findChild<SymbolButton*>(QStringLiteral("cmdCopy"));
    txtDatos_ = findChild<TextBox*>(QStringLiteral("txtDatos"));
    cmdOK_ = findChild<SymbolButton*>(QStringLiteral("cmdOK"));
    AntoIz_ = findChild<platform::PictureBox*>(QStringLiteral("AntoIz"));
    AntoDe_ = findChild<platform::PictureBox*>(QStringLiteral("AntoDe"));
    for (int index = 0; index < kTorchFrames; ++index) {
        const QString name = QStringLiteral("Anto(%1)").arg(index);
        // The index into Anto_ equals the frame number, which tmrImg_Timer uses to choose the
        // picture.
        Anto_[static_cast<std::size_t>(index)] = findChild<platform::PictureBox*>(name);
    }

    // The window's own icon, until activation shows the main window's.
    picIcon_->setPixmap(windowIcon().pixmap(kIconPixels, kIconPixels));
    // Pairs the paused caption with the sound-off icon in place of the pair that makeControl set
    // from the table row.
    cmdSound_->setSymbolIcon(kPaused, aboutPicture("sound-off.png").icon());
    for (SymbolButton* button : {cmdSound_, cmdCopy_, cmdOK_}) {
        // The icons keep a margin of the button around them.
        const int side = std::min({24, button->height() - 10, button->width() - 8});
        button->setIconSize(QSize(side, side));
    }
    // Makes Enter press OK.
    cmdOK_->setDefault(true);
    for (const auto& [name, accessibleName] : kAccessibleNames) {
        findChild<QWidget*>(text(name))->setAccessibleName(QString::fromUtf8(accessibleName));
    }
    // Music on or off, for assistive technology: checked while it plays.
    cmdSound_->setCheckable(true);
    // The initial checked state is derived from the button's caption at this point.
    cmdSound_->setChecked(cmdSound_->text() == kPlaying);
    platform::showFocusRing(this);
    txtDatoVari_->setText(
        QString::fromUtf8(kMemoryPanelDesignText.data(), static_cast<qsizetype>(kMemoryPanelDesignText.size())));

    // eventFilter catches presses on these controls and starts a window drag. It consumes those
    // presses, so these widgets never receive them.
    for (const std::string_view name : kDragHandles) findChild<QWidget*>(text(name))->installEventFilter(this);

    // Maps each link image's object name to its handler; the loop below connects each image's
    // clicked signal to that handler.
    const std::pair<std::string_view, void (frmAbout::*)()> links[] = {
        {"imgCC", &frmAbout::imgCC_Click},       {"imgCorreo", &frmAbout::imgCorreo_Click},
        {"imgDonar", &frmAbout::imgDonar_Click}, {"imgWeb", &frmAbout::imgWeb_Click},
        {"imgWin", &frmAbout::imgWin_Click},
    };
    for (const auto& [name, click] : links) {
        connect(findChild<platform::ClickableLabel*>(text(name)), &platform::ClickableLabel::clicked, this, click);
    }
    connect(cmdOK_, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSound_, &QPushButton::clicked, this, &frmAbout::cmdSound_Click);
    connect(cmdCopy_, &QPushButton::clicked, this, &frmAbout::cmdCopy_Click);

    // Both timers are children of the window and are deleted with it; Form_Unload stops them
    // earlier.
    tmrImg_ = new QTimer(this);
    tmrImg_->setObjectName(QStringLiteral("tmrImg"));
    tmrImg_->setInterval(kTorchIntervalMs);
    connect(tmrImg_, &QTimer::timeout, this, &frmAbout::tmrImg_Timer);
    tmrAbout_ = new QTimer(this);
    tmrAbout_->setObjectName(QStringLiteral("tmrAbout"));
    tmrAbout_->setInterval(kPanelIntervalMs);
    connect(tmrAbout_, &QTimer::timeout, this, &frmAbout::tmrAbout_Timer);
    // The timers run from load; their first ticks come after it.
    tmrImg_->start();
    tmrAbout_->start();
}

// Runs once, from the constructor, before the window is shown.
void frmAbout::Form_Load() {
    platform::centreWithWholeHalves(this);
    setWindowTitle(QStringLiteral("Acerca de ") + QString::fromUtf8(build::kProductName));
    // For example, version parts 2, 1 and 7 give "<product> v.2.1.7".
    lblTitle_->setText(QStringLiteral("%1 v.%2.%3.%4")
                           .arg(QString::fromUtf8(build::kProductName))
                           .arg(build::kVersionMajor)
                           .arg(build::kVersionMinor)
                           .arg(build::kVersionRevision));
    // Sized to its text with its left edge kept, as the design's labels do.
    lblTitle_->adjustSize();
    // The credit ends with the current year, read when the window is built.
    lblAutor_->setText(QString::fromUtf8(kCreditText) + QString::number(QDate::currentDate().year()));
    platform::applyColourKey(this);
    bFrame_ = 0;
    // The music starts only when at least one device is counted. The same count also gates
    // stopping in Form_Unload and is passed into the system report.
    iSoundDevices_ = asSoundDeviceCount(musicControl().deviceCount());
    if (iSoundDevices_ > 0) musicControl().play(kThemeModuleResource);
}

// Runs on each non-spontaneous show, so the report is built then rather than at construction. With
// no owner, the icon box gets the pixmap of an empty icon.
void frmAbout::Form_Activate() {
    const QIcon mainIcon = owner_ ? owner_->windowIcon() : QIcon();
    picIcon_->setPixmap(mainIcon.pixmap(kIconPixels, kIconPixels));

    txtDatos_->setText(
        QString::fromStdString(systemReport(platform::readSystemFacts(iSoundDevices_), userSeparators())));
}

void frmAbout::Form_Unload() {
    // Set before anything else, so the destructor and done skip any later call.
    unloaded_ = true;
    tmrImg_->stop();
    tmrAbout_->stop();
    // Stops the music only under the same condition that let Form_Load start it.
    if (iSoundDevices_ > 0) musicControl().stop();
}

void frmAbout::done(int result) {
    // accept and reject both end here, so the timers and the music stop before finished is emitted
    // and deleteLater is queued.
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

void frmAbout::cmdOK_Click() { done(QDialog::Accepted); }

void frmAbout::cmdSound_Click() {
    // The caption is the state. kPaused resumes the music and switches to kPlaying, kPlaying
    // pauses and switches to kPaused, and any other text changes nothing.
    if (cmdSound_->text() == kPaused) {
        cmdSound_->setText(kPlaying);
        musicControl().resume();
    } else if (cmdSound_->text() == kPlaying) {
        cmdSound_->setText(kPaused);
        musicControl().pause();
    }
}

void frmAbout::cmdCopy_Click() {
    // The memory panel comes first, then CR-LF, then the report. The announcement tells assistive
    // technology that the copy happened, and focus goes back to the memory panel.
    platform::replaceClipboardText((txtDatoVari_->text() + QStringLiteral("\r\n") + txtDatos_->text()).toStdString());
    platform::announce(this, QString::fromUtf8(texts::kCopied));
    txtDatoVari_->setFocus();
}

void frmAbout::imgCC_Click() { platform::shellOpen(std::string(kLicenceDeedPage)); }

// The mail link is built from the running program's file name without its extension.
void frmAbout::imgCorreo_Click() { platform::shellOpen(mailLink(programFileBaseName())); }

// The donate page and the web page share the maker site's base, with each page's path appended to
// it.
void frmAbout::imgDonar_Click() { platform::shellOpen(platform::kMakerWebBase + std::string(kDonatePage)); }

void frmAbout::imgWeb_Click() { platform::shellOpen(platform::kMakerWebBase + std::string(kProgramPage)); }

void frmAbout::imgWin_Click() {
    // The credit is the maker's name, the registered sign and the current year; the designer line
    // follows on its own line.
    const std::string credit = std::string(kMakerName) + "® " + std::to_string(QDate::currentDate().year());
    platform::systemAboutBox().show(this, build::kProductName, credit + "\r\n" + kDesignerLine,
                                    owner_ ? owner_->windowIcon() : QIcon());
}

void frmAbout::tmrImg_Timer() {
    // Wraps before indexing, so every read stays within 0..5 and the frames run 0 to 5 and then 0
    // again. Between ticks bFrame_ can hold 6, the value torchFrame() would then return.
    if (bFrame_ == kTorchFrames) bFrame_ = 0;
    AntoIz_->setPicture(Anto_[bFrame_]->picture());
    AntoDe_->setPicture(Anto_[bFrame_]->picture());
    // The flames' see-through parts change with every frame.
    platform::refreshColourKey(this);
    ++bFrame_;
}

void frmAbout::tmrAbout_Timer() {
    // Each tick reads the memory status and the tick count afresh and rewrites the whole panel,
    // replacing the design text set in buildControls.
    const platform::MemoryStatus memory = platform::readMemoryStatus();
    const MemoryReading reading{platform::tickCount(), memory.totalPhysical, memory.availablePhysical};
    txtDatoVari_->setText(QString::fromStdString(memoryPanelText(reading, userSeparators())));
}

// Fills the whole window with the see-through key first. It then draws each Shape as a solid
// rounded rectangle in table order, the rim under the panel, and each Grille as a see-through
// rounded rectangle covered by a diagonal hatch and a one-pixel outline.
void frmAbout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Hard edges only: a blended edge pixel would be neither magenta (cut
    // out) nor panel colour, and would show as a fringe.
    painter.setRenderHint(QPainter::Antialiasing, false);
    platform::paintSeeThrough(painter, rect(), kBesideTheRim);
    for (const auto& row : kControls) {
        if (row.kind != Kind::Shape && row.kind != Kind::Grille) continue;
        const QRect area = twipsRect(row.box.left, row.box.top, row.box.width, row.box.height);
        const qreal radius = cornerRadius(area);
        if (row.kind == Kind::Shape) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(row.back.red, row.back.green, row.back.blue));
            painter.drawRoundedRect(area, radius, radius);
            continue;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(platform::seeThroughColour(painter, kInTheDark));
        painter.drawRoundedRect(area, radius, radius);
        painter.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        // Shrinking the rectangle by one pixel on the right and bottom keeps the one-pixel outline
        // inside the grille's area.
        painter.drawRoundedRect(area.adjusted(0, 0, -1, -1), radius, radius);
    }
}

void frmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system and don't rerun Form_Activate; shows requested
    // by the program do.
    if (!event->spontaneous()) Form_Activate();
}

// Any press that reaches the window itself, on the panels or on an area no control covers, starts
// a move.
void frmAbout::mousePressEvent(QMouseEvent*) { platform::startDragMove(this); }

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    // Only presses on other objects, the drag handles, are consumed here; every other event falls
    // through to QDialog.
    if (event->type() == QEvent::MouseButtonPress && watched != this) {
        platform::startDragMove(this);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace miravel::about
