#include "calculator/frm_main.h"

#include <optional>
#include <variant>

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "about/frm_about.h"
#include "calculator/address_input_rules.h"
#include "calculator/address_model.h"
#include "platform/clickable_label.h"
#include "platform/fonts.h"
#include "platform/key_codes.h"
#include "platform/keystroke_sender.h"
#include "platform/maker_site.h"
#include "platform/message_box.h"
#include "platform/pictures.h"
#include "platform/shell_open.h"
#include "platform/twips.h"
#include "platform/window_services.h"

namespace miravel::calculator {
namespace {

using platform::twipsRect;

constexpr int kAddressMaxLength = 15;
constexpr double kClientWidthTwips = 5190;
constexpr double kClientHeightTwips = 4635;
const QColor kFieldBackground(255, 255, 225);
const QColor kLinkBlue(0, 0, 255);
const QString kClearTip = QStringLiteral("Escape para Limpiar");

QLineEdit* makeField(QWidget* parent, const QRect& geometry, const QString& tip) {
    auto* field = new QLineEdit(parent);
    field->setGeometry(geometry);
    field->setFont(platform::courierNewFont(12, true));
    field->setToolTip(tip);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, kFieldBackground);
    field->setPalette(palette);
    return field;
}

QLabel* makeCaption(QWidget* parent, const QString& caption, const QRect& geometry, double points,
                    Qt::Alignment horizontal = Qt::AlignLeft) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(geometry);
    label->setFont(platform::courierNewFont(points, true));
    // Designed heights are tight for these fonts: anchor the text at the top
    // so only empty space below the capitals can be cut.
    label->setAlignment(horizontal | Qt::AlignTop);
    return label;
}

QFrame* makeFrame(QWidget* parent, const QRect& geometry, const QColor& background) {
    auto* frame = new QFrame(parent);
    frame->setGeometry(geometry);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setToolTip(kClearTip);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, background);
    frame->setPalette(palette);
    return frame;
}

void paintText(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    buildControls();
    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::buildControls() {
    setWindowTitle(QStringLiteral("Miravel"));
    setWindowIcon(platform::programIcon());
    setFont(platform::msSansSerifFont(8.25));
    setFixedSize(twipsRect(0, 0, kClientWidthTwips, kClientHeightTwips).size());
    // The system's window colour is the background of text entry, not of dialogs.
    const QColor windowColour = palette().color(QPalette::Base);
    QPalette ownPalette = palette();
    ownPalette.setColor(QPalette::Window, windowColour);
    setPalette(ownPalette);
    setAutoFillBackground(true);

    FraPrinc_ = makeFrame(this, twipsRect(120, 120, 4935, 1335), windowColour);
    lblIp_ = makeCaption(FraPrinc_, QStringLiteral("IP"), twipsRect(120, 240, 495, 255), 15.75);
    txtIp_ = makeField(FraPrinc_, twipsRect(720, 240, 2535, 375), QStringLiteral("Escriba IP"));
    txtIp_->setMaxLength(kAddressMaxLength);
    cmdBuscar_ = new QPushButton(QStringLiteral("&Buscar mi IP"), FraPrinc_);
    cmdBuscar_->setGeometry(twipsRect(3360, 240, 1215, 375));
    lblHost_ = makeCaption(FraPrinc_, QStringLiteral("HOST"), twipsRect(120, 720, 855, 255), 15.75);
    txtHostName_ = makeField(FraPrinc_, twipsRect(1080, 720, 3495, 375), QStringLiteral("Nombre Servidor"));
    txtHostName_->setReadOnly(true);
    txtHostName_->setText(QString::fromUtf8(kHostNamePrompt));

    FraSeg_ = makeFrame(this, twipsRect(120, 1560, 4935, 2895), Qt::white);
    lblIpDec_ = makeCaption(FraSeg_, QStringLiteral("IP DEC"), twipsRect(615, 360, 1215, 255), 15.75, Qt::AlignRight);
    txtDec_ = makeField(FraSeg_, twipsRect(1935, 360, 2535, 375), QStringLiteral("Valor Decimal"));
    txtDec_->setReadOnly(true);
    lblHex_ = makeCaption(FraSeg_, QStringLiteral("IP HEX"), twipsRect(495, 960, 1335, 255), 15.75, Qt::AlignRight);
    txtHex_ = makeField(FraSeg_, twipsRect(1935, 960, 2535, 375), QStringLiteral("Valor Hexadecimal"));
    txtHex_->setReadOnly(true);
    lblVisita_ = makeCaption(FraSeg_, QStringLiteral("Visita esta IP navegando:"), twipsRect(668, 1560, 3855, 255), 12);
    lblVisita_->hide();
    lblLink_ = new platform::ClickableLabel(FraSeg_);
    lblLink_->setGeometry(twipsRect(2558, 1920, 75, 195));
    lblLink_->setTextFormat(Qt::PlainText);
    lblLink_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    paintText(lblLink_, kLinkBlue);
    lblLink_->setCursor(Qt::PointingHandCursor);
    lblLink_->hide();
    cmdCalcular_ = new QPushButton(QStringLiteral("&Calcular Valores"), FraSeg_);
    cmdCalcular_->setGeometry(twipsRect(1988, 2280, 1215, 495));
    // The default button: Enter anywhere but on another button presses it.
    cmdCalcular_->setDefault(true);

    lblAcerca_ = new platform::ClickableLabel(QStringLiteral("Acerca"), this);
    lblAcerca_->setGeometry(twipsRect(0, 4440, 510, 195));
    lblAcerca_->setFont(platform::msSansSerifFont(8.25, false, true));
    paintText(lblAcerca_, kLinkBlue);
    lblAcerca_->setCursor(Qt::PointingHandCursor);
    lblAcerca_->adjustSize();

    // A focused push button takes Enter itself, as push buttons do.
    for (QPushButton* button : {cmdBuscar_, cmdCalcular_}) button->setAutoDefault(true);

    QWidget* tabOrder[] = {txtIp_, cmdBuscar_, txtHostName_, txtDec_, txtHex_, cmdCalcular_};
    for (std::size_t index = 0; index + 1 < std::size(tabOrder); ++index) {
        setTabOrder(tabOrder[index], tabOrder[index + 1]);
    }
    // Key preview and GotFocus: the window sees every key before the control.
    for (QWidget* control : tabOrder) control->installEventFilter(this);

    connect(cmdCalcular_, &QPushButton::clicked, this, &frmMain::cmdCalcular_Click);
    connect(cmdBuscar_, &QPushButton::clicked, this, &frmMain::cmdBuscar_Click);
    connect(txtIp_, &QLineEdit::textChanged, this, &frmMain::txtIp_Change);
    connect(lblLink_, &platform::ClickableLabel::clicked, this, &frmMain::lblLink_Click);
    connect(lblAcerca_, &platform::ClickableLabel::clicked, this, &frmMain::lblAcerca_Click);

    txtIp_->setFocus();
}

void frmMain::Form_Load() { platform::centreWithFractionalHalves(this); }

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // A control regains the focus it had when the window is reactivated or
        // a context menu closes: that is no GotFocus, and keeps the selection.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool returning = reason == Qt::PopupFocusReason || (reason == Qt::ActiveWindowFocusReason && activatedOnce_);
        activatedOnce_ = true;
        if (returning) return false;
        if (watched == txtIp_) txtIp_GotFocus();
        else if (watched == txtHostName_) txtHostName_GotFocus();
        else if (watched == txtDec_) txtDec_GotFocus();
        else if (watched == txtHex_) txtHex_GotFocus();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;

    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && !qobject_cast<QPushButton*>(watched)) {
        cmdCalcular_->click();
        return true;
    }
    std::optional<int> code = platform::characterCode(key);
    if (!code) return false;
    Form_KeyPress(*code);
    if (watched == txtIp_) txtIp_KeyPress(*code);
    return *code == 0;
}

void frmMain::Form_KeyPress(int& keyAscii) {
    if (keyAscii != kKeyEscape) return;
    txtIp_->setText(QString());
    txtHostName_->setText(QString::fromUtf8(kHostNamePrompt));
    txtDec_->setText(QString());
    txtHex_->setText(QString());
}

void frmMain::txtIp_KeyPress(int& keyAscii) { keyAscii = filterAddressKey(keyAscii, txtIp_->text().toStdString()); }

void frmMain::txtIp_Change() {
    const std::string text = txtIp_->text().toStdString();
    if (text.empty()) {
        lblVisita_->hide();
        lblLink_->hide();
        txtDec_->setText(QString());
        txtHex_->setText(QString());
    }
    txtHostName_->setText(QString::fromUtf8(kHostNamePrompt));
    ipParts_ = splitAddress(text);
    if (ipParts_.empty()) return;
    if (changeCheck(text) == ChangeAction::SendBackspace) platform::sendBackspaceKeystroke();
}

void frmMain::cmdCalcular_Click() {
    txtHex_->setText(QString());
    txtDec_->setText(QString());
    setLinkCaption(QString());

    const std::string text = txtIp_->text().toStdString();
    ipParts_ = splitAddress(text);
    const CalculateOutcome outcome = calculate(text);

    if (std::holds_alternative<RunFindCommand>(outcome)) {
        cmdBuscar_Click();
    } else if (const auto* rejection = std::get_if<Rejection>(&outcome)) {
        platform::messageBoxes().show(rejection->message, platform::kMessageInformation | platform::kMessageRightToLeft,
                                      kRejectionTitle);
        txtIp_GotFocus();
    } else if (const auto* error = std::get_if<TrappedError>(&outcome)) {
        platform::showErrorPair(error->number, error->description);
    } else {
        const auto& conversion = std::get<Conversion>(outcome);
        txtHex_->setText(QString::fromStdString(conversion.hexadecimal));
        txtDec_->setText(QString::fromStdString(conversion.decimal));
        setLinkCaption(QString::fromStdString(conversion.link));
        lblVisita_->show();
        lblLink_->show();
        txtIp_GotFocus();
    }
}

void frmMain::cmdBuscar_Click() {
    if (findCommand_) findCommand_();
}

void frmMain::selectWholeText(QLineEdit* field) { field->setSelection(0, static_cast<int>(field->text().size())); }

void frmMain::txtIp_GotFocus() { selectWholeText(txtIp_); }
void frmMain::txtHostName_GotFocus() { selectWholeText(txtHostName_); }
void frmMain::txtDec_GotFocus() { selectWholeText(txtDec_); }
void frmMain::txtHex_GotFocus() { selectWholeText(txtHex_); }

void frmMain::lblLink_Click() {
    platform::shellOpen(std::string(platform::kMakerWebBase) + kLinkPagePath + lblLink_->text().toStdString());
}

void frmMain::lblAcerca_Click() {
    // Loaded afresh for every opening; the main window takes no input meanwhile.
    about::frmAbout about(this);
    about.exec();
}

// The link sizes itself to its caption and keeps its horizontal centre under
// the centre of the caption line above it.
void frmMain::setLinkCaption(const QString& caption) {
    lblLink_->setText(caption);
    lblLink_->adjustSize();
    const QRect line = lblVisita_->geometry();
    const int left = line.x() + (line.width() - lblLink_->width()) / 2;
    lblLink_->move(left, lblLink_->y());
}

}  // namespace miravel::calculator
